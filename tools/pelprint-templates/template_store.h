#pragma once

// The report templates the suite keeps in SISTEMACFGDOCUMENTOS (one row a
// document type and template name, the template's bytes in DISENYO), read
// and written for the people who design them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"

namespace templates {

struct StoredTemplate {
  int type = 0;
  std::string name;
  int64_t size = 0;   // bytes of DISENYO; 0 when it is NULL
  int dotmatrix = 0;  // NULL reads as 0
  int copies = 0;     // NULL reads as 0
};

// Every template, by type and then name.
std::vector<StoredTemplate> ListTemplates(db::Connection& connection);

// The bytes of the template `name` of `type` as they are stored; nullopt
// when there is no such row (a row whose DISENYO is NULL gives "").
std::optional<std::string> ReadTemplate(db::Connection& connection, int type, const std::string& name);

// Checks `bytes` with the report engine's template reader; throws its
// error (report::TemplateError, or ScriptError for a script that does not
// compile) when it cannot load them. A template that inherits finds its
// parent in `parents_folder`.
void CheckTemplate(const std::string& bytes, const std::string& parents_folder);

struct PutResult {
  bool replaced = false;    // false: a new row
  std::string backup_file;  // the previous design; empty for a new row
};

// Stores `bytes` as the template `name` of `type` in one transaction: the
// previous design, when there is a row, is first written to a new backup
// file in `backup_folder`, "<name>.anterior.fr3", or with "-2", "-3"...
// before ".fr3" when that file exists (created exclusively: never over an
// existing file; "/" and control characters of `name` become "_"),
// then DISENYO is replaced, the row's other columns kept; a new row takes
// the table's defaults. Throws db::Error and, for a backup that cannot be
// written, std::runtime_error naming it; the table is then as it was (a
// backup written before a failed commit stays).
PutResult PutTemplate(db::Connection& connection, int type, const std::string& name, const std::string& bytes,
                      const std::string& backup_folder);

}  // namespace templates
