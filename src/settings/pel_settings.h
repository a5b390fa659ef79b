#pragma once

// The suite-wide settings store: named string settings filled from built-in
// defaults, the settings INI file and the command line, plus user and company
// settings kept in the database tables SISTEMACONFIG and SISTEMACONFIGB with
// the registry as their fallback.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/query.h"
#include "settings/setting_names.h"

namespace settings {

// Everything the store takes from the rest of the program. Start-up fills it
// from the process (see ProcessEnvironment in settings/environment.h); tests
// fill it by hand.
struct Environment {
  // DM1's connection, whose settings the store copies into a connection of
  // its own. nullptr: no database at all (database-backed settings read
  // empty and are not written, the company list stays empty).
  const db::Connection* master_connection = nullptr;
  // The registry's quick read of a full value path (empty when the key or
  // value is missing; never throws). Empty function: no fallback.
  std::function<std::string(const std::string& path)> quick_registry_get;
  // The command line after the program's own path. Empty arguments are
  // skipped, as the original command line cannot carry them.
  std::vector<std::string> arguments;
  // Full path of the running executable ("exe path", "configuration file").
  std::string executable_path;
  // The per-user and all-users application-data folders of the suite, ending
  // in a separator ("user path", "common path").
  std::string user_data_path;
  std::string common_data_path;
  // The operating system's major version; 6 turns "form borders" off. Empty
  // function: unknown, nothing changes.
  std::function<int()> os_major_version;
  // Index of the current printer in the printer list. A negative index or an
  // exception means there is none: "default printer" stays unset.
  std::function<int()> current_printer_index;
};

}  // namespace settings

class TPelSettings {
 public:
  // Create: the own connection copied from the master, the company list, the
  // built-in defaults, the configuration file, the command line and the
  // derived adjustments, in that order. A database error while reading the
  // company list (also a failure to connect) propagates.
  explicit TPelSettings(settings::Environment environment);
  // Destroy: disconnects the own connection.
  ~TPelSettings();
  TPelSettings(const TPelSettings&) = delete;
  TPelSettings& operator=(const TPelSettings&) = delete;

  // The next run of a process that produces many documents: the in-memory
  // settings read again as creation reads them (built-in defaults, the
  // configuration file, `arguments` as the command line after the program's
  // path, the derived adjustments). The company list, the cache of
  // database-backed values and the own connection are kept.
  void StartRun(std::vector<std::string> arguments);

  // Properties[aIndex] / DirectProperties[aIndex] read.
  // User and company settings come from the cache, the database or the
  // registry fallback (the fallback's value is written back, also when
  // empty); plain settings from memory. Database errors propagate.
  std::string GetProperty(const std::string& aIndex);
  // Properties[aIndex] write: user and company settings also go to the
  // database, in a transaction of their own (rolled back on failure, then
  // the error propagates); every kind is kept in memory.
  void SetProperty(const std::string& aIndex, const std::string& aValue);
  // DirectProperties[aIndex] write: memory only, whatever the kind of name.
  void SetPropertyDirect(const std::string& aIndex, const std::string& aValue);

  // True when some entry of the company list contains aString (exact letter
  // case). An empty aString never matches.
  bool IsDatabase(const std::string& aString) const;
  // Permissions[aIndex]: "[aIndex]" occurs in "logged user permissions".
  bool GetPermission(int aIndex);
  const std::vector<std::string>& Databases() const { return fDatabases; }

  // The store's own connection (not the master).
  db::Connection& Connection() { return *fConnection; }
  // Assigns a master connection: disconnects the own connection, copies the
  // master's settings (protocol, host, port, database, user, password,
  // auto-commit flag, isolation and the fixed character set) and, when the
  // master is connected, connects through the master's attachment (the
  // master must stay attached while the store uses it).
  void SetConnection(const db::Connection& aValue);

  // Reads the settings INI file (a missing or unreadable file reads as
  // empty). Values are stored with SetProperty.
  void LoadFromINI(const std::string& aFileName);
  // Writes "dbhost", "dbport" and "dbprotocol" of section "general" into the
  // file named by "configuration file", keeping every other line of it.
  // Throws std::runtime_error naming the file when it cannot be written.
  void UpdateINI();

 private:
  settings::NameClass Classify(const std::string& aIndex) const;
  std::string ReadDatabaseValue(const std::string& aName);
  void WriteDatabaseValue(const std::string& aName, const std::string& aValue);
  void WriteShortValue(const std::string& aName, const std::string& aValue);
  void WriteLongValue(const std::string& aName, const std::string& aValue);
  void ReadCompanies();
  void StoreDefaults();
  void ReadCommandLine();
  void ApplyDerivedSettings();
  void ReadRunSettings();  // the in-memory settings, from the defaults on

  settings::Environment fEnvironment;
  settings::NameValueList fCache;       // database-backed values read or written in this run, never empty
  settings::NameValueList fProperties;  // in-memory settings, names stored lowered for A-Z
  std::vector<std::string> fDatabases;
  const db::Connection* fMasterConnection = nullptr;
  std::unique_ptr<db::Connection> fConnection;
  // All queries run on fConnection and are prepared once.
  std::unique_ptr<db::Query> fQueryBlob;
  std::unique_ptr<db::Query> fQueryWrite;
  std::unique_ptr<db::Query> fQuery;
  // The statements behind editing or inserting a SISTEMACONFIGB row, and the
  // removal of a short row that a long value replaces.
  std::unique_ptr<db::Query> fQueryBlobUpdate;
  std::unique_ptr<db::Query> fQueryBlobInsert;
  std::unique_ptr<db::Query> fQueryShortDelete;
};
