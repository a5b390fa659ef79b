/*
 * Builds the three connection passwords; each is taken from the GENERAL section of the INI file
 * when the key is there, otherwise from an environment variable, otherwise from a built-in value.
 */
#include "platform/connection_passwords.h"

#include <cstdlib>

namespace platform {
namespace {

// The built-in values; kept only here.
constexpr char kDefaultSysdbaPassword[] = "tollgrane";
constexpr char kDefaultSysdbaParamPassword[] = "#vientoclaro44190#";
constexpr char kDefaultUserPassword[] = "q7vxk2#pt9#40";

// A key present in the INI file wins over the environment, and a null ini goes straight to the
// environment variable and then to the fallback.
std::string Setting(const IniFile* ini, const char* key, const char* variable, const char* fallback) {
  if (ini != nullptr) {
    if (std::optional<std::string> value = ini->Read("GENERAL", key)) return *value;
  }
  if (const char* value = std::getenv(variable)) return value;
  return fallback;
}

}  // namespace

ConnectionPasswords ConnectionPasswords::Load(const IniFile* ini) {
  ConnectionPasswords passwords;
  passwords.sysdba = Setting(ini, "sysdbapassword", "PELPRINT_SYSDBA_PASSWORD", kDefaultSysdbaPassword);
  passwords.sysdba_parameters = Setting(ini, "sysdbaparampassword", "PELPRINT_SYSDBA_PARAM_PASSWORD",
                                        kDefaultSysdbaParamPassword);
  passwords.user = Setting(ini, "userpassword", "PELPRINT_USER_PASSWORD", kDefaultUserPassword);
  return passwords;
}

// Always returns the built-in value, whatever Load found in the INI file or the environment.
std::string DefaultUserPassword() { return kDefaultUserPassword; }

}  // namespace platform
