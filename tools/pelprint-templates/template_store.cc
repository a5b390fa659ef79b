/*
 * Reads and writes report template rows of SISTEMACFGDOCUMENTOS through db::Query, and checks
 * candidate bytes with the report engine. PutTemplate is the only writer. Inside one transaction
 * it locks and reads the current design, then hands it to WriteBackup. WriteBackup asks Candidate
 * for numbered file names, built from SafeFileName, until one can be created. Only after that does
 * PutTemplate update or insert the row, so a backup error escapes before the row is touched.
 */
#include "template_store.h"

#include <filesystem>
#include <stdexcept>

#include "db/query.h"
#include "platform/line_file.h"
#include "report/report.h"

namespace templates {
namespace {

// Keeps the backup name inside the folder: each '/' and each byte below 32 becomes '_', while
// bytes of 128 and up, as in UTF-8 text, stay as they are; "1/2" gives "1_2".
std::string SafeFileName(const std::string& name) {
  std::string safe = name;
  for (char& c : safe) {
    if (c == '/' || static_cast<unsigned char>(c) < 32) c = '_';
  }
  // An empty name, "." or ".." would otherwise name the folder or its parent, so it gets a leading
  // '_': ".." becomes "_..".
  if (safe.empty() || safe == "." || safe == "..") safe = "_" + safe;
  return safe;
}

std::string Candidate(const std::string& folder, const std::string& name, int number) {
  // Number 1 has no suffix; for the name "A", number 3 gives "A.anterior-3.fr3".
  const std::string file = SafeFileName(name) + ".anterior" + (number > 1 ? "-" + std::to_string(number) : "") + ".fr3";
  // An empty folder means the working directory.
  return (std::filesystem::path(folder.empty() ? "." : folder) / file).string();
}

// Writes `bytes` to the first file of the backup series that does not
// exist yet. Returns its name.
std::string WriteBackup(const std::string& folder, const std::string& name, const std::string& bytes) {
  // Tries numbers 1, 2, 3 and on in turn; a false return from CreateNewFile moves to the next
  // number, so an existing file is never overwritten.
  for (int number = 1;; ++number) {
    const std::string path = Candidate(folder, name, number);
    try {
      // An I/O failure ends the search and is rethrown with a Spanish prefix; PutTemplate lets it
      // escape before any write to the table.
      if (platform::CreateNewFile(path, bytes)) return path;
    } catch (const platform::IoError& e) {
      throw std::runtime_error(std::string("No se puede escribir la copia de la plantilla anterior: ") + e.what());
    }
  }
}

}  // namespace

std::vector<StoredTemplate> ListTemplates(db::Connection& connection) {
  db::Query query(connection);
  // OCTET_LENGTH gives the size without fetching DISENYO itself, and the ORDER BY yields the
  // type-then-name order.
  query.SetSql(
      "SELECT TIPODOC, NOMBRE, OCTET_LENGTH(DISENYO) AS BYTES, DOTMATRIX, COPIAS FROM SISTEMACFGDOCUMENTOS "
      "ORDER BY TIPODOC, NOMBRE");
  query.Open();
  std::vector<StoredTemplate> list;
  for (; !query.Eof(); query.Next()) {
    list.push_back(StoredTemplate{static_cast<int>(query.FieldByName("TIPODOC").AsInteger()),
                                  query.FieldByName("NOMBRE").AsString(), query.FieldByName("BYTES").AsInteger(),
                                  static_cast<int>(query.FieldByName("DOTMATRIX").AsInteger()),
                                  static_cast<int>(query.FieldByName("COPIAS").AsInteger())});
  }
  return list;
}

std::optional<std::string> ReadTemplate(db::Connection& connection, int type, const std::string& name) {
  db::Query query(connection);
  query.SetSql("SELECT DISENYO FROM SISTEMACFGDOCUMENTOS WHERE TIPODOC = :TIPODOC AND NOMBRE = :NOMBRE");
  query.SetInteger("TIPODOC", type);
  query.SetString("NOMBRE", name);
  query.Open();
  // No matching row gives nullopt, which a caller can tell apart from a stored empty design.
  if (query.Eof()) return std::nullopt;
  return query.FieldByName("DISENYO").AsBytes();
}

void CheckTemplate(const std::string& bytes, const std::string& parents_folder) {
  report::Report report;
  // The loaded report is thrown away; only an exception from LoadFromBytes matters.
  report.LoadFromBytes(bytes, report::ParentTemplatesIn({std::filesystem::path(parents_folder)}));
}

PutResult PutTemplate(db::Connection& connection, int type, const std::string& name, const std::string& bytes,
                      const std::string& backup_folder) {
  PutResult result;
  // Left uncommitted when an exception leaves this function; the test shows that no transaction
  // stays open afterwards.
  db::Transaction transaction(connection);
  {
    // Locked until the transaction ends: another designer's put waits.
    db::Query previous(connection);
    previous.SetSql(
        "SELECT DISENYO FROM SISTEMACFGDOCUMENTOS WHERE TIPODOC = :TIPODOC AND NOMBRE = :NOMBRE WITH LOCK");
    previous.SetInteger("TIPODOC", type);
    previous.SetString("NOMBRE", name);
    previous.Open();
    // The backup is written before the row changes, so a failed backup throws out with the table
    // as it was.
    if (!previous.Eof()) {
      result.replaced = true;
      result.backup_file = WriteBackup(backup_folder, name, previous.FieldByName("DISENYO").AsBytes());
    }
  }
  db::Query write(connection);
  // The UPDATE touches only DISENYO, keeping DOTMATRIX, COPIAS and the other columns; the INSERT
  // leaves those to the table's defaults.
  if (result.replaced) {
    write.SetSql("UPDATE SISTEMACFGDOCUMENTOS SET DISENYO = :DISENYO WHERE TIPODOC = :TIPODOC AND NOMBRE = :NOMBRE");
  } else {
    write.SetSql("INSERT INTO SISTEMACFGDOCUMENTOS (TIPODOC, NOMBRE, DISENYO) VALUES (:TIPODOC, :NOMBRE, :DISENYO)");
  }
  write.SetInteger("TIPODOC", type);
  write.SetString("NOMBRE", name);
  write.SetBytes("DISENYO", bytes);
  write.Execute();
  // Commit comes last: a db::Error from Execute skips it, and a backup file already written stays
  // on disk.
  transaction.Commit();
  return result;
}

}  // namespace templates
