#include "settings/pel_settings.h"

#include <filesystem>
#include <utility>

#include "platform/text_case.h"

using settings::CharacterCount;
using settings::NameClass;
using settings::NameKind;

namespace {

// Values of this many characters or more do not fit SISTEMACONFIG and are
// kept in SISTEMACONFIGB.
constexpr size_t kLongValueCharacters = 16384;

}  // namespace

TPelSettings::TPelSettings(settings::Environment environment)
    : fEnvironment(std::move(environment)), fConnection(std::make_unique<db::Connection>()) {
  if (fEnvironment.master_connection != nullptr) SetConnection(*fEnvironment.master_connection);
  ReadCompanies();
  ReadRunSettings();
}

void TPelSettings::StartRun(std::vector<std::string> arguments) {
  fProperties = settings::NameValueList();
  fEnvironment.arguments = std::move(arguments);
  ReadRunSettings();
}

void TPelSettings::ReadRunSettings() {
  StoreDefaults();
  const std::string configuration_file = fProperties.Get("configuration file");
  std::error_code ignored;
  if (!configuration_file.empty() && std::filesystem::exists(configuration_file, ignored) &&
      !std::filesystem::is_directory(configuration_file, ignored)) {
    LoadFromINI(configuration_file);
  }
  SetPropertyDirect("initial wait", "off");
  ReadCommandLine();
  ApplyDerivedSettings();
}

TPelSettings::~TPelSettings() {
  fQueryBlob.reset();
  fQueryWrite.reset();
  fQuery.reset();
  fQueryBlobUpdate.reset();
  fQueryBlobInsert.reset();
  fQueryShortDelete.reset();
  fConnection->Disconnect();
}

void TPelSettings::SetConnection(const db::Connection& aValue) {
  fMasterConnection = &aValue;
  if (fConnection->Connected()) fConnection->Disconnect();
  // The whole settings record: protocol, host, port, database, user,
  // password, auto-commit flag, and the fixed character set and lock wait;
  // and the observer of the statements sent, so that one trace sees both
  // connections.
  fConnection->params() = aValue.params();
  fConnection->trace().on_statement = aValue.trace().on_statement;
  // Through the master's attachment: the database is opened once (each
  // opening of the embedded engine costs its set-up again); the store's
  // reads and writes still run in transactions of their own.
  fConnection->ShareAttachment(aValue);
  if (fQuery == nullptr) {
    fQuery = std::make_unique<db::Query>(*fConnection);
    fQuery->SetSql("SELECT * FROM SISTEMACONFIG WHERE Clave = :clave");
    fQueryBlob = std::make_unique<db::Query>(*fConnection);
    fQueryBlob->SetSql("SELECT * FROM SISTEMACONFIGB WHERE Clave = :clave");
    fQueryWrite = std::make_unique<db::Query>(*fConnection);
    fQueryWrite->SetSql("EXECUTE PROCEDURE SYS_SETTING_ADDVALUE (:PKEY,:PVALUE)");
    fQueryBlobUpdate = std::make_unique<db::Query>(*fConnection);
    fQueryBlobUpdate->SetSql("UPDATE SISTEMACONFIGB SET Clave = :clave, valor = :valor WHERE Clave = :clave");
    fQueryBlobInsert = std::make_unique<db::Query>(*fConnection);
    fQueryBlobInsert->SetSql("INSERT INTO SISTEMACONFIGB (Clave, valor) VALUES (:clave, :valor)");
    fQueryShortDelete = std::make_unique<db::Query>(*fConnection);
    fQueryShortDelete->SetSql("DELETE FROM SISTEMACONFIG WHERE Clave = :clave");
  }
}

void TPelSettings::ReadCompanies() {
  if (fMasterConnection == nullptr) return;
  // The list is read once; companies created later in the run are not seen.
  if (!fConnection->Connected()) fConnection->Connect();
  db::Query companies(*fConnection);
  companies.SetSql("SELECT * FROM SISTEMAEMPRESAS ORDER BY EMPRESA");
  companies.Open();
  for (; !companies.Eof(); companies.Next()) {
    fDatabases.push_back(companies.FieldByName("EMPRESA").AsString());
  }
  companies.Close();
}

NameClass TPelSettings::Classify(const std::string& aIndex) const {
  return settings::ClassifyName(aIndex, [this](const std::string& prefix) { return IsDatabase(prefix); });
}

std::string TPelSettings::GetProperty(const std::string& aIndex) {
  const NameClass name = Classify(aIndex);
  if (name.kind == NameKind::kPlain) return fProperties.Get(aIndex);

  std::string value = ReadDatabaseValue(aIndex);
  if (value.empty()) {
    if (fEnvironment.quick_registry_get) value = fEnvironment.quick_registry_get(name.registry_path);
    // Also an empty value is written back: the tables then say "not set"
    // in whatever way SYS_SETTING_ADDVALUE records it.
    WriteDatabaseValue(aIndex, value);
  }
  return value;
}

void TPelSettings::SetProperty(const std::string& aIndex, const std::string& aValue) {
  if (Classify(aIndex).kind != NameKind::kPlain) WriteDatabaseValue(aIndex, aValue);
  fProperties.Set(platform::AsciiLower(aIndex), aValue);
}

void TPelSettings::SetPropertyDirect(const std::string& aIndex, const std::string& aValue) {
  fProperties.Set(platform::AsciiLower(aIndex), aValue);
}

bool TPelSettings::IsDatabase(const std::string& aString) const {
  if (aString.empty()) return false;
  for (const std::string& company : fDatabases) {
    if (company.find(aString) != std::string::npos) return true;
  }
  return false;
}

bool TPelSettings::GetPermission(int aIndex) {
  const std::string wanted = "[" + std::to_string(aIndex) + "]";
  return GetProperty("logged user permissions").find(wanted) != std::string::npos;
}

std::string TPelSettings::ReadDatabaseValue(const std::string& aName) {
  if (fQuery == nullptr) return {};
  if (fCache.Contains(aName)) return fCache.Get(aName);
  if (!fConnection->Connected()) fConnection->Connect();

  // SISTEMACONFIG first: a row there, even with an empty value, ends the
  // search.
  std::string value;
  fQuery->Close();
  fQuery->SetString("clave", aName);
  fQuery->Open();
  if (!fQuery->Eof()) {
    value = fQuery->FieldByName("valor").AsString();
    fCache.Set(aName, value);
  } else {
    fQueryBlob->Close();
    fQueryBlob->SetString("clave", aName);
    fQueryBlob->Open();
    if (!fQueryBlob->Eof()) {
      value = fQueryBlob->FieldByName("valor").AsString();
      fCache.Set(aName, value);
    }
    fQueryBlob->Close();
  }
  fQuery->Close();
  return value;
}

void TPelSettings::WriteDatabaseValue(const std::string& aName, const std::string& aValue) {
  if (CharacterCount(aValue) < kLongValueCharacters) {
    WriteShortValue(aName, aValue);
  } else {
    WriteLongValue(aName, aValue);
  }
}

// Each write commits a transaction of its own, whatever the copied
// auto-commit flag says; on failure the transaction rolls back and the error
// reaches the caller. The cache learns the value only once it is committed.
void TPelSettings::WriteShortValue(const std::string& aName, const std::string& aValue) {
  if (fQueryWrite == nullptr) return;
  if (!fConnection->Connected()) fConnection->Connect();
  db::Transaction transaction(*fConnection);
  fQueryWrite->SetString("pkey", aName);
  fQueryWrite->SetString("pvalue", aValue);
  fQueryWrite->Execute();
  transaction.Commit();
  fCache.Set(aName, aValue);
}

void TPelSettings::WriteLongValue(const std::string& aName, const std::string& aValue) {
  if (fQueryBlob == nullptr) return;
  if (!fConnection->Connected()) fConnection->Connect();
  db::Transaction transaction(*fConnection);
  fQueryBlob->Close();
  fQueryBlob->SetString("clave", aName);
  fQueryBlob->Open();
  const bool row_exists = !fQueryBlob->Eof();
  fQueryBlob->Close();
  db::Query& store = row_exists ? *fQueryBlobUpdate : *fQueryBlobInsert;
  store.SetString("clave", aName);
  store.SetString("valor", aValue);
  store.Execute();
  // Reads consult SISTEMACONFIG first: an older short value under the same
  // key would hide the long one in every later run.
  fQueryShortDelete->SetString("clave", aName);
  fQueryShortDelete->Execute();
  transaction.Commit();
  fCache.Set(aName, aValue);
}
