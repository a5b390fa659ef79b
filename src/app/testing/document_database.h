#pragma once

// A suite database for whole runs of the program: a fresh embedded database
// from the schema, with the rows a document needs written the way the suite
// writes them: users, templates in SistemaCFGDocumentos, and report
// metadata in the registry. Test and benchmark use only.

#include <memory>
#include <string>
#include <vector>

#include "db/connection.h"

namespace app::testing {

// One dataset of a document type's report metadata.
struct DatasetMetadata {
  std::string name;    // the sub-key: the name the template knows it by
  std::string sql;     // "SQL"
  std::string master;  // "MasterSource"; empty: none
};

class DocumentDatabase {
 public:
  // Creates the database `name` (see db::testing::CreateFreshDatabase) and
  // connects to it.
  explicit DocumentDatabase(const std::string& name);
  ~DocumentDatabase();
  DocumentDatabase(const DocumentDatabase&) = delete;
  DocumentDatabase& operator=(const DocumentDatabase&) = delete;

  const std::string& path() const { return path_; }
  db::Connection& connection() { return *connection_; }

  void Execute(const std::string& sql);
  // A template row: `bytes` into DISENYO as they are.
  void AddTemplate(int type, const std::string& name, const std::string& bytes, int copies = 1, int dotmatrix = 0);
  // Writes the datasets of "\System\Metadata\Documents\Runtime\<type>" in
  // the order given.
  void WriteMetadata(int type, const std::vector<DatasetMetadata>& datasets);
  // Detaches, so that the program's runs find the file as the suite leaves
  // it; the next call reconnects.
  void Disconnect();

 private:
  std::string path_;
  std::unique_ptr<db::Connection> connection_;
};

}  // namespace app::testing
