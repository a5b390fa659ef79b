#include "template_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "db/query.h"
#include "report/report.h"

namespace templates {
namespace {

std::string SafeFileName(const std::string& name) {
  std::string safe = name;
  for (char& c : safe) {
    if (c == '/' || static_cast<unsigned char>(c) < 32) c = '_';
  }
  if (safe.empty() || safe == "." || safe == "..") safe = "_" + safe;
  return safe;
}

std::string Candidate(const std::string& folder, const std::string& name, int number) {
  const std::string file = SafeFileName(name) + ".anterior" + (number > 1 ? "-" + std::to_string(number) : "") + ".fr3";
  return (std::filesystem::path(folder.empty() ? "." : folder) / file).string();
}

[[noreturn]] void FailBackup(const std::string& path, int error_number) {
  throw std::runtime_error("No se puede escribir la copia de la plantilla anterior \"" + path +
                           "\": " + std::strerror(error_number));
}

// Writes `bytes` to the first file of the backup series that did not exist
// (created exclusively, so a file that appears meanwhile is not
// overwritten either) and syncs it to disk. Returns its name.
std::string WriteBackup(const std::string& folder, const std::string& name, const std::string& bytes) {
  for (int number = 1;; ++number) {
    const std::string path = Candidate(folder, name, number);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST && number < 10000) continue;
    if (fd < 0) FailBackup(path, errno);
    size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        FailBackup(path, error);
      }
      written += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
      const int error = errno;
      ::unlink(path.c_str());
      FailBackup(path, error);
    }
    return path;
  }
}

}  // namespace

std::vector<StoredTemplate> ListTemplates(db::Connection& connection) {
  db::Query query(connection);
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
  if (query.Eof()) return std::nullopt;
  return query.FieldByName("DISENYO").AsBytes();
}

void CheckTemplate(const std::string& bytes, const std::string& parents_folder) {
  report::Report report;
  report.LoadFromBytes(bytes, report::ParentTemplatesIn({std::filesystem::path(parents_folder)}));
}

PutResult PutTemplate(db::Connection& connection, int type, const std::string& name, const std::string& bytes,
                      const std::string& backup_folder) {
  PutResult result;
  db::Transaction transaction(connection);
  {
    // Locked until the transaction ends: another designer's put waits.
    db::Query previous(connection);
    previous.SetSql(
        "SELECT DISENYO FROM SISTEMACFGDOCUMENTOS WHERE TIPODOC = :TIPODOC AND NOMBRE = :NOMBRE WITH LOCK");
    previous.SetInteger("TIPODOC", type);
    previous.SetString("NOMBRE", name);
    previous.Open();
    if (!previous.Eof()) {
      result.replaced = true;
      result.backup_file = WriteBackup(backup_folder, name, previous.FieldByName("DISENYO").AsBytes());
    }
  }
  db::Query write(connection);
  if (result.replaced) {
    write.SetSql("UPDATE SISTEMACFGDOCUMENTOS SET DISENYO = :DISENYO WHERE TIPODOC = :TIPODOC AND NOMBRE = :NOMBRE");
  } else {
    write.SetSql("INSERT INTO SISTEMACFGDOCUMENTOS (TIPODOC, NOMBRE, DISENYO) VALUES (:TIPODOC, :NOMBRE, :DISENYO)");
  }
  write.SetInteger("TIPODOC", type);
  write.SetString("NOMBRE", name);
  write.SetBytes("DISENYO", bytes);
  write.Execute();
  transaction.Commit();
  return result;
}

}  // namespace templates
