#pragma once

// The database registry: a tree of keys and typed values kept in the table
// SistemaRegistro, shared with the suite's other programs. TPelRegistry is a
// cursor over that tree (one current key, a stack of saved keys) with two
// caches that remember every key and value touched for the rest of the run.
//
// Key paths begin with "\" and separate components with "\"; a trailing "\"
// names the same key. These are data, never file-system paths.
//
// A key or value name holds at most 500 characters (the column's width): a
// longer one reads as missing, and creating it raises "Could not write
// registry key [<name>]" (OpenKey answers false). Names that differ only in
// trailing blanks are the same name for the database ("A" and "A  " find
// the same row), though the caches keep them apart.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/connection.h"
#include "db/query.h"

namespace platform {
struct RegionalFormats;
}

enum TPelRegistryCacheMode { cmPersistent, cmCacheable, cmNonCacheable };

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

// One key known to the registry.
class TPelRegistryCachedKey {
 public:
  TPelRegistryCachedKey(std::string aName, int32_t aId) : fName(std::move(aName)), fId(aId) {}

  // The full path without a trailing "\" (the cache's lookup key; fixed for
  // the entry's life so that the cache's index stays true).
  const std::string& Name() const { return fName; }
  int32_t Id() const { return fId; }
  void SetId(int32_t aId) { fId = aId; }
  const std::string& Description() const { return fDescription; }
  void SetDescription(std::string aDescription) { fDescription = std::move(aDescription); }
  // Names of the direct sub-keys (last component only); none = not loaded.
  std::optional<std::vector<std::string>>& Keys() { return fKeys; }
  const std::optional<std::vector<std::string>>& Keys() const { return fKeys; }
  // Names of the key's values; none = not loaded.
  std::optional<std::vector<std::string>>& Values() { return fValues; }
  const std::optional<std::vector<std::string>>& Values() const { return fValues; }

  // Drops the sub-key list so that it is loaded again on next need.
  void InvalidateKeyList() { fKeys.reset(); }

 private:
  std::string fName;
  int32_t fId;
  std::string fDescription;
  std::optional<std::vector<std::string>> fKeys;
  std::optional<std::vector<std::string>> fValues;
};

// One value known to the registry, named by the full text under which it was
// looked up (see TPelRegistry::FetchValue).
class TPelRegistryCachedValue {
 public:
  TPelRegistryCachedValue(std::string aName, int32_t aId) : fName(std::move(aName)), fId(aId) {}

  const std::string& Name() const { return fName; }
  int32_t Id() const { return fId; }
  void SetId(int32_t aId) { fId = aId; }
  const std::string& Value() const { return fValue; }  // UTF-8; "" for null
  void SetValue(std::string aValue) { fValue = std::move(aValue); }

 private:
  std::string fName;
  int32_t fId;
  std::string fValue;
};

// An owning list of cache entries. Names are unique and compared exactly
// (case-sensitive); lookups by name go through a hash index and find the
// same entry a scan from index 0 would.
template <typename Entry>
class TPelRegistryCache {
 public:
  int Count() const { return static_cast<int>(fItems.size()); }
  // Appends and returns the new index. The caller has looked the name up.
  int Add(std::unique_ptr<Entry> aObject);
  // Index of the entry with that name, or -1.
  int IndexOf(const std::string& aName) const;
  // Index of the first entry with that id, or -1.
  int IndexOf(int32_t aId) const;
  Entry* GetItem(int aIndex) const { return fItems.at(aIndex).get(); }
  Entry* Items(int aIndex) const { return GetItem(aIndex); }
  // Replaces (and destroys) the entry at aIndex.
  void SetItem(int aIndex, std::unique_ptr<Entry> aObject);
  // Removes and destroys every entry for which remove(entry) is true.
  template <typename Pred>
  void RemoveIf(Pred remove);

 private:
  void RebuildIndex();

  std::vector<std::unique_ptr<Entry>> fItems;
  std::unordered_map<std::string, int> fIndex;
};

using TPelRegistryKeyCache = TPelRegistryCache<TPelRegistryCachedKey>;
using TPelRegistryValueCache = TPelRegistryCache<TPelRegistryCachedValue>;

// What the registry takes from the run it serves: where it reports a value
// it failed to create. Start-up points them at the run log and the run's
// result code; tests watch them. An empty function does nothing.
struct TPelRegistryHooks {
  // Writes one line to the run log.
  std::function<void(const std::string&)> log;
  // Records that the run failed (its result code becomes 1).
  std::function<void()> record_failure;
};

// The registry over one database connection (not owned; it must outlive the
// registry). Single-threaded. Creating it sends nothing to the database.
//
// Errors of the registry itself are std::runtime_error with the message;
// texts that do not convert raise registry::ConversionError
// (registry/text_forms.h); database failures are db::Error.
class TPelRegistry {
 public:
  static constexpr int kKeyQueueCapacity = 256;

  // Floats and dates are written and read in `aFormats` (the program passes
  // the regional formats of the run).
  TPelRegistry(db::Connection& aConnection, const platform::RegionalFormats& aFormats,
               TPelRegistryHooks aHooks = {});
  ~TPelRegistry();
  TPelRegistry(const TPelRegistry&) = delete;
  TPelRegistry& operator=(const TPelRegistry&) = delete;

  // --- Keys -------------------------------------------------------------

  // Makes aKey (redirected) the current key and saves the previous one.
  // With aCanCreate, missing keys are created, each with the empty text except
  // the last, which gets aDefault. Returns false, with the current key and
  // the saved keys unchanged, for a malformed path, "\", a missing key or any
  // database error. The one failure that raises is a full queue of saved keys
  // ("Registry key queue overflow."), checked before anything is resolved.
  bool OpenKey(const std::string& aKey, bool aCanCreate, const std::string& aDefault = "",
               TPelRegistryCacheMode aCacheMode = cmPersistent);
  // Restores the previously current key. With nothing saved the registry
  // becomes closed and "Registry key queue underflow." is raised.
  void CloseKey();
  // Deletes the key's own row (rows below it are the database's business) and
  // purges the caches of every name beginning with the key's name, except
  // entries still in use as the current or a saved key. False if the key does
  // not exist; malformed paths and database errors raise.
  bool DeleteKey(const std::string& aKey);
  // Replaces aStrings with the names of the current key's sub-keys.
  void GetKeyNames(std::vector<std::string>& aStrings);
  // Loads the current key's whole subtree into the caches with one query.
  // Key paths are for the database's sort at most 1000 characters long: a
  // longer current key raises "Could not preload registry key [<path>]: its
  // path is longer than 1000 characters" before anything is sent, and a
  // longer key with rows below it in the subtree makes the query fail
  // (db::Error naming E_REG_PATH_TOO_LONG).
  void PreloadKey();

  std::string KeyDescription();
  // Sends an UPDATE only when the text differs from the cached one.
  void SetKeyDescription(const std::string& aValue);

  // Path-prefix redirections, applied in registration order and chaining.
  std::string GetRedirector(const std::string& aIndex) const;
  // Registers (or, with an empty aValue, removes) a redirection; names
  // compare ignoring case.
  void SetRedirector(const std::string& aIndex, const std::string& aValue);

  // --- Values of the current key ----------------------------------------

  void WriteString(const std::string& aName, const std::string& aValue);
  // aValue holds one byte per char; it is stored byte for byte.
  void WriteBinaryData(const std::string& aName, const std::string& aValue);
  void WriteInteger(const std::string& aName, int32_t aValue);
  void WriteFloat(const std::string& aName, double aValue);
  void WriteBool(const std::string& aName, bool aValue);
  void WriteDate(const std::string& aName, TDateTime aValue);

  std::string ReadString(const std::string& aName);      // "" when missing
  std::string ReadBinaryData(const std::string& aName);  // "" when missing
  int32_t ReadInteger(const std::string& aName);
  double ReadFloat(const std::string& aName);
  bool ReadBool(const std::string& aName);
  TDateTime ReadDate(const std::string& aName);
  // Stores and returns the previous number + 1; a missing value or a text
  // that is not an integer counts as 0. The step is always 1: aIncrement is
  // kept for the suite's callers and ignored.
  int32_t ReadAutoIncrement(const std::string& aName, int32_t aIncrement = 1);
  // Replaces aStrings with the names of the current key's values. The list is
  // loaded once per run.
  void GetValueNames(std::vector<std::string>& aStrings);

  // Reads or writes one value given by its full path ("\User\Settings\Color"),
  // creating missing keys (not the value on a read). Never raises: a failure
  // reads as "" and a failed write is silent.
  std::string QuickRegistryGet(const std::string& aIndex);
  void QuickRegistrySet(const std::string& aIndex, const std::string& aValue);

  // --- State, for callers that inspect the cursor ------------------------

  const TPelRegistryCachedKey* CurrentCachedKey() const { return fCurrentCachedKey; }
  const std::string& CurrentKeyName() const { return fCurrentKeyName; }
  int KeyQueueSize() const { return fKeyQueueSize; }
  TPelRegistryCacheMode CacheMode() const { return fCacheMode; }
  const TPelRegistryKeyCache& KeyCache() const { return fKeyCache; }
  const TPelRegistryValueCache& ValueCache() const { return fValueCache; }

  // "'" + aText with every apostrophe doubled + "'".
  static std::string QuoteSQLText(const std::string& aText);
  // Splits at the last "\": "\User\Settings\Color" gives "\User\Settings" and
  // "Color". False when there is no "\".
  static bool SplitValuePath(const std::string& aPath, std::string& aKeyPath, std::string& aName);

 private:
  TPelRegistryCachedKey* FindCachedKey(const std::string& aName) const;
  TPelRegistryCachedValue* FindCachedValue(const std::string& aName) const;
  void CheckKeyOpen(const std::string& aValueName) const;
  std::string ApplyRedirectors(const std::string& aKey) const;
  TPelRegistryCachedKey* ResolveKey(const std::string& aKey, bool aCanCreate,
                                    const std::string& aDefault);
  TPelRegistryCachedKey* LoadKeyStep(const std::string& aFullPath, const std::string& aName,
                                     int32_t aParentId, bool aIsLast,
                                     const std::string& aParentPath, bool aCanCreate,
                                     const std::string& aDefault);
  TPelRegistryCachedValue* FetchValue(const std::string& aName, bool aCanCreate,
                                      const std::string& aDefault);
  // The text of an existing value for the typed reads; raises "Could not read
  // <aKind> registry key [<aName>]" when there is none.
  std::string RequiredValueText(const std::string& aName, const char* aKind);
  // Runs a creating procedure in a write transaction; returns its ID.
  int32_t RunCreatingProcedure(db::Query& aProcedure, int32_t aParent, const std::string& aName,
                               const std::string& aValue);
  void UpdateRowText(int32_t aId, const std::string& aText);
  void DeleteKeyRow(int32_t aId);
  // Runs fQueryWriter under the write transaction rule: its own transaction,
  // committed at once, rolled back if the statement fails.
  void ExecuteWriter();
  // The write pattern shared by the string-like writes.
  void WriteText(const std::string& aName, const std::string& aText);
  // The write pattern of WriteFloat and WriteBool: always an UPDATE.
  void WriteAlways(const std::string& aName, const std::string& aText);
  bool IsReferencedKey(const TPelRegistryCachedKey* aKey) const;

  db::Connection& fConnection;
  TPelRegistryKeyCache fKeyCache;
  TPelRegistryValueCache fValueCache;
  TPelRegistryCacheMode fCacheMode = cmPersistent;
  TPelRegistryCachedKey* fCurrentCachedKey = nullptr;
  std::string fCurrentKeyName;
  std::array<TPelRegistryCachedKey*, kKeyQueueCapacity> fKeyQueue{};
  int fKeyQueueSize = 0;
  db::Query fQueryByName;
  db::Query fQueryWriter;
  db::Query fSPKeyWriter;
  db::Query fSPValueWriter;
  db::Query fQueryReporter;
  db::Query fQueryGenerator;  // prepared for the suite's callers; never run here
  std::vector<std::pair<std::string, std::string>> fRedirectors;
  std::unique_ptr<platform::RegionalFormats> fFormats;
  TPelRegistryHooks fHooks;
};

// Folders for the settings store's "user path" and "common path": the local
// application-data folder ($XDG_DATA_HOME, default ~/.local/share) or the one
// common to all users (/var/lib), then "Tervadyne/" and the application
// title, each ending in "/". Never raise; create nothing.
std::string GetUserDataPath();
std::string GetCommonDataPath();
// The executable's name without directory and extension, first character
// kept, the rest lower-cased ("PELPRINT.exe" gives "Pelprint").
std::string ApplicationTitle();
std::string ApplicationTitleFor(const std::string& aExecutablePath);

// ---------------------------------------------------------------------------

template <typename Entry>
int TPelRegistryCache<Entry>::Add(std::unique_ptr<Entry> aObject) {
  const int index = Count();
  fIndex.emplace(aObject->Name(), index);
  fItems.push_back(std::move(aObject));
  return index;
}

template <typename Entry>
int TPelRegistryCache<Entry>::IndexOf(const std::string& aName) const {
  const auto found = fIndex.find(aName);
  return found == fIndex.end() ? -1 : found->second;
}

template <typename Entry>
int TPelRegistryCache<Entry>::IndexOf(int32_t aId) const {
  for (int i = 0; i < Count(); ++i) {
    if (fItems[i]->Id() == aId) return i;
  }
  return -1;
}

template <typename Entry>
void TPelRegistryCache<Entry>::SetItem(int aIndex, std::unique_ptr<Entry> aObject) {
  fItems.at(aIndex) = std::move(aObject);
  RebuildIndex();
}

template <typename Entry>
template <typename Pred>
void TPelRegistryCache<Entry>::RemoveIf(Pred remove) {
  std::erase_if(fItems, [&](const std::unique_ptr<Entry>& e) { return remove(*e); });
  RebuildIndex();
}

template <typename Entry>
void TPelRegistryCache<Entry>::RebuildIndex() {
  fIndex.clear();
  for (int i = 0; i < Count(); ++i) fIndex.emplace(fItems[i]->Name(), i);
}
