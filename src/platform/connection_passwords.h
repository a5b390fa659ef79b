#pragma once

#include <string>

#include "platform/ini_file.h"

namespace platform {

// The three passwords among which the connection's password rule chooses.
// They are secrets: never log, print or store them. Each comes from the key
// of the connection INI file's "GENERAL" section when that file exists and
// has the key, else from the environment variable when it is set, else from
// the built-in default:
//
//   member             INI key                environment variable
//   sysdba             "sysdbapassword"       PELPRINT_SYSDBA_PASSWORD
//   sysdba_parameters  "sysdbaparampassword"  PELPRINT_SYSDBA_PARAM_PASSWORD
//   user               "userpassword"         PELPRINT_USER_PASSWORD
struct ConnectionPasswords {
  std::string sysdba;             // protocol "firebird-1.5", or SYSDBA from the INI file
  std::string sysdba_parameters;  // SYSDBA from the run parameters
  std::string user;               // every other user

  // `ini` may be nullptr (no INI file: the environment and the defaults).
  static ConnectionPasswords Load(const IniFile* ini);
};

// The built-in default of the ordinary user's password, also the settings
// store's default "database password".
std::string DefaultUserPassword();

}  // namespace platform
