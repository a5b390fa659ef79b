#include "registry/pel_registry.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "db/error.h"
#include "platform/codepage.h"
#include "platform/regional.h"
#include "platform/text_case.h"
#include "registry/text_forms.h"

namespace {

// Runs a function when the scope ends (closing a statement on every path).
template <typename Fn>
class ScopeExit {
 public:
  explicit ScopeExit(Fn fn) : fn_(std::move(fn)) {}
  ~ScopeExit() { fn_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  Fn fn_;
};

// Closes a query when the scope is left by an exception, which is then the
// failure that matters. The normal path closes the query itself, so that a
// failed commit of the statement's own transaction reaches the caller.
class QueryCloser {
 public:
  explicit QueryCloser(db::Query& query) : query_(query) {}
  ~QueryCloser() {
    try {
      query_.Close();
    } catch (const db::Error&) {
    }
  }
  QueryCloser(const QueryCloser&) = delete;
  QueryCloser& operator=(const QueryCloser&) = delete;

 private:
  db::Query& query_;
};

// A row text longer than this goes to the UPDATE as a bound parameter: the
// server refuses string literals and statements past 64 KB, while the
// creating procedures, which bind the text, accept any length. Ordinary
// texts keep the literal form other programs of the suite send.
constexpr size_t kMaxLiteralBytes = 32000;

// The width of SistemaRegistro.Clave in characters of the connection's
// character set (one byte each in WIN1252).
constexpr size_t kMaxNameCharacters = 500;

// The width of SP_REG_PRELOADKEY's parent paths.
constexpr size_t kMaxPreloadPathCharacters = 1000;

// Whether the database can hold the name at all. Trailing blanks do not
// count: the database ignores them when it compares and when it stores.
bool NameFitsColumn(const std::string& aName) {
  std::string name = platform::Utf8ToCp1252(aName);
  const size_t end = name.find_last_not_of(' ');
  return (end == std::string::npos ? 0 : end + 1) <= kMaxNameCharacters;
}

int32_t IntegerField(const db::Query& query, const std::string& name) {
  return static_cast<int32_t>(query.FieldByName(name).AsInteger());
}

std::runtime_error WriteError(const std::string& aName) {
  return std::runtime_error("Could not write registry key [" + aName + "]");
}

}  // namespace

TPelRegistry::TPelRegistry(db::Connection& aConnection, const platform::RegionalFormats& aFormats,
                           TPelRegistryHooks aHooks)
    : fConnection(aConnection),
      fQueryByName(aConnection),
      fQueryWriter(aConnection),
      fSPKeyWriter(aConnection),
      fSPValueWriter(aConnection),
      fQueryReporter(aConnection),
      fQueryGenerator(aConnection),
      fFormats(std::make_unique<platform::RegionalFormats>(aFormats)),
      fHooks(std::move(aHooks)) {
  fSPKeyWriter.SetSql("SELECT ID FROM SP_REG_ADDKEY(:PPARENT,:PKEY,:PVALUE)");
  fSPValueWriter.SetSql("SELECT ID FROM SP_REG_ADDVALUE(:PPARENT,:PKEY,:PVALUE)");
  fQueryByName.SetSql(
      "SELECT IDENTIFICADOR, PADRE, CLAVE, TIPOCLAVE,  CAST(VALOR AS BLOB SUB_TYPE TEXT) AS VALOR "
      "FROM SISTEMAREGISTRO WHERE PADRE = :PADRE AND CLAVE = :CLAVE AND TIPOCLAVE = :TIPOCLAVE");
  fQueryReporter.SetSql(
      "SELECT Identificador, Clave, Valor FROM SistemaRegistro WHERE Padre = :padre AND TipoClave "
      "= :tipoclave");
  fQueryGenerator.SetSql("SELECT GEN_ID(GEN_SISTEMAREGISTRO, 1) FROM RDB$DATABASE");
}

TPelRegistry::~TPelRegistry() = default;

// --- Lookups and checks -----------------------------------------------------

TPelRegistryCachedKey* TPelRegistry::FindCachedKey(const std::string& aName) const {
  const int index = fKeyCache.IndexOf(aName);
  return index < 0 ? nullptr : fKeyCache.GetItem(index);
}

TPelRegistryCachedValue* TPelRegistry::FindCachedValue(const std::string& aName) const {
  const int index = fValueCache.IndexOf(aName);
  return index < 0 ? nullptr : fValueCache.GetItem(index);
}

void TPelRegistry::CheckKeyOpen(const std::string& aValueName) const {
  if (fCurrentCachedKey == nullptr) {
    throw std::runtime_error(
        "Could not perform the operation on a closed registry key (value=" + aValueName + ")");
  }
}

bool TPelRegistry::IsReferencedKey(const TPelRegistryCachedKey* aKey) const {
  if (aKey == fCurrentCachedKey) return true;
  for (int i = 0; i < fKeyQueueSize; ++i) {
    if (fKeyQueue[i] == aKey) return true;
  }
  return false;
}

std::string TPelRegistry::QuoteSQLText(const std::string& aText) {
  std::string quoted = "'";
  for (char c : aText) {
    quoted.push_back(c);
    if (c == '\'') quoted.push_back('\'');
  }
  quoted.push_back('\'');
  return quoted;
}

bool TPelRegistry::SplitValuePath(const std::string& aPath, std::string& aKeyPath,
                                  std::string& aName) {
  aKeyPath.clear();
  aName.clear();
  const size_t last = aPath.rfind('\\');
  if (last == std::string::npos) return false;
  aKeyPath = aPath.substr(0, last);
  aName = aPath.substr(last + 1);
  return true;
}

// --- Redirectors ------------------------------------------------------------

std::string TPelRegistry::ApplyRedirectors(const std::string& aKey) const {
  std::string path = aKey;
  for (const auto& [prefix, replacement] : fRedirectors) {
    if (!prefix.empty() && path.starts_with(prefix)) {
      path = replacement + path.substr(prefix.size());
    }
  }
  return path;
}

std::string TPelRegistry::GetRedirector(const std::string& aIndex) const {
  for (const auto& [prefix, replacement] : fRedirectors) {
    if (platform::SameTextIgnoringCase(prefix, aIndex)) return replacement;
  }
  return "";
}

void TPelRegistry::SetRedirector(const std::string& aIndex, const std::string& aValue) {
  for (auto it = fRedirectors.begin(); it != fRedirectors.end(); ++it) {
    if (platform::SameTextIgnoringCase(it->first, aIndex)) {
      if (aValue.empty()) {
        fRedirectors.erase(it);
      } else {
        *it = {aIndex, aValue};
      }
      return;
    }
  }
  if (!aValue.empty()) fRedirectors.emplace_back(aIndex, aValue);
}

// --- Writing ----------------------------------------------------------------

int32_t TPelRegistry::RunCreatingProcedure(db::Query& aProcedure, int32_t aParent,
                                           const std::string& aName, const std::string& aValue) {
  aProcedure.Close();
  aProcedure.SetInteger("PPARENT", aParent);
  aProcedure.SetString("PKEY", aName);
  aProcedure.SetString("PVALUE", aValue);
  // A failed statement rolls its transaction back (the transaction's
  // destructor), so that the next write starts clean.
  db::Transaction transaction(fConnection);
  int32_t id;
  {
    QueryCloser closer(aProcedure);
    aProcedure.Open();
    if (aProcedure.Eof()) {
      throw db::Error("The registry's creating procedure returned no row", aProcedure.sql());
    }
    id = IntegerField(aProcedure, "ID");
    aProcedure.Close();
  }
  transaction.Commit();
  return id;
}

void TPelRegistry::ExecuteWriter() {
  db::Transaction transaction(fConnection);
  fQueryWriter.Execute();
  transaction.Commit();
}

void TPelRegistry::UpdateRowText(int32_t aId, const std::string& aText) {
  const std::string id = std::to_string(aId);
  const std::string literal = QuoteSQLText(aText);
  if (literal.size() <= kMaxLiteralBytes) {
    fQueryWriter.SetSql("UPDATE SistemaRegistro SET Valor=" + literal +
                        " WHERE Identificador=" + id);
  } else {
    fQueryWriter.SetSql("UPDATE SistemaRegistro SET Valor=:VALOR WHERE Identificador=" + id);
    fQueryWriter.SetString("VALOR", aText);
  }
  ExecuteWriter();
}

void TPelRegistry::DeleteKeyRow(int32_t aId) {
  fQueryWriter.SetSql("DELETE FROM SistemaRegistro WHERE Identificador=" + std::to_string(aId));
  ExecuteWriter();
}

// --- Keys -------------------------------------------------------------------

TPelRegistryCachedKey* TPelRegistry::ResolveKey(const std::string& aKey, bool aCanCreate,
                                                const std::string& aDefault) {
  if (TPelRegistryCachedKey* cached = FindCachedKey(aKey)) return cached;
  if (aKey.empty()) throw std::runtime_error("Registry key length cannot be zero");
  if (aKey[0] != '\\') throw std::runtime_error("Registry key must begin with \\");

  std::string segment;
  int32_t parent_id = 0;
  std::string parent_path;
  TPelRegistryCachedKey* key = nullptr;
  for (size_t i = 1; i < aKey.size(); ++i) {
    const char c = aKey[i];
    const bool is_last = i + 1 == aKey.size();
    if (c != '\\' && !is_last) {
      segment.push_back(c);
      continue;
    }
    std::string full_path;
    if (c == '\\') {
      full_path = aKey.substr(0, i);
    } else {
      segment.push_back(c);
      full_path = aKey;
    }
    key = LoadKeyStep(full_path, segment, parent_id, is_last, parent_path, aCanCreate, aDefault);
    parent_path = std::move(full_path);
    segment.clear();
    if (key == nullptr) return nullptr;
    parent_id = key->Id();
  }
  return key;  // none for "\" alone
}

TPelRegistryCachedKey* TPelRegistry::LoadKeyStep(const std::string& aFullPath,
                                                 const std::string& aName, int32_t aParentId,
                                                 bool aIsLast, const std::string& aParentPath,
                                                 bool aCanCreate, const std::string& aDefault) {
  if (TPelRegistryCachedKey* cached = FindCachedKey(aFullPath)) return cached;
  // A name the column cannot hold is missing; creating it is refused here
  // rather than by a truncation error of the database.
  if (!NameFitsColumn(aName)) {
    if (!aCanCreate) return nullptr;
    throw WriteError(aName);
  }

  fQueryByName.Close();
  fQueryByName.SetInteger("padre", aParentId);
  fQueryByName.SetString("clave", aName);
  fQueryByName.SetInteger("tipoclave", 0);
  {
    QueryCloser closer(fQueryByName);
    fQueryByName.Open();
    if (!fQueryByName.Eof()) {
      auto key = std::make_unique<TPelRegistryCachedKey>(
          aFullPath, IntegerField(fQueryByName, "IDENTIFICADOR"));
      const db::Field valor = fQueryByName.FieldByName("VALOR");
      if (!valor.IsNull()) key->SetDescription(valor.AsString());
      fQueryByName.Close();
      return fKeyCache.GetItem(fKeyCache.Add(std::move(key)));
    }
    fQueryByName.Close();
  }
  if (!aCanCreate) return nullptr;

  const std::string text = aIsLast ? aDefault : std::string();
  const int32_t id = RunCreatingProcedure(fSPKeyWriter, aParentId, aName, text);
  auto key = std::make_unique<TPelRegistryCachedKey>(aFullPath, id);
  key->SetDescription(text);
  TPelRegistryCachedKey* created = fKeyCache.GetItem(fKeyCache.Add(std::move(key)));
  if (TPelRegistryCachedKey* parent = FindCachedKey(aParentPath)) parent->InvalidateKeyList();
  return created;
}

bool TPelRegistry::OpenKey(const std::string& aKey, bool aCanCreate, const std::string& aDefault,
                           TPelRegistryCacheMode aCacheMode) {
  // Deliberately outside the catch-all below: a caller that nests this deep
  // has lost its CloseKey calls, and a plain false would hide that.
  if (fKeyQueueSize >= kKeyQueueCapacity) {
    throw std::runtime_error("Registry key queue overflow.");
  }
  try {
    std::string path = ApplyRedirectors(aKey);
    TPelRegistryCachedKey* key = ResolveKey(path, aCanCreate, aDefault);
    if (key == nullptr) return false;
    fKeyQueue[fKeyQueueSize++] = fCurrentCachedKey;
    fCurrentCachedKey = key;
    fCurrentKeyName = std::move(path);
    fCacheMode = aCacheMode;
    return true;
  } catch (...) {
    return false;
  }
}

void TPelRegistry::CloseKey() {
  if (fKeyQueueSize < 1) {
    fCurrentCachedKey = nullptr;
    fCurrentKeyName.clear();
    throw std::runtime_error("Registry key queue underflow.");
  }
  --fKeyQueueSize;
  fCurrentCachedKey = fKeyQueue[fKeyQueueSize];
  fKeyQueue[fKeyQueueSize] = nullptr;
  fCurrentKeyName = fCurrentCachedKey ? fCurrentCachedKey->Name() : std::string();
}

bool TPelRegistry::DeleteKey(const std::string& aKey) {
  const std::string path = ApplyRedirectors(aKey);
  TPelRegistryCachedKey* key = ResolveKey(path, false, "");
  if (key == nullptr) return false;

  DeleteKeyRow(key->Id());
  const std::string kname = key->Name();
  std::string parent_path, last_name;
  SplitValuePath(kname, parent_path, last_name);
  key->InvalidateKeyList();

  // A plain prefix: \A\B also takes \A\Bc. Entries still in use as the
  // current or a saved key stay (they would otherwise dangle); they are
  // only looked up by name, so keeping one is harmless.
  fKeyCache.RemoveIf([&](const TPelRegistryCachedKey& entry) {
    return entry.Name().starts_with(kname) && !IsReferencedKey(&entry);
  });
  fValueCache.RemoveIf(
      [&](const TPelRegistryCachedValue& entry) { return entry.Name().starts_with(kname); });

  try {
    TPelRegistryCachedKey* parent = FindCachedKey(parent_path);
    if (parent != nullptr && parent->Keys()) {
      std::vector<std::string>& names = *parent->Keys();
      // The exact name first, so that of siblings "Color" and "color" the
      // deleted one leaves the list.
      auto found = std::find(names.begin(), names.end(), last_name);
      if (found == names.end()) {
        found = std::find_if(names.begin(), names.end(), [&](const std::string& n) {
          return platform::SameTextIgnoringCase(n, last_name);
        });
      }
      if (found != names.end()) names.erase(found);
    }
  } catch (...) {
    // The key is gone from the database; a stale cached list is harmless.
  }
  return true;
}

void TPelRegistry::GetKeyNames(std::vector<std::string>& aStrings) {
  CheckKeyOpen("value");
  TPelRegistryCachedKey* current = fCurrentCachedKey;
  if (!current->Keys()) {
    // The list is kept only once the listing has succeeded: a failed one
    // must not pass for a key without sub-keys for the rest of the run.
    std::vector<std::string> listed;
    fQueryReporter.Close();
    fQueryReporter.SetInteger("padre", current->Id());
    fQueryReporter.SetInteger("tipoclave", 0);
    QueryCloser closer(fQueryReporter);
    fQueryReporter.Open();
    for (; !fQueryReporter.Eof(); fQueryReporter.Next()) {
      const std::string clave = fQueryReporter.FieldByName("clave").AsString();
      listed.push_back(clave);
      const std::string full = current->Name() + "\\" + clave;
      if (FindCachedKey(full) == nullptr) {
        auto key = std::make_unique<TPelRegistryCachedKey>(
            full, IntegerField(fQueryReporter, "identificador"));
        const db::Field valor = fQueryReporter.FieldByName("valor");
        if (!valor.IsNull()) key->SetDescription(valor.AsString());
        fKeyCache.Add(std::move(key));
      }
    }
    fQueryReporter.Close();
    current->Keys() = std::move(listed);
  }
  aStrings = *current->Keys();
}

void TPelRegistry::PreloadKey() {
  CheckKeyOpen("preload");
  // The width of the procedure's path parameter; deeper paths below the key
  // are the procedure's to refuse.
  if (platform::Utf8ToCp1252(fCurrentCachedKey->Name()).size() > kMaxPreloadPathCharacters) {
    throw std::runtime_error("Could not preload registry key [" + fCurrentCachedKey->Name() +
                             "]: its path is longer than 1000 characters");
  }
  db::Query query(fConnection);
  query.SetSql("SELECT * FROM SP_REG_PRELOADKEY(" + std::to_string(fCurrentCachedKey->Id()) + "," +
               QuoteSQLText(fCurrentCachedKey->Name()) + ") ORDER BY PARENT");
  query.Open();
  std::string last_parent;
  for (; !query.Eof(); query.Next()) {
    const std::string parent = query.FieldByName("PARENT").AsString();
    const bool is_key = query.FieldByName("KEYTYPE").AsInteger() == 0;
    const std::string path = query.FieldByName("PATH").AsString();
    const db::Field keyvalue = query.FieldByName("KEYVALUE");
    if (is_key) {
      if (FindCachedKey(path) == nullptr) {
        auto key = std::make_unique<TPelRegistryCachedKey>(path, IntegerField(query, "ID"));
        if (!keyvalue.IsNull()) key->SetDescription(keyvalue.AsString());
        fKeyCache.Add(std::move(key));
      }
    } else if (FindCachedValue(path) == nullptr) {
      auto value = std::make_unique<TPelRegistryCachedValue>(path, IntegerField(query, "ID"));
      if (!keyvalue.IsNull()) value->SetValue(keyvalue.AsString());
      fValueCache.Add(std::move(value));
    }
    // Rows come grouped by parent: each parent seen gets its sub-key list
    // rebuilt from its rows.
    if (parent != last_parent) {
      if (TPelRegistryCachedKey* parent_key = FindCachedKey(parent)) {
        parent_key->InvalidateKeyList();
        parent_key->Keys().emplace();
      }
      last_parent = parent;
    }
    if (is_key) {
      TPelRegistryCachedKey* parent_key = FindCachedKey(parent);
      if (parent_key != nullptr && parent_key->Keys()) {
        parent_key->Keys()->push_back(query.FieldByName("KEYNAME").AsString());
      }
    }
  }
}

std::string TPelRegistry::KeyDescription() {
  CheckKeyOpen("key description");
  return fCurrentCachedKey->Description();
}

void TPelRegistry::SetKeyDescription(const std::string& aValue) {
  CheckKeyOpen("key description");
  if (fCurrentCachedKey->Description() == aValue) return;
  UpdateRowText(fCurrentCachedKey->Id(), aValue);
  fCurrentCachedKey->SetDescription(aValue);  // only once the row holds it
}

// --- Values -----------------------------------------------------------------

TPelRegistryCachedValue* TPelRegistry::FetchValue(const std::string& aName, bool aCanCreate,
                                                  const std::string& aDefault) {
  const std::string full = fCurrentKeyName + "\\" + aName;
  if (TPelRegistryCachedValue* cached = FindCachedValue(full)) return cached;
  // Missing for a read; the write then raises its own message.
  if (!NameFitsColumn(aName)) return nullptr;

  fQueryByName.Close();
  fQueryByName.SetInteger("padre", fCurrentCachedKey->Id());
  fQueryByName.SetString("clave", aName);
  fQueryByName.SetInteger("tipoclave", 1);
  {
    QueryCloser closer(fQueryByName);
    fQueryByName.Open();
    if (!fQueryByName.Eof()) {
      auto value = std::make_unique<TPelRegistryCachedValue>(
          full, IntegerField(fQueryByName, "IDENTIFICADOR"));
      const db::Field valor = fQueryByName.FieldByName("VALOR");
      if (!valor.IsNull()) value->SetValue(valor.AsString());
      fQueryByName.Close();
      return fValueCache.GetItem(fValueCache.Add(std::move(value)));
    }
    fQueryByName.Close();
  }
  if (!aCanCreate) return nullptr;

  try {
    const int32_t id =
        RunCreatingProcedure(fSPValueWriter, fCurrentCachedKey->Id(), aName, aDefault);
    auto value = std::make_unique<TPelRegistryCachedValue>(full, id);
    value->SetValue(aDefault);
    return fValueCache.GetItem(fValueCache.Add(std::move(value)));
  } catch (const std::exception& e) {
    if (fHooks.record_failure) fHooks.record_failure();
    if (fHooks.log) fHooks.log("Error: " + std::string(e.what()));
    return nullptr;
  }
}

void TPelRegistry::WriteText(const std::string& aName, const std::string& aText) {
  TPelRegistryCachedValue* value = FetchValue(aName, true, aText);
  if (value == nullptr) throw WriteError(aName);
  if (value->Value() != aText) {
    UpdateRowText(value->Id(), aText);
    value->SetValue(aText);  // only once the row holds it
  }
}

void TPelRegistry::WriteAlways(const std::string& aName, const std::string& aText) {
  TPelRegistryCachedValue* value = FetchValue(aName, true, "");
  if (value == nullptr) throw WriteError(aName);
  UpdateRowText(value->Id(), aText);
  value->SetValue(aText);
}

void TPelRegistry::WriteString(const std::string& aName, const std::string& aValue) {
  CheckKeyOpen(aName);
  WriteText(aName, aValue);
}

void TPelRegistry::WriteBinaryData(const std::string& aName, const std::string& aValue) {
  CheckKeyOpen(aName);
  // Each byte becomes the character Windows-1252 gives it, so that the
  // connection's WIN1252 text holds exactly the data's bytes.
  WriteText(aName, platform::Cp1252ToUtf8(registry::EncodeBinary(aValue)));
}

void TPelRegistry::WriteInteger(const std::string& aName, int32_t aValue) {
  CheckKeyOpen(aName);
  WriteText(aName, registry::IntegerToText(aValue));
}

void TPelRegistry::WriteFloat(const std::string& aName, double aValue) {
  CheckKeyOpen(aName);
  WriteAlways(aName, registry::FloatToText(aValue, *fFormats));
}

void TPelRegistry::WriteBool(const std::string& aName, bool aValue) {
  CheckKeyOpen(aName);
  WriteAlways(aName, aValue ? "true" : "false");
}

void TPelRegistry::WriteDate(const std::string& aName, TDateTime aValue) {
  CheckKeyOpen(aName);
  WriteText(aName, registry::DateToText(aValue, *fFormats));
}

std::string TPelRegistry::ReadString(const std::string& aName) {
  CheckKeyOpen(aName);
  const TPelRegistryCachedValue* value = FetchValue(aName, false, "");
  return value ? value->Value() : std::string();
}

std::string TPelRegistry::ReadBinaryData(const std::string& aName) {
  CheckKeyOpen(aName);
  const TPelRegistryCachedValue* value = FetchValue(aName, false, "");
  return value ? registry::DecodeBinary(platform::Utf8ToCp1252(value->Value())) : std::string();
}

std::string TPelRegistry::RequiredValueText(const std::string& aName, const char* aKind) {
  CheckKeyOpen(aName);
  const TPelRegistryCachedValue* value = FetchValue(aName, false, "");
  if (value == nullptr) {
    throw std::runtime_error(std::string("Could not read ") + aKind + " registry key [" + aName +
                             "]");
  }
  return value->Value();
}

int32_t TPelRegistry::ReadInteger(const std::string& aName) {
  return registry::TextToInteger(RequiredValueText(aName, "integer"));
}

double TPelRegistry::ReadFloat(const std::string& aName) {
  return registry::TextToFloat(RequiredValueText(aName, "float"), *fFormats);
}

bool TPelRegistry::ReadBool(const std::string& aName) {
  return registry::TextToBool(RequiredValueText(aName, "bool"));
}

TDateTime TPelRegistry::ReadDate(const std::string& aName) {
  return registry::TextToDate(RequiredValueText(aName, "date"), *fFormats);
}

int32_t TPelRegistry::ReadAutoIncrement(const std::string& aName, int32_t /*aIncrement*/) {
  CheckKeyOpen(aName);
  int32_t n = 0;
  {
    const TPelRegistryCacheMode saved = fCacheMode;
    fCacheMode = cmNonCacheable;
    ScopeExit restore([&] { fCacheMode = saved; });
    // Only a missing value or a text that is not a number counts as 0; a
    // database error passes, so a shared counter is never reset by one.
    if (const TPelRegistryCachedValue* value = FetchValue(aName, false, "")) {
      try {
        n = registry::TextToInteger(value->Value());
      } catch (const registry::ConversionError&) {
        n = 0;
      }
    }
  }
  n = static_cast<int32_t>(static_cast<uint32_t>(n) + 1u);  // wraps like the suite's counters
  WriteInteger(aName, n);
  return n;
}

void TPelRegistry::GetValueNames(std::vector<std::string>& aStrings) {
  CheckKeyOpen("value");
  TPelRegistryCachedKey* current = fCurrentCachedKey;
  if (!current->Values()) {
    std::vector<std::string> listed;  // kept only once the listing has succeeded
    fQueryReporter.Close();
    fQueryReporter.SetInteger("padre", current->Id());
    fQueryReporter.SetInteger("tipoclave", 1);
    QueryCloser closer(fQueryReporter);
    fQueryReporter.Open();
    for (; !fQueryReporter.Eof(); fQueryReporter.Next()) {
      const std::string clave = fQueryReporter.FieldByName("clave").AsString();
      listed.push_back(clave);
      const std::string full = current->Name() + "\\" + clave;
      TPelRegistryCachedValue* value = FindCachedValue(full);
      if (value == nullptr) {
        value = fValueCache.GetItem(fValueCache.Add(std::make_unique<TPelRegistryCachedValue>(
            full, IntegerField(fQueryReporter, "identificador"))));
      }
      const db::Field valor = fQueryReporter.FieldByName("valor");
      if (!valor.IsNull()) value->SetValue(valor.AsString());
    }
    fQueryReporter.Close();
    current->Values() = std::move(listed);
  }
  aStrings = *current->Values();
}

std::string TPelRegistry::QuickRegistryGet(const std::string& aIndex) {
  std::string result;
  try {
    std::string key_path, name;
    if (!SplitValuePath(aIndex, key_path, name)) return result;
    if (!OpenKey(key_path, true, "", cmPersistent)) return result;
    ScopeExit close([&] {
      try {
        CloseKey();
      } catch (...) {
      }
    });
    result = ReadString(name);
  } catch (...) {
    // A quick read never fails: whatever went wrong reads as missing.
  }
  return result;
}

void TPelRegistry::QuickRegistrySet(const std::string& aIndex, const std::string& aValue) {
  try {
    std::string key_path, name;
    if (!SplitValuePath(aIndex, key_path, name)) return;
    if (!OpenKey(key_path, true, "", cmPersistent)) return;
    ScopeExit close([&] {
      try {
        CloseKey();
      } catch (...) {
      }
    });
    WriteString(name, aValue);
  } catch (...) {
    // Silent by contract; a failed value creation has reported itself
    // through the hooks already.
  }
}
