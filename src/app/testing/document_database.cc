/*
 * Sets up a database for whole-program suite runs. The constructor creates a fresh database file
 * and connects an owned connection to it. Each helper then runs its own query or registry writes
 * through that one connection, until Disconnect ends the session opened at construction.
 */
#include "app/testing/document_database.h"

#include "db/query.h"
#include "db/testing/fresh_database.h"
#include "platform/regional.h"
#include "registry/pel_registry.h"

namespace app::testing {

// path_ is declared before connection_, so it is already set when the connection's embedded
// parameters are built from it.
DocumentDatabase::DocumentDatabase(const std::string& name)
    : path_(db::testing::CreateFreshDatabase(name)),
      connection_(std::make_unique<db::Connection>(db::testing::EmbeddedParams(path_))) {
  connection_->Connect();
}

DocumentDatabase::~DocumentDatabase() = default;

void DocumentDatabase::Execute(const std::string& sql) {
  db::Query query(*connection_);
  query.SetSql(sql);
  query.Execute();
}

void DocumentDatabase::AddTemplate(int type, const std::string& name, const std::string& bytes, int copies,
                                   int dotmatrix) {
  db::Query query(*connection_);
  query.SetSql("INSERT INTO SISTEMACFGDOCUMENTOS (TIPODOC, NOMBRE, DISENYO, DOTMATRIX, COPIAS) "
               "VALUES (:tipo, :nombre, :disenyo, :dotmatrix, :copias)");
  query.SetInteger("tipo", type);
  query.SetString("nombre", name);
  // The design is bound as bytes, so binary template content goes into DISENYO unchanged.
  query.SetBytes("disenyo", bytes);
  query.SetInteger("dotmatrix", dotmatrix);
  query.SetInteger("copias", copies);
  query.Execute();
}

void DocumentDatabase::WriteMetadata(int type, const std::vector<DatasetMetadata>& datasets) {
  TPelRegistry registry(*connection_, platform::RegionalFormatsFor("es_ES"));
  const std::string key = "\\System\\Metadata\\Documents\\Runtime\\" + std::to_string(type);
  // Opening the type's key with create set, then closing it at once, makes the key exist even when
  // datasets is empty.
  registry.OpenKey(key, true);
  registry.CloseKey();
  for (const DatasetMetadata& dataset : datasets) {
    registry.OpenKey(key + "\\" + dataset.name, true);
    registry.WriteString("SQL", dataset.sql);
    // An empty master writes no MasterSource value at all, rather than an empty one.
    if (!dataset.master.empty()) registry.WriteString("MasterSource", dataset.master);
    registry.CloseKey();
  }
}

void DocumentDatabase::Disconnect() { connection_->Disconnect(); }

}  // namespace app::testing
