/*
 * Exercises a registry that stores a tree of keys and typed values as rows of SISTEMAREGISTRO,
 * addressed by backslash paths, with key and value caches, a stack of saved keys, redirectors,
 * subtree preload and quick one-call access. The fixture gives each test its own copy of a
 * schema-only database and one registry on a connection whose trace records every statement sent.
 * A second attachment, opened on first use, reads what was committed and can add triggers or
 * exceptions that make the registry's writes fail. Most tests check the exact statements sent
 * between Mark() and the check, so cache hits show up as zero statements. The folder-path tests at
 * the end use no fixture.
 */
#include "registry/pel_registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "db/connection.h"
#include "db/error.h"
#include "db/query.h"
#include "db/testing/fresh_database.h"
#include "db/testing/insert_signal.h"
#include "platform/calendar.h"
#include "platform/regional.h"
#include "registry/text_forms.h"

namespace {

const double kMarch5th2024 = static_cast<double>(platform::DateToSerialDay(2024, 3, 5));

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using ::testing::StrEq;
using ::testing::ThrowsMessage;
using ::testing::UnorderedElementsAre;

// One row of SistemaRegistro as another attachment sees it.
struct Row {
  // Row id as read from IDENTIFICADOR.
  int32_t id = 0;
  // Identifier of the parent row; 0 for rows at the top of the tree, as FindRow(0, ...) finds
  // them.
  int32_t padre = 0;
  std::string clave;
  // 0 for a key row and 1 for a value row, judging by how the tests call FindRow.
  int tipo = 0;
  // Empty when VALOR is NULL, so a key created with an empty text ("") can be told apart from one
  // with no text.
  std::optional<std::string> valor;
};

// A fresh database per test, the registry on one connection (Spanish formats
// pinned), and a second attachment that shows what was committed.
class RegistryTest : public ::testing::Test {
 protected:
  // The file name carries the process id and the test name, so tests running at once in separate
  // processes never share a database file.
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    path_ = (std::filesystem::temp_directory_path() /
             ("pelprint-registry-" + std::to_string(getpid()) + "-" + name + ".fdb"))
                .string();
    std::filesystem::copy_file(SchemaOnlyDatabase(), path_,
                               std::filesystem::copy_options::overwrite_existing);
    connection_ = std::make_unique<db::Connection>(db::testing::EmbeddedParams(path_));
    connection_->Connect();
    // Installed before the registry is built, so any statement the constructor sent would be
    // counted; Mark() clears the record and Sent() counts it.
    connection_->trace().on_statement = [this](const std::string& sql) { sent_.push_back(sql); };
    registry_ = NewRegistry(*connection_);
  }

  // The registry goes before the connection it was given by reference, and both attachments close
  // before the file is removed; the error_code overload keeps a missing file from throwing.
  void TearDown() override {
    registry_.reset();
    connection_.reset();
    inspector_.reset();
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }

  // Building a database from the schema takes seconds, so the tests copy
  // one built database, kept between runs under the schema's hash (CTest
  // runs every test in a process of its own). Never attached itself.
  static const std::string& SchemaOnlyDatabase() {
    // Computed once per process by the lambda; later calls return the same path.
    static const std::string path = [] {
      std::ifstream in(db::testing::SchemaPath(), std::ios::binary);
      // Reads the whole schema file so its hash names the kept copy; a changed schema gets a new
      // file instead of an outdated one.
      const std::string schema((std::istreambuf_iterator<char>(in)), {});
      const std::filesystem::path kept =
          std::filesystem::temp_directory_path() /
          ("pelprint-registry-schema-" + std::to_string(std::hash<std::string>{}(schema)) + ".fdb");
      if (!std::filesystem::exists(kept)) {
        const std::string built = db::testing::CreateFreshDatabase("registry_schema");
        // Copied under a per-process name first, so no other process can open a half-written file
        // under the kept name.
        const std::filesystem::path partial = kept.string() + "." + std::to_string(getpid());
        std::filesystem::copy_file(built, partial);
        std::filesystem::rename(partial, kept);  // atomic: parallel runs see all or nothing
      }
      return kept.string();
    }();
    return path;
  }

  // A registry whose hooks write to log_ and result_code_.
  std::unique_ptr<TPelRegistry> NewRegistry(db::Connection& connection) {
    // Each hook writes to fixture fields: a log line is appended to log_, and a failure sets
    // result_code_ to 1 rather than counting up.
    TPelRegistryHooks hooks;
    hooks.log = [this](const std::string& line) { log_.push_back(line); };
    hooks.record_failure = [this] { result_code_ = 1; };
    // Spanish formats fix the decimal comma and the day-first date text that the value tests
    // expect.
    return std::make_unique<TPelRegistry>(connection, platform::RegionalFormatsFor("es_ES"),
                                          std::move(hooks));
  }

  // A second connection to the same database.
  std::unique_ptr<db::Connection> Attach() {
    auto other = std::make_unique<db::Connection>(db::testing::EmbeddedParams(path_));
    other->Connect();
    return other;
  }

  // The inspector attaches on first use, so tests that never look at rows keep a single
  // attachment.
  db::Connection& Inspector() {
    if (!inspector_) inspector_ = Attach();
    return *inspector_;
  }

  // Reads every row fresh on each call, ordered by id, so parents created first come first.
  std::vector<Row> Rows() {
    db::Query query(Inspector());
    query.SetSql(
        "SELECT IDENTIFICADOR, PADRE, CLAVE, TIPOCLAVE, VALOR FROM SISTEMAREGISTRO "
        "ORDER BY IDENTIFICADOR");
    std::vector<Row> rows;
    for (query.Open(); !query.Eof(); query.Next()) {
      Row row;
      row.id = static_cast<int32_t>(query.FieldByName("IDENTIFICADOR").AsInteger());
      row.padre = static_cast<int32_t>(query.FieldByName("PADRE").AsInteger());
      row.clave = query.FieldByName("CLAVE").AsString();
      row.tipo = static_cast<int>(query.FieldByName("TIPOCLAVE").AsInteger());
      // VALOR is only read as text when not NULL, leaving valor empty otherwise.
      if (!query.FieldByName("VALOR").IsNull()) row.valor = query.FieldByName("VALOR").AsString();
      rows.push_back(row);
    }
    return rows;
  }

  // Linear search over a fresh read of all rows; returns the first row matching parent, name and
  // type.
  std::optional<Row> FindRow(int32_t padre, const std::string& clave, int tipo) {
    for (const Row& row : Rows()) {
      if (row.padre == padre && row.clave == clave && row.tipo == tipo) return row;
    }
    return std::nullopt;
  }

  // Runs DDL or DML on the inspector's attachment.
  void Run(const std::string& sql) {
    db::Query query(Inspector());
    query.SetSql(sql);
    query.Execute();
  }

  // Makes every insert of a row named "Refused" fail inside the creating
  // procedures.
  void RefuseRowsNamedRefused() {
    // Must run before the registry first calls the creating procedures, since a compiled procedure
    // keeps the triggers its INSERT had at that time.
    Run("CREATE EXCEPTION E_REFUSED 'refused by the test trigger'");
    Run("CREATE TRIGGER TEST_REFUSE FOR SISTEMAREGISTRO BEFORE INSERT AS BEGIN "
        "IF (NEW.CLAVE = 'Refused') THEN EXCEPTION E_REFUSED; END");
  }

  // Statements sent on the registry's connection from now on.
  void Mark() { sent_.clear(); }
  long Sent() const { return static_cast<long>(sent_.size()); }
  // Counts recorded statements whose text begins with prefix; an empty record gives 0.
  long SentStarting(const std::string& prefix) const {
    long n = 0;
    for (const std::string& sql : sent_) n += sql.starts_with(prefix) ? 1 : 0;
    return n;
  }
  // The procedure prefix matches both SP_REG_ADDKEY and SP_REG_ADDVALUE calls, so this counts
  // every create, update and delete but no lookup or listing.
  long Writes() const {
    return SentStarting("UPDATE") + SentStarting("DELETE") +
           SentStarting("SELECT ID FROM SP_REG_ADD");
  }

  // Names in cache order, which the tests compare with ElementsAre.
  std::vector<std::string> CachedKeyNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < registry_->KeyCache().Count(); ++i) {
      names.push_back(registry_->KeyCache().Items(i)->Name());
    }
    return names;
  }
  std::vector<std::string> CachedValueNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < registry_->ValueCache().Count(); ++i) {
      names.push_back(registry_->ValueCache().Items(i)->Name());
    }
    return names;
  }
  // IndexOf answers a negative index for an absent name, mapped here to nullptr.
  const TPelRegistryCachedKey* CachedKey(const std::string& name) const {
    const int i = registry_->KeyCache().IndexOf(name);
    return i < 0 ? nullptr : registry_->KeyCache().Items(i);
  }
  const TPelRegistryCachedValue* CachedValue(const std::string& name) const {
    const int i = registry_->ValueCache().IndexOf(name);
    return i < 0 ? nullptr : registry_->ValueCache().Items(i);
  }

  // Database file of this test, removed in TearDown.
  std::string path_;
  // The registry's connection, whose trace fills sent_.
  std::unique_ptr<db::Connection> connection_;
  // Second attachment, empty until Inspector() is first called.
  std::unique_ptr<db::Connection> inspector_;
  std::unique_ptr<TPelRegistry> registry_;
  // Statement texts sent on connection_ since the last Mark().
  std::vector<std::string> sent_;
  std::vector<std::string> log_;
  // Set to 1 by the registry's record_failure hook; nothing in the fixture resets it.
  int result_code_ = 0;
};

// Texts are compared whole with ElementsAre, so spacing and case must match what the registry
// sends exactly, down to the double space before CAST.
const char kLookup[] =
    "SELECT IDENTIFICADOR, PADRE, CLAVE, TIPOCLAVE,  CAST(VALOR AS BLOB SUB_TYPE TEXT) AS VALOR "
    "FROM SISTEMAREGISTRO WHERE PADRE = :PADRE AND CLAVE = :CLAVE AND TIPOCLAVE = :TIPOCLAVE";
// Procedure call that creates a key under PPARENT, or returns the existing one, and answers its
// ID.
const char kAddKey[] = "SELECT ID FROM SP_REG_ADDKEY(:PPARENT,:PKEY,:PVALUE)";
const char kAddValue[] = "SELECT ID FROM SP_REG_ADDVALUE(:PPARENT,:PKEY,:PVALUE)";
// Listing of the children of one parent of one row type, sent by GetKeyNames and GetValueNames.
const char kListing[] =
    "SELECT Identificador, Clave, Valor FROM SistemaRegistro WHERE Padre = :padre AND TipoClave = "
    ":tipoclave";

// --- Keys ---------------------------------------------------------------------

TEST_F(RegistryTest, CreatingTheRegistrySendsNothing) {
  // Never connected, and its trace count stays 0, so building a registry touches nothing.
  db::Connection down(db::testing::EmbeddedParams(path_));  // never connected
  auto registry = NewRegistry(down);
  EXPECT_EQ(registry->CurrentCachedKey(), nullptr);
  EXPECT_EQ(down.trace().count, 0);
  EXPECT_EQ(Sent(), 0);
}

// Each missing step costs one lookup and one procedure call, in path order: User, then Settings.
TEST_F(RegistryTest, OpenCreatesMissingKeysWithTheirTexts) {
  Mark();
  ASSERT_TRUE(registry_->OpenKey("\\User\\Settings\\", true, "", cmPersistent));
  EXPECT_THAT(sent_, ElementsAre(kLookup, kAddKey, kLookup, kAddKey));
  const std::optional<Row> user = FindRow(0, "User", 0);
  ASSERT_TRUE(user);
  // Keys created along the way carry an empty text, not NULL.
  EXPECT_EQ(user->valor, "");
  const std::optional<Row> settings = FindRow(user->id, "Settings", 0);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->valor, "");
  // Cache names drop the trailing backslash, while CurrentKeyName keeps the path as it was given.
  EXPECT_THAT(CachedKeyNames(), ElementsAre("\\User", "\\User\\Settings"));
  EXPECT_EQ(registry_->CurrentKeyName(), "\\User\\Settings\\");
  EXPECT_EQ(registry_->CurrentCachedKey()->Id(), settings->id);

  // Only the last step gets the description; the apostrophe is stored as it is.
  ASSERT_TRUE(registry_->OpenKey("\\A\\B", true, "it's t", cmPersistent));
  EXPECT_EQ(FindRow(0, "A", 0)->valor, "");
  EXPECT_EQ(FindRow(FindRow(0, "A", 0)->id, "B", 0)->valor, "it's t");
  EXPECT_EQ(registry_->KeyDescription(), "it's t");
  EXPECT_EQ(CachedKey("\\A\\B")->Description(), "it's t");
  EXPECT_EQ(CachedKey("\\A")->Description(), "");
}

TEST_F(RegistryTest, OpensAnExistingKeyWithLookupsOnlyThenFromTheCache) {
  {
    // A separate registry creates the key, so registry_ starts with empty caches and must look
    // each step up.
    auto writer = NewRegistry(*connection_);
    ASSERT_TRUE(writer->OpenKey("\\System\\Databases", true, "desc", cmPersistent));
  }
  Mark();
  ASSERT_TRUE(registry_->OpenKey("\\System\\Databases", false, "", cmCacheable));
  // One lookup per step for an existing key and no procedure call, since create is false.
  EXPECT_THAT(sent_, ElementsAre(kLookup, kLookup));
  EXPECT_EQ(registry_->KeyDescription(), "desc");
  EXPECT_EQ(registry_->CacheMode(), cmCacheable);
  registry_->CloseKey();

  Mark();
  // Both spellings, with and without the trailing backslash, hit the same cached entries and send
  // nothing.
  ASSERT_TRUE(registry_->OpenKey("\\System\\Databases", false, "", cmPersistent));
  ASSERT_TRUE(registry_->OpenKey("\\System\\Databases\\", false, "", cmPersistent));
  EXPECT_EQ(Sent(), 0);

  Mark();
  EXPECT_FALSE(registry_->OpenKey("\\System\\Missing", false, "", cmPersistent));
  EXPECT_EQ(Sent(), 1);  // \System is cached; one lookup for the missing step
  EXPECT_EQ(Writes(), 0);
  // With create false the missing step is not added to the table.
  EXPECT_FALSE(FindRow(CachedKey("\\System")->Id(), "Missing", 0));
}

TEST_F(RegistryTest, MalformedPathsLeaveTheCursorAlone) {
  ASSERT_TRUE(registry_->OpenKey("\\A", true, "", cmPersistent));
  const TPelRegistryCachedKey* current = registry_->CurrentCachedKey();
  // Each path is tried both as an open, which must fail without side effects, and as a delete.
  struct Case {
    const char* path;
    const char* message;  // raised by DeleteKey; nullptr: DeleteKey answers false
  };
  const Case cases[] = {
      {"", "Registry key length cannot be zero"},
      {"System\\Metadata", "Registry key must begin with \\"},
      {"\\", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Mark();
    EXPECT_FALSE(registry_->OpenKey(c.path, true, "", cmNonCacheable));
    // A malformed path is refused before any statement, and the cursor, queue and cache mode stay
    // as the first open left them.
    EXPECT_EQ(Sent(), 0);
    EXPECT_EQ(registry_->CurrentCachedKey(), current);
    EXPECT_EQ(registry_->CurrentKeyName(), "\\A");
    EXPECT_EQ(registry_->KeyQueueSize(), 1);
    EXPECT_EQ(registry_->CacheMode(), cmPersistent);
    if (c.message != nullptr) {
      EXPECT_THAT([&] { registry_->DeleteKey(c.path); },
                  ThrowsMessage<std::runtime_error>(StrEq(c.message)));
    } else {
      EXPECT_FALSE(registry_->DeleteKey(c.path));
    }
  }
}

TEST_F(RegistryTest, AnEmptyComponentIsAKeyWithAnEmptyName) {
  // The doubled backslash yields three steps: A, a key with an empty name, and B.
  ASSERT_TRUE(registry_->OpenKey("\\A\\\\B", true, "", cmPersistent));
  const std::optional<Row> a = FindRow(0, "A", 0);
  ASSERT_TRUE(a);
  const std::optional<Row> empty = FindRow(a->id, "", 0);
  ASSERT_TRUE(empty);
  ASSERT_TRUE(FindRow(empty->id, "B", 0));
  // Cache names keep the empty step, so the middle key is cached as "\A\".
  EXPECT_THAT(CachedKeyNames(), ElementsAre("\\A", "\\A\\", "\\A\\\\B"));
}

TEST_F(RegistryTest, SavedKeysComeBackInReverseOrder) {
  ASSERT_TRUE(registry_->OpenKey("\\User\\Settings\\", true, "", cmPersistent));
  // The second open pushes the first key, and the cache mode becomes that of this open.
  ASSERT_TRUE(registry_->OpenKey("\\User\\Settings\\Inner", true, "", cmNonCacheable));
  EXPECT_EQ(registry_->CurrentKeyName(), "\\User\\Settings\\Inner");
  registry_->CloseKey();
  // The saved key comes back under its cache name, without the backslash;
  // the cache mode stays that of the last open.
  EXPECT_EQ(registry_->CurrentKeyName(), "\\User\\Settings");
  EXPECT_EQ(registry_->CurrentCachedKey(), CachedKey("\\User\\Settings"));
  EXPECT_EQ(registry_->CacheMode(), cmNonCacheable);
  // Closing the first open pops the entry pushed when nothing was open, leaving no current key.
  registry_->CloseKey();
  EXPECT_EQ(registry_->CurrentCachedKey(), nullptr);
  EXPECT_EQ(registry_->CurrentKeyName(), "");

  // Two opens, three closes.
  ASSERT_TRUE(registry_->OpenKey("\\A", true, "", cmPersistent));
  ASSERT_TRUE(registry_->OpenKey("\\A", true, "", cmPersistent));  // pushed again
  registry_->CloseKey();
  EXPECT_EQ(registry_->CurrentKeyName(), "\\A");
  registry_->CloseKey();
  // A close with an empty queue throws, and afterwards the cursor stays empty.
  EXPECT_THAT([&] { registry_->CloseKey(); },
              ThrowsMessage<std::runtime_error>(StrEq("Registry key queue underflow.")));
  EXPECT_EQ(registry_->CurrentCachedKey(), nullptr);
  EXPECT_EQ(registry_->KeyQueueSize(), 0);
}

TEST_F(RegistryTest, TheQueueHolds256SavedKeysAndRefusesMore) {
  // Each open pushes the key current before it, so the first open pushes the empty cursor and 256
  // opens fill the queue.
  ASSERT_TRUE(registry_->OpenKey("\\A", true, "", cmPersistent));
  for (int i = 1; i < 256; ++i) ASSERT_TRUE(registry_->OpenKey("\\A", false, "", cmPersistent));
  EXPECT_EQ(registry_->KeyQueueSize(), 256);
  // The overflow escapes OpenKey even for paths that would answer false, and
  // before anything is created.
  for (const char* path : {"\\A", "\\New", "", "nope"}) {
    SCOPED_TRACE(path);
    Mark();
    EXPECT_THAT([&] { registry_->OpenKey(path, true, "", cmPersistent); },
                ThrowsMessage<std::runtime_error>(StrEq("Registry key queue overflow.")));
    // The overflow is raised before the path is checked or looked up, so even an empty or
    // malformed path throws and nothing is sent.
    EXPECT_EQ(Sent(), 0);
    EXPECT_EQ(registry_->KeyQueueSize(), 256);
  }
  // 256 closes unwind every push, the last one restoring the empty cursor the first open saved.
  for (int i = 0; i < 256; ++i) registry_->CloseKey();
  EXPECT_EQ(registry_->CurrentCachedKey(), nullptr);
  EXPECT_THROW(registry_->CloseKey(), std::runtime_error);
}

TEST_F(RegistryTest, AFailedCreationRollsBackAndTheNextOneWorks) {
  // Installed before the registry first runs a creating procedure, so the trigger is in effect.
  RefuseRowsNamedRefused();
  Mark();
  EXPECT_FALSE(registry_->OpenKey("\\Top\\Refused\\Below", true, "", cmPersistent));
  // The failure leaves no transaction open on the registry's connection, and the cursor and queue
  // are untouched.
  EXPECT_FALSE(connection_->InTransaction());
  EXPECT_EQ(registry_->CurrentCachedKey(), nullptr);
  EXPECT_EQ(registry_->KeyQueueSize(), 0);
  // The step before the failure stays created; nothing of the failed one.
  ASSERT_TRUE(FindRow(0, "Top", 0));
  // Only the Top row exists: Refused was refused and Below was never reached.
  EXPECT_EQ(Rows().size(), 1u);
  EXPECT_THAT(CachedKeyNames(), ElementsAre("\\Top"));

  // The next creation under the same parent succeeds and commits, as a separate attachment can
  // read its text.
  ASSERT_TRUE(registry_->OpenKey("\\Top\\Fine", true, "ok", cmPersistent));
  auto other = Attach();
  db::Query query(*other);
  query.SetSql("SELECT VALOR FROM SISTEMAREGISTRO WHERE CLAVE = 'Fine'");
  query.Open();
  ASSERT_FALSE(query.Eof());
  EXPECT_EQ(query.FieldByName("VALOR").AsString(), "ok");
}

TEST_F(RegistryTest, KeyNamesAreListedOnceUntilAChildIsCreated) {
  ASSERT_TRUE(registry_->OpenKey("\\P\\One", true, "first", cmPersistent));
  ASSERT_TRUE(registry_->OpenKey("\\P\\Two", true, "", cmPersistent));
  registry_->CloseKey();
  registry_->CloseKey();
  // A fresh registry has no listing cached for \P, so the first GetKeyNames must ask the database.
  auto fresh = NewRegistry(*connection_);
  ASSERT_TRUE(fresh->OpenKey("\\P", false, "", cmPersistent));

  std::vector<std::string> names = {"stale"};
  Mark();
  // The first call sends one listing and replaces the vector's contents, dropping "stale"; the
  // second is served from the cache.
  fresh->GetKeyNames(names);
  fresh->GetKeyNames(names);
  EXPECT_THAT(sent_, ElementsAre(kListing));
  EXPECT_THAT(names, UnorderedElementsAre("One", "Two"));
  // The listing also caches each child key with its text, so its description is known without a
  // lookup.
  EXPECT_EQ(fresh->KeyCache().Items(fresh->KeyCache().IndexOf("\\P\\One"))->Description(), "first");

  // Creating a child under \P makes the next listing go to the database again, and it then
  // includes the new key.
  ASSERT_TRUE(fresh->OpenKey("\\P\\Three", true, "", cmPersistent));
  fresh->CloseKey();
  Mark();
  fresh->GetKeyNames(names);
  EXPECT_THAT(sent_, ElementsAre(kListing));
  EXPECT_THAT(names, UnorderedElementsAre("One", "Two", "Three"));

  // Opening a listed sub-key sends nothing.
  Mark();
  ASSERT_TRUE(fresh->OpenKey("\\P\\Two", false, "", cmPersistent));
  EXPECT_EQ(Sent(), 0);
}

TEST_F(RegistryTest, KeyDescriptionUpdatesOnlyAChangedText) {
  ASSERT_TRUE(registry_->OpenKey("\\D", true, "same", cmPersistent));
  const int32_t id = registry_->CurrentCachedKey()->Id();
  Mark();
  // An unchanged text sends nothing.
  registry_->SetKeyDescription("same");
  EXPECT_EQ(Sent(), 0);
  // Quotes are doubled inside a literal; colons, comment markers and non-ASCII text pass through
  // inside it unchanged.
  registry_->SetKeyDescription("it's 'quoted' :p -- /* ñ");
  EXPECT_THAT(sent_, ElementsAre("UPDATE SistemaRegistro SET Valor='it''s ''quoted'' :p -- /* ñ' "
                                 "WHERE Identificador=" +
                                 std::to_string(id)));
  EXPECT_EQ(registry_->KeyDescription(), "it's 'quoted' :p -- /* ñ");
  EXPECT_EQ(FindRow(0, "D", 0)->valor, "it's 'quoted' :p -- /* ñ");
}

TEST_F(RegistryTest, OperationsOnAClosedRegistryNameTheirValue) {
  using Op = std::function<void()>;
  struct Case {
    Op op;
    const char* message;
  };
  std::vector<std::string> names;
  const Case cases[] = {
      {[&] { registry_->ReadString("Color"); },
       "Could not perform the operation on a closed registry key (value=Color)"},
      {[&] { registry_->WriteInteger("N", 1); },
       "Could not perform the operation on a closed registry key (value=N)"},
      {[&] { registry_->ReadAutoIncrement("Counter", 1); },
       "Could not perform the operation on a closed registry key (value=Counter)"},
      {[&] { registry_->KeyDescription(); },
       "Could not perform the operation on a closed registry key (value=key description)"},
      {[&] { registry_->SetKeyDescription("x"); },
       "Could not perform the operation on a closed registry key (value=key description)"},
      {[&] { registry_->GetKeyNames(names); },
       "Could not perform the operation on a closed registry key (value=value)"},
      {[&] { registry_->GetValueNames(names); },
       "Could not perform the operation on a closed registry key (value=value)"},
      {[&] { registry_->PreloadKey(); },
       "Could not perform the operation on a closed registry key (value=preload)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_THAT(c.op, ThrowsMessage<std::runtime_error>(StrEq(c.message)));
  }
  EXPECT_EQ(Sent(), 0);
}

TEST_F(RegistryTest, DeleteKeySendsOneDeleteAndPurgesByPrefix) {
  // The \A\B\C key and its value v are cached, as are \A\Bc and w, and the listing of \A caches
  // its children.
  ASSERT_TRUE(registry_->OpenKey("\\A\\B\\C", true, "", cmPersistent));
  registry_->WriteString("v", "1");
  registry_->CloseKey();
  ASSERT_TRUE(registry_->OpenKey("\\A\\Bc", true, "", cmPersistent));
  registry_->WriteString("w", "2");
  registry_->CloseKey();
  ASSERT_TRUE(registry_->OpenKey("\\A", false, "", cmPersistent));
  std::vector<std::string> names;
  registry_->GetKeyNames(names);
  registry_->CloseKey();
  const int32_t b_id = CachedKey("\\A\\B")->Id();

  Mark();
  // A missing key answers false and sends no update, delete or create.
  EXPECT_FALSE(registry_->DeleteKey("\\A\\Missing"));
  EXPECT_EQ(Writes(), 0);

  Mark();
  // A single DELETE by the key's id; the trailing backslash names the same key.
  EXPECT_TRUE(registry_->DeleteKey("\\A\\B\\"));
  EXPECT_THAT(sent_, ElementsAre("DELETE FROM SistemaRegistro WHERE Identificador=" +
                                 std::to_string(b_id)));
  // Cache entries are purged by text prefix, so \A\B\C and also \A\Bc, with their values, leave
  // the cache.
  EXPECT_THAT(CachedKeyNames(), ElementsAre("\\A"));
  EXPECT_THAT(CachedValueNames(), IsEmpty());
  // The parent's listing is trimmed by exact name, so Bc stays listed though its entry left the
  // key cache.
  EXPECT_THAT(*CachedKey("\\A")->Keys(), ElementsAre("Bc"));
  // Only the key's own row goes; the rows below are the database's business.
  EXPECT_FALSE(FindRow(CachedKey("\\A")->Id(), "B", 0));
  // The child row is still in the table under the deleted key's id.
  EXPECT_TRUE(FindRow(b_id, "C", 0));
}

TEST_F(RegistryTest, DeleteKeyTrimsTheParentListByExactNameFirst) {
  ASSERT_TRUE(registry_->OpenKey("\\P\\Color", true, "", cmPersistent));
  // Two keys differing only in case: the exact-name trim must not take Color with color.
  ASSERT_TRUE(registry_->OpenKey("\\P\\color", true, "", cmPersistent));
  registry_->CloseKey();
  registry_->CloseKey();
  ASSERT_TRUE(registry_->OpenKey("\\P\\Other", true, "", cmPersistent));
  registry_->CloseKey();
  ASSERT_TRUE(registry_->OpenKey("\\P", false, "", cmPersistent));
  std::vector<std::string> names;
  registry_->GetKeyNames(names);
  ASSERT_THAT(names, UnorderedElementsAre("Color", "color", "Other"));

  ASSERT_TRUE(registry_->DeleteKey("\\P\\color"));
  Mark();
  // After the delete the trimmed listing is still served from the cache.
  registry_->GetKeyNames(names);
  EXPECT_EQ(Sent(), 0);
  EXPECT_THAT(names, UnorderedElementsAre("Color", "Other"));
}

TEST_F(RegistryTest, DeleteKeyKeepsASiblingThatIsInUse) {
  ASSERT_TRUE(registry_->OpenKey("\\A\\B", true, "", cmPersistent));
  registry_->CloseKey();
  // Opening \A\Bc next pushes \A\Bd, so both siblings are in use when \A\B is deleted.
  ASSERT_TRUE(registry_->OpenKey("\\A\\Bd", true, "", cmPersistent));  // saved below
  ASSERT_TRUE(registry_->OpenKey("\\A\\Bc", true, "", cmPersistent));  // current
  registry_->WriteString("v", "before");

  EXPECT_TRUE(registry_->DeleteKey("\\A\\B"));
  // Keys that are current or saved keep their cache entries even though their names begin with
  // \A\B.
  EXPECT_THAT(CachedKeyNames(), UnorderedElementsAre("\\A", "\\A\\Bd", "\\A\\Bc"));
  // The open sibling still works, and its value is looked up again.
  Mark();
  EXPECT_EQ(registry_->ReadString("v"), "before");
  // Their cached values were purged, so reading v costs one lookup.
  EXPECT_EQ(Sent(), 1);
  registry_->CloseKey();
  // The saved sibling comes back by closing and can still be written.
  EXPECT_EQ(registry_->CurrentKeyName(), "\\A\\Bd");
  registry_->WriteString("x", "y");
  EXPECT_TRUE(FindRow(registry_->CurrentCachedKey()->Id(), "x", 1));
}

TEST_F(RegistryTest, RedirectorsChainInRegistrationOrder) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> redirections;
    const char* opened;
  };
  // Each redirector applies to the result of the ones before it: \Old→\New then \New\X→\Y maps
  // \Old\X\Z to \Y\Z, while the reverse order leaves \New\X\Z because \New\X did not match when it
  // ran.
  const Case cases[] = {
      {{{"\\Old", "\\New"}, {"\\New\\X", "\\Y"}}, "\\Y\\Z"},
      {{{"\\New\\X", "\\Y"}, {"\\Old", "\\New"}}, "\\New\\X\\Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opened);
    auto registry = NewRegistry(*connection_);
    for (const auto& [from, to] : c.redirections) registry->SetRedirector(from, to);
    ASSERT_TRUE(registry->OpenKey("\\Old\\X\\Z", true, "", cmPersistent));
    EXPECT_EQ(registry->CurrentKeyName(), c.opened);
    // The cache entry is stored under the redirected name.
    EXPECT_EQ(registry->CurrentCachedKey()->Name(), c.opened);
  }

  registry_->SetRedirector("\\Old", "\\New");
  // Redirector names match ignoring case.
  EXPECT_EQ(registry_->GetRedirector("\\OLD"), "\\New");
  registry_->SetRedirector("\\OLD", "\\Newer");  // same name ignoring case: replaced
  EXPECT_EQ(registry_->GetRedirector("\\Old"), "\\Newer");
  // An empty target clears the entry; GetRedirector answers "" for it as for a name never set.
  registry_->SetRedirector("\\old", "");
  EXPECT_EQ(registry_->GetRedirector("\\Old"), "");
  EXPECT_EQ(registry_->GetRedirector("\\Never"), "");
  registry_->SetRedirector("", "\\Nowhere");  // an unnamed entry never matches
  ASSERT_TRUE(registry_->OpenKey("\\Here", true, "", cmPersistent));
  EXPECT_EQ(registry_->CurrentKeyName(), "\\Here");
}

TEST_F(RegistryTest, PreloadFillsTheCachesWithOneQuery) {
  {
    // A separate registry writes the subtree so that registry_ holds none of it before the
    // preload.
    auto writer = NewRegistry(*connection_);
    ASSERT_TRUE(writer->OpenKey("\\Docs\\O'Brien\\Header", true, "cabecera", cmPersistent));
    writer->WriteString("SQL", "SELECT 'x' FROM RDB$DATABASE");
    writer->CloseKey();
    ASSERT_TRUE(writer->OpenKey("\\Docs\\O'Brien\\Lines", true, "", cmPersistent));
    writer->WriteString("MasterSource", "Header");
    writer->CloseKey();
    ASSERT_TRUE(writer->OpenKey("\\Docs\\O'Brien", false, "", cmPersistent));
    writer->WriteString("Title", "t");
  }
  ASSERT_TRUE(registry_->OpenKey("\\Docs\\O'Brien", false, "", cmPersistent));
  const int32_t id = registry_->CurrentCachedKey()->Id();
  Mark();
  registry_->PreloadKey();
  // One procedure call with the key's id and its path as a literal with the apostrophe doubled,
  // rows ordered by parent.
  EXPECT_THAT(sent_, ElementsAre("SELECT * FROM SP_REG_PRELOADKEY(" + std::to_string(id) +
                                 ",'\\Docs\\O''Brien') ORDER BY PARENT"));
  EXPECT_EQ(CachedKey("\\Docs\\O'Brien\\Header")->Description(), "cabecera");
  EXPECT_EQ(CachedValue("\\Docs\\O'Brien\\Header\\SQL")->Value(), "SELECT 'x' FROM RDB$DATABASE");

  // After the preload, listings, reads and opens inside the subtree are all served from the
  // caches.
  Mark();
  std::vector<std::string> names;
  registry_->GetKeyNames(names);
  EXPECT_THAT(names, UnorderedElementsAre("Header", "Lines"));
  EXPECT_EQ(registry_->ReadString("Title"), "t");
  ASSERT_TRUE(registry_->OpenKey("\\Docs\\O'Brien\\Lines", false, "", cmPersistent));
  EXPECT_EQ(registry_->ReadString("MasterSource"), "Header");
  registry_->GetKeyNames(names);  // has values, so its (empty) list came with them
  EXPECT_THAT(names, IsEmpty());
  EXPECT_EQ(Sent(), 0);
}

TEST_F(RegistryTest, PreloadRefusesPathsWiderThanItsSort) {
  const std::string a(500, 'a'), b(500, 'b');
  // 1 + 500 + 1 + 500 characters, just over the 1000-character limit.
  const std::string deep = "\\" + a + "\\" + b;  // 1,002 characters
  ASSERT_TRUE(registry_->OpenKey(deep, true, "", cmPersistent));
  registry_->CloseKey();
  // A key that long is a row of the subtree like any other...
  ASSERT_TRUE(registry_->OpenKey("\\" + a, false, "", cmPersistent));
  // Preloading the 501-character key works: the long key appears as one row of its subtree.
  registry_->PreloadKey();
  EXPECT_NE(CachedKey(deep), nullptr);
  // ...until it has rows of its own, which the sort could not carry.
  ASSERT_TRUE(registry_->OpenKey(deep, false, "", cmPersistent));
  registry_->WriteString("v", "x");
  Mark();
  // Refused before sending, since the current key's own path is over the limit.
  EXPECT_THAT([&] { registry_->PreloadKey(); },
              ThrowsMessage<std::runtime_error>(StrEq(
                  "Could not preload registry key [" + deep +
                  "]: its path is longer than 1000 characters")));
  EXPECT_EQ(Sent(), 0);
  registry_->CloseKey();
  auto fresh = NewRegistry(*connection_);
  ASSERT_TRUE(fresh->OpenKey("\\" + a, false, "", cmPersistent));
  // From the short key the long path only appears in the database's answer, so the failure arrives
  // as a database error and leaves no transaction open.
  EXPECT_THAT([&] { fresh->PreloadKey(); },
              ThrowsMessage<db::Error>(HasSubstr(
                  "Could not preload the registry subtree: a key path in it is longer than 1000 "
                  "characters")));
  EXPECT_FALSE(connection_->InTransaction());
}

// --- Values -------------------------------------------------------------------

TEST_F(RegistryTest, WritesSendWhatTheCacheCannotAnswer) {
  ASSERT_TRUE(registry_->OpenKey("\\W", true, "", cmPersistent));
  const int32_t key = registry_->CurrentCachedKey()->Id();
  using Op = std::function<void()>;
  // The cases run in order against one key, so each "same" case follows the write of its "new"
  // case and meets a cached value.
  struct Case {
    const char* what;
    Op op;
    std::vector<std::string> statements;  // prefixes, in order
  };
  const Case cases[] = {
      {"new string", [&] { registry_->WriteString("s", "it's"); }, {kLookup, kAddValue}},
      {"same string", [&] { registry_->WriteString("s", "it's"); }, {}},
      {"other string",
       [&] { registry_->WriteString("s", "o'k"); },
       {"UPDATE SistemaRegistro SET Valor='o''k' WHERE Identificador="}},
      {"new integer", [&] { registry_->WriteInteger("i", -5); }, {kLookup, kAddValue}},
      {"same integer", [&] { registry_->WriteInteger("i", -5); }, {}},
      {"new bool",
       [&] { registry_->WriteBool("b", true); },
       {kLookup, kAddValue, "UPDATE SistemaRegistro SET Valor='true' WHERE"}},
      {"same bool",
       [&] { registry_->WriteBool("b", true); },
       {"UPDATE SistemaRegistro SET Valor='true' WHERE"}},
      {"new float",
       [&] { registry_->WriteFloat("f", 1.5e-7); },
       {kLookup, kAddValue, "UPDATE SistemaRegistro SET Valor='1,5E-7' WHERE"}},
      {"same float",
       [&] { registry_->WriteFloat("f", 1.5e-7); },
       {"UPDATE SistemaRegistro SET Valor='1,5E-7' WHERE"}},
      {"new date",
       [&] { registry_->WriteDate("d", kMarch5th2024 + 0.5); },
       {kLookup, kAddValue}},
      {"same date", [&] { registry_->WriteDate("d", kMarch5th2024); }, {}},
      {"new binary",
       [&] { registry_->WriteBinaryData("x", std::string("\0A\\", 3)); },
       {kLookup, kAddValue}},
  };
  // Each case must send exactly its listed statements, each matched by prefix.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mark();
    c.op();
    ASSERT_EQ(sent_.size(), c.statements.size());
    for (size_t i = 0; i < sent_.size(); ++i) EXPECT_THAT(sent_[i], StartsWith(c.statements[i]));
  }
  struct Stored {
    const char* name;
    const char* text;
  };
  // Texts as stored in the table after all cases: quotes unescaped, the date in day-first order,
  // the two special bytes escaped.
  const Stored stored[] = {{"s", "o'k"},    {"i", "-5"},         {"b", "true"},
                           {"f", "1,5E-7"}, {"d", "05/03/2024"}, {"x", "\\000A\\134"}};
  for (const Stored& s : stored) {
    SCOPED_TRACE(s.name);
    const std::optional<Row> row = FindRow(key, s.name, 1);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->valor, s.text);
  }
}

TEST_F(RegistryTest, TypedReadsConvertTheStoredText) {
  ASSERT_TRUE(registry_->OpenKey("\\R", true, "", cmPersistent));
  registry_->WriteString("abc", "abc");
  registry_->WriteString("minus", "-5");
  registry_->WriteString("float", "-2,5");
  registry_->WriteString("date", "5/3/2024");
  registry_->WriteString("empty", "");
  registry_->WriteBinaryData("bin", std::string("\0A\\", 3));
  // A fresh registry reads each value from the database rather than from the writer's cache.
  auto fresh = NewRegistry(*connection_);
  ASSERT_TRUE(fresh->OpenKey("\\R", false, "", cmPersistent));

  EXPECT_EQ(fresh->ReadInteger("minus"), -5);
  EXPECT_EQ(fresh->ReadFloat("float"), -2.5);
  EXPECT_EQ(fresh->ReadDate("date"), kMarch5th2024);
  // An empty text reads as true.
  EXPECT_TRUE(fresh->ReadBool("empty"));
  EXPECT_EQ(fresh->ReadBinaryData("bin"), std::string("\0A\\", 3));
  // Text that does not parse throws a conversion error rather than the message of a missing value.
  EXPECT_THROW(fresh->ReadInteger("abc"), registry::ConversionError);
  EXPECT_THROW(fresh->ReadFloat("abc"), registry::ConversionError);
  EXPECT_THROW(fresh->ReadDate("abc"), registry::ConversionError);
  // Missing strings and binary data read as empty; the typed reads below throw a message naming
  // the value.
  EXPECT_EQ(fresh->ReadString("missing"), "");
  EXPECT_EQ(fresh->ReadBinaryData("missing"), "");

  struct Case {
    std::function<void()> op;
    const char* message;
  };
  const Case missing[] = {
      {[&] { fresh->ReadInteger("nope"); }, "Could not read integer registry key [nope]"},
      {[&] { fresh->ReadFloat("nope"); }, "Could not read float registry key [nope]"},
      {[&] { fresh->ReadBool("nope"); }, "Could not read bool registry key [nope]"},
      {[&] { fresh->ReadDate("nope"); }, "Could not read date registry key [nope]"},
  };
  for (const Case& c : missing) {
    SCOPED_TRACE(c.message);
    EXPECT_THAT(c.op, ThrowsMessage<std::runtime_error>(StrEq(c.message)));
  }
  // A miss is not cached: every read asks again.
  Mark();
  fresh->ReadString("missing");
  fresh->ReadString("missing");
  // Two misses cost two lookups, since a miss is not cached.
  EXPECT_EQ(Sent(), 2);
}

TEST_F(RegistryTest, BoolsReadFalseOnlyForFalseAndZero) {
  ASSERT_TRUE(registry_->OpenKey("\\B", true, "", cmPersistent));
  struct Case {
    const char* text;
    bool value;
  };
  // Only "false" in any case and "0" read as false; every other text, the empty one included,
  // reads as true.
  const Case cases[] = {{"true", true},   {"TRUE", true},   {"1", true},
                        {"yes", true},    {"", true},       {"false", false},
                        {"False", false}, {"FALSE", false}, {"0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    registry_->WriteString("flag", c.text);
    // Each write changes the same value, so every case after the first goes through an UPDATE.
    EXPECT_EQ(registry_->ReadBool("flag"), c.value);
  }
}

TEST_F(RegistryTest, EveryByteSurvivesTheDatabase) {
  std::string all;
  // Every byte value from 0 to 255 once, in order.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  ASSERT_TRUE(registry_->OpenKey("\\Bin", true, "", cmPersistent));
  registry_->WriteBinaryData("all", all);
  registry_->WriteBinaryData("reversed", std::string(all.rbegin(), all.rend()));  // via UPDATE
  registry_->WriteBinaryData("reversed", all);

  // The table holds one byte per data byte, plus three per escaped one.
  db::Query length(Inspector());
  length.SetSql("SELECT OCTET_LENGTH(VALOR) AS N FROM SISTEMAREGISTRO WHERE CLAVE = 'all'");
  length.Open();
  // 256 data bytes plus three extra bytes for each of five escaped ones: 256 + 15 = 271.
  EXPECT_EQ(length.FieldByName("N").AsInteger(), 256 + 5 * 3);

  auto fresh = NewRegistry(*connection_);
  ASSERT_TRUE(fresh->OpenKey("\\Bin", false, "", cmPersistent));
  // Both values, the one created whole and the one rewritten by UPDATE, read back byte for byte.
  EXPECT_EQ(fresh->ReadBinaryData("all"), all);
  EXPECT_EQ(fresh->ReadBinaryData("reversed"), all);
}

TEST_F(RegistryTest, LongTextsAreStoredWhole) {
  std::string long_text(100 * 1024, 'x');
  // A quote every 1000 characters, so quoting grows the text if it is sent as a literal.
  for (size_t i = 0; i < long_text.size(); i += 1000) long_text[i] = '\'';
  std::string other = long_text;
  other.back() = 'y';
  std::string blob(64 * 1024, '\0');
  // Byte i is i * 7 truncated to a char, covering every byte value.
  for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<char>(i * 7);
  const std::string at_limit(31998, 'y');  // the longest text still sent as a literal

  ASSERT_TRUE(registry_->OpenKey("\\Long", true, "", cmPersistent));
  registry_->WriteString("text", long_text);  // created through the procedure
  registry_->WriteString("text", other);      // UPDATE
  registry_->WriteString("short", "s");
  registry_->WriteString("short", long_text);  // UPDATE
  registry_->WriteBinaryData("blob", "b");
  registry_->WriteBinaryData("blob", blob);
  registry_->SetKeyDescription(long_text);
  registry_->WriteString("limit", "s");
  // Only the last four writes are recorded: the UPDATE to the limit, the creation of "over", and
  // its UPDATE.
  Mark();
  registry_->WriteString("limit", at_limit);
  registry_->WriteString("over", "s");
  registry_->WriteString("over", at_limit + "y");
  // At the limit the text still goes as a quoted literal.
  EXPECT_THAT(sent_.front(), StartsWith("UPDATE SistemaRegistro SET Valor='yyy"));
  // One character more and the UPDATE passes the text as the :VALOR parameter.
  EXPECT_THAT(sent_.back(), StartsWith("UPDATE SistemaRegistro SET Valor=:VALOR WHERE"));

  auto fresh = NewRegistry(*connection_);
  ASSERT_TRUE(fresh->OpenKey("\\Long", false, "", cmPersistent));
  EXPECT_EQ(fresh->ReadString("text"), other);
  EXPECT_EQ(fresh->ReadString("short"), long_text);
  EXPECT_EQ(fresh->ReadBinaryData("blob"), blob);
  EXPECT_EQ(fresh->KeyDescription(), long_text);
  EXPECT_EQ(fresh->ReadString("limit"), at_limit);
  EXPECT_EQ(fresh->ReadString("over"), at_limit + "y");
}

TEST_F(RegistryTest, TextsWithANulByteAreUpdatedWhole) {
  // Texts holding a NUL byte, built with explicit lengths so the string keeps everything after it.
  const std::string first("a\0b", 3), second("c\0d'e", 5);
  ASSERT_TRUE(registry_->OpenKey("\\Nul", true, first, cmPersistent));
  registry_->WriteString("v", first);   // created by the procedure
  registry_->WriteString("v", second);  // UPDATE with the text as a literal
  registry_->SetKeyDescription(second);

  auto fresh = NewRegistry(*connection_);
  ASSERT_TRUE(fresh->OpenKey("\\Nul", false, "", cmPersistent));
  // Read back through a fresh registry, both the value and the key text come back whole past the
  // NUL.
  EXPECT_EQ(fresh->ReadString("v"), second);
  EXPECT_EQ(fresh->KeyDescription(), second);
}

TEST_F(RegistryTest, NamesWiderThanTheColumnAreMissingAndCannotBeCreated) {
  const std::string widest(500, 'n');
  const std::string wider(501, 'n');
  // Each pair of bytes makes one character, so the name is within 500 characters though twice that
  // in bytes.
  std::string accented;  // 500 characters, 1,000 bytes of UTF-8
  for (int i = 0; i < 500; ++i) accented += "\xC3\xB1";
  ASSERT_TRUE(registry_->OpenKey("\\Names", true, "", cmPersistent));
  registry_->WriteString(widest, "w");
  registry_->WriteString(accented, "a");
  ASSERT_TRUE(registry_->OpenKey("\\Names\\" + accented, true, "", cmPersistent));
  registry_->CloseKey();

  auto fresh = NewRegistry(*connection_);
  ASSERT_TRUE(fresh->OpenKey("\\Names", false, "", cmPersistent));
  EXPECT_EQ(fresh->ReadString(widest), "w");
  EXPECT_EQ(fresh->ReadString(accented), "a");
  // Trailing blanks compare equal in the name column, so the padded name finds the same row.
  EXPECT_EQ(fresh->ReadString(widest + "   "), "w");  // trailing blanks: the same name
  // A name wider than the column reads as missing instead of failing.
  EXPECT_EQ(fresh->ReadString(wider), "");
  EXPECT_EQ(fresh->ReadString(accented + "n"), "");
  EXPECT_THAT([&] { fresh->ReadInteger(wider); },
              ThrowsMessage<std::runtime_error>(
                  StrEq("Could not read integer registry key [" + wider + "]")));
  // A write with a too-wide name throws the plain write message without calling the hooks, as the
  // checks of log_ and result_code_ below show.
  EXPECT_THAT([&] { fresh->WriteString(wider, "x"); },
              ThrowsMessage<std::runtime_error>(
                  StrEq("Could not write registry key [" + wider + "]")));
  EXPECT_THAT([&] { fresh->WriteBool(wider, true); },
              ThrowsMessage<std::runtime_error>(
                  StrEq("Could not write registry key [" + wider + "]")));
  EXPECT_TRUE(fresh->OpenKey("\\Names\\" + accented, false, "", cmPersistent));
  fresh->CloseKey();
  // Opens, deletes and quick reads of a too-wide key answer as if it were missing, and leave the
  // cursor on \Names.
  EXPECT_FALSE(fresh->OpenKey("\\Names\\" + wider, false, "", cmPersistent));
  EXPECT_FALSE(fresh->OpenKey("\\Names\\" + wider + "\\Below", true, "", cmPersistent));
  EXPECT_FALSE(fresh->DeleteKey("\\Names\\" + wider));
  EXPECT_EQ(fresh->QuickRegistryGet("\\Names\\" + wider), "");
  EXPECT_EQ(fresh->CurrentKeyName(), "\\Names");
  EXPECT_EQ(result_code_, 0);
  EXPECT_THAT(log_, IsEmpty());
  // Rows: \Names, its two values and the accented key.
  EXPECT_EQ(Rows().size(), 4u);
}

// A second run creates the value this run is creating: its row is there,
// uncommitted, when this run's creation looks for it, and the creation
// meets it at the INSERT.
TEST_F(RegistryTest, TheLastOfTwoConcurrentCreatorsStoresItsText) {
  // Before the procedures run: a compiled procedure keeps the triggers its
  // INSERT had then.
  db::testing::InsertSignal inserting(Inspector(), "SISTEMAREGISTRO",
                                      db::testing::InsertSignal::AttachmentId(*connection_));
  // Creating the key here, after the signal is in place, makes the procedures compile with its
  // trigger.
  ASSERT_TRUE(registry_->OpenKey("\\Race", true, "", cmPersistent));
  const int32_t key = registry_->CurrentCachedKey()->Id();
  auto other = Attach();
  // Clears the signal row the key's own creation left, so the next wait sees only the value's
  // insert.
  Run("DELETE FROM TEST_INSERT_SIGNAL");  // the key's creation left a mark
  struct Case {
    const char* name;
    bool commit;  // the other run commits; otherwise it rolls back
  };
  // Both outcomes of the other run's transaction must end with this run's text stored.
  for (const Case c : {Case{"committed", true}, Case{"rolled back", false}}) {
    SCOPED_TRACE(c.name);
    // The other attachment creates the same value in a transaction of its own and leaves its row
    // uncommitted.
    other->StartTransaction();
    db::Query first(*other);
    first.SetSql(kAddValue);
    first.SetInteger("PPARENT", key);
    first.SetString("PKEY", c.name);
    first.SetString("PVALUE", "theirs");
    first.Open();
    first.Close();

    std::exception_ptr failure;
    // The registry's write runs on its own thread because it waits on the other transaction's
    // uncommitted row.
    std::thread mine([&] {
      try {
        registry_->WriteString(c.name, "mine");
      } catch (...) {
        failure = std::current_exception();
      }
    });
    try {
      // The other run ends its transaction only after the wait returns, so the registry's creation
      // has met the uncommitted row by then.
      inserting.Wait();
    } catch (...) {
      other->Rollback();  // frees the writer before the failure passes on
      mine.join();
      throw;
    }
    if (c.commit) {
      other->Commit();
    } else {
      other->Rollback();
    }
    mine.join();
    // The write must not have thrown in either case.
    ASSERT_FALSE(failure);
    // Clears the signal for the next case.
    Run("DELETE FROM TEST_INSERT_SIGNAL");

    // The table, the registry's cache and a fresh read all hold this run's text.
    EXPECT_EQ(FindRow(key, c.name, 1)->valor, "mine");
    EXPECT_EQ(CachedValue("\\Race\\" + std::string(c.name))->Value(), "mine");
    auto fresh = NewRegistry(*connection_);
    ASSERT_TRUE(fresh->OpenKey("\\Race", false, "", cmPersistent));
    EXPECT_EQ(fresh->ReadString(c.name), "mine");
  }
  // No failure was recorded by the hooks along the way.
  EXPECT_EQ(result_code_, 0);
}

// Keys created on the way carry an empty text: one that exists keeps its
// description.
TEST_F(RegistryTest, CreatingAnExistingKeyKeepsItsDescription) {
  // Calls the key procedure directly on the inspector, first with a description and then again
  // with an empty text.
  db::Query create(Inspector());
  create.SetSql(kAddKey);
  create.SetInteger("PPARENT", 0);
  create.SetString("PKEY", "Kept");
  create.SetString("PVALUE", "description");
  create.Open();
  const int64_t id = create.FieldByName("ID").AsInteger();
  create.Close();
  create.SetString("PVALUE", "");
  create.Open();
  // The second call answers the same ID rather than adding a row.
  EXPECT_EQ(create.FieldByName("ID").AsInteger(), id);
  create.Close();
  EXPECT_EQ(FindRow(0, "Kept", 0)->valor, "description");
}

TEST_F(RegistryTest, TwoCacheNamesForAKeyOpenedWithATrailingBackslash) {
  // Opened without the trailing backslash, so the value is written under "\User\Settings\Color".
  ASSERT_TRUE(registry_->OpenKey("\\User\\Settings", true, "", cmPersistent));
  registry_->WriteString("Color", "red");
  registry_->CloseKey();
  auto fresh = NewRegistry(*connection_);
  // The fresh registry opens the same key with a trailing backslash.
  ASSERT_TRUE(fresh->OpenKey("\\User\\Settings\\", false, "", cmPersistent));
  EXPECT_EQ(fresh->ReadString("Color"), "red");
  std::vector<std::string> names;
  fresh->GetValueNames(names);
  EXPECT_THAT(names, ElementsAre("Color"));
  std::vector<std::string> cached;
  for (int i = 0; i < fresh->ValueCache().Count(); ++i) {
    cached.push_back(fresh->ValueCache().Items(i)->Name());
  }
  // The read caches the value under the path as opened, with a doubled backslash; the listing adds
  // it again under the key's cache name.
  EXPECT_THAT(cached, ElementsAre("\\User\\Settings\\\\Color", "\\User\\Settings\\Color"));

  // A write through one name leaves the other's text as it was.
  fresh->WriteString("Color", "blue");
  // The write changed the first entry only; the listing's entry keeps the old text.
  EXPECT_EQ(fresh->ValueCache().Items(1)->Value(), "red");
}

TEST_F(RegistryTest, ValueNamesAreLoadedOnceAndRefreshCachedTexts) {
  ASSERT_TRUE(registry_->OpenKey("\\V", true, "", cmPersistent));
  registry_->WriteString("a", "1");
  // A second registry on the same connection changes a and adds b, which registry_ has not seen.
  auto other = NewRegistry(*connection_);
  ASSERT_TRUE(other->OpenKey("\\V", false, "", cmPersistent));
  other->WriteString("a", "2");
  other->WriteString("b", "3");

  std::vector<std::string> names;
  Mark();
  registry_->GetValueNames(names);
  registry_->GetValueNames(names);
  // Two calls send one listing between them.
  EXPECT_THAT(sent_, ElementsAre(kListing));
  EXPECT_THAT(names, UnorderedElementsAre("a", "b"));
  // The listing replaced the stale cached "1" with the stored "2".
  EXPECT_EQ(registry_->ReadString("a"), "2");  // refreshed by the listing
  registry_->WriteString("c", "4");
  registry_->GetValueNames(names);
  // A value created after the listing is not added to it, and the listing is not sent again.
  EXPECT_THAT(names, UnorderedElementsAre("a", "b"));  // not reloaded
}

TEST_F(RegistryTest, AutoIncrementCountsFromTheStoredNumber) {
  ASSERT_TRUE(registry_->OpenKey("\\Counters", true, "", cmCacheable));
  Mark();
  // An absent value answers 1 and is created holding "1": a lookup for the read, then the write's
  // lookup and creation.
  EXPECT_EQ(registry_->ReadAutoIncrement("n", 10), 1);
  EXPECT_THAT(sent_, ElementsAre(kLookup, kLookup, kAddValue));  // read, then write's lookup
  EXPECT_EQ(FindRow(registry_->CurrentCachedKey()->Id(), "n", 1)->valor, "1");
  Mark();
  EXPECT_EQ(registry_->ReadAutoIncrement("n", 10), 2);
  // The next call is served from the cache and costs one UPDATE.
  EXPECT_EQ(Sent(), 1);
  EXPECT_THAT(sent_[0], StartsWith("UPDATE SistemaRegistro SET Valor='2' WHERE"));
  EXPECT_EQ(registry_->CacheMode(), cmCacheable);

  registry_->WriteString("abc", "abc");
  // A non-numeric text starts again at 1 and is overwritten with "1".
  EXPECT_EQ(registry_->ReadAutoIncrement("abc", 1), 1);
  EXPECT_EQ(registry_->ReadString("abc"), "1");
  registry_->WriteInteger("top", 2147483647);
  // The largest 32-bit value wraps to the smallest.
  EXPECT_EQ(registry_->ReadAutoIncrement("top", 1), -2147483647 - 1);
}

TEST_F(RegistryTest, AFailedValueCreationIsLoggedAndRecorded) {
  RefuseRowsNamedRefused();
  ASSERT_TRUE(registry_->OpenKey("\\K", true, "", cmPersistent));
  // The failure inside the procedure surfaces as the registry's own write message, not as the
  // database error.
  EXPECT_THAT([&] { registry_->WriteString("Refused", "x"); },
              ThrowsMessage<std::runtime_error>(StrEq("Could not write registry key [Refused]")));
  EXPECT_EQ(result_code_, 1);
  // One log line per failed creation, carrying the database's message after an "Error: " prefix.
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_THAT(log_[0], StartsWith("Error: "));
  EXPECT_THAT(log_[0], HasSubstr("refused by the test trigger"));
  EXPECT_FALSE(connection_->InTransaction());

  // Each further failure, including the quick set that throws nothing, logs another line: three in
  // all.
  EXPECT_THROW(registry_->WriteFloat("Refused", 1), std::runtime_error);
  registry_->QuickRegistrySet("\\K\\Refused", "quiet");  // silent, but recorded
  EXPECT_EQ(log_.size(), 3u);

  registry_->WriteString("Accepted", "y");
  // A later creation under the same key works despite the earlier failures.
  EXPECT_EQ(FindRow(registry_->CurrentCachedKey()->Id(), "Accepted", 1)->valor, "y");
  EXPECT_EQ(result_code_, 1);  // nothing resets it
}

TEST_F(RegistryTest, EachRegistryReportsToTheHooksItWasGiven) {
  RefuseRowsNamedRefused();
  std::vector<std::string> other_log;
  int other_failures = 0;
  TPelRegistryHooks hooks;
  hooks.log = [&](const std::string& line) { other_log.push_back(line); };
  hooks.record_failure = [&] { ++other_failures; };
  TPelRegistry other(*connection_, platform::RegionalFormatsFor("es_ES"), std::move(hooks));
  // Built without hooks: its failure throws but reports nowhere visible to the test.
  TPelRegistry silent(*connection_, platform::RegionalFormatsFor("es_ES"));

  ASSERT_TRUE(other.OpenKey("\\K", true, "", cmPersistent));
  EXPECT_THROW(other.WriteString("Refused", "x"), std::runtime_error);
  ASSERT_TRUE(silent.OpenKey("\\K", true, "", cmPersistent));
  EXPECT_THROW(silent.WriteString("Refused", "x"), std::runtime_error);

  // Only the registry built with these hooks reported, once, for its own failure.
  EXPECT_EQ(other_failures, 1);
  ASSERT_EQ(other_log.size(), 1u);
  EXPECT_THAT(other_log[0], HasSubstr("refused by the test trigger"));
  EXPECT_EQ(result_code_, 0);  // the fixture's registry saw nothing
  EXPECT_THAT(log_, IsEmpty());
}

TEST_F(RegistryTest, AFailedUpdateLeavesTheCachedTextAlone) {
  ASSERT_TRUE(registry_->OpenKey("\\U", true, "", cmPersistent));
  registry_->WriteString("v", "old");
  registry_->SetKeyDescription("old");
  // Every UPDATE on the table fails from here, while lookups still work.
  Run("CREATE EXCEPTION E_FROZEN 'frozen'");
  Run("CREATE TRIGGER TEST_FREEZE FOR SISTEMAREGISTRO BEFORE UPDATE AS BEGIN "
      "EXCEPTION E_FROZEN; END");

  // A failing UPDATE passes the database error through unchanged, and no transaction stays open.
  EXPECT_THROW(registry_->WriteString("v", "new"), db::Error);
  EXPECT_THROW(registry_->SetKeyDescription("new"), db::Error);
  EXPECT_FALSE(connection_->InTransaction());
  // The cached text and the description keep their old values after the failed updates.
  EXPECT_EQ(registry_->ReadString("v"), "old");
  EXPECT_EQ(registry_->KeyDescription(), "old");

  Run("DROP TRIGGER TEST_FREEZE");
  Mark();
  registry_->WriteString("v", "new");  // the same write again is not skipped
  // The cache did not take the failed text, so writing "new" again is not skipped as unchanged.
  EXPECT_EQ(SentStarting("UPDATE"), 1);
  EXPECT_EQ(FindRow(registry_->CurrentCachedKey()->Id(), "v", 1)->valor, "new");
}

// --- QuickRegistry ------------------------------------------------------------

TEST_F(RegistryTest, QuickReadCreatesKeysButNotTheValue) {
  Mark();
  // The last step is taken as the value name: both keys are created, then one lookup finds no
  // value.
  EXPECT_EQ(registry_->QuickRegistryGet("\\User\\Settings\\X"), "");
  EXPECT_THAT(sent_, ElementsAre(kLookup, kAddKey, kLookup, kAddKey, kLookup));
  EXPECT_TRUE(FindRow(0, "User", 0));
  // Only the two keys were added; the read created no value row.
  EXPECT_EQ(Rows().size(), 2u);
  Mark();
  EXPECT_EQ(registry_->QuickRegistryGet("\\User\\Settings\\X"), "");
  // The keys are now cached; the value miss is not, so one lookup is sent again.
  EXPECT_EQ(Sent(), 1);

  registry_->QuickRegistrySet("\\User\\Settings\\X", "it's set");
  EXPECT_EQ(registry_->QuickRegistryGet("\\User\\Settings\\X"), "it's set");
  auto fresh = NewRegistry(*connection_);
  // A fresh registry reads the value the set stored.
  EXPECT_EQ(fresh->QuickRegistryGet("\\User\\Settings\\X"), "it's set");

  Mark();
  // A path without a backslash, or naming a value with no key, is skipped without sending anything
  // and without throwing.
  for (const char* path : {"NoBackslash", "\\OnlyAName"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(registry_->QuickRegistryGet(path), "");
    registry_->QuickRegistrySet(path, "v");
  }
  EXPECT_EQ(Sent(), 0);
}

TEST_F(RegistryTest, QuickAccessLeavesTheCursorWhereItWas) {
  // Opened as non-cacheable with a trailing backslash.
  ASSERT_TRUE(registry_->OpenKey("\\Mine\\", true, "", cmNonCacheable));
  const TPelRegistryCachedKey* mine = registry_->CurrentCachedKey();
  registry_->QuickRegistrySet("\\Other\\Name", "v");
  EXPECT_EQ(registry_->QuickRegistryGet("\\Other\\Name"), "v");
  // The quick calls put back the current key and the queue depth.
  EXPECT_EQ(registry_->CurrentCachedKey(), mine);
  EXPECT_EQ(registry_->KeyQueueSize(), 1);
  // After quick access the key name comes back without the trailing backslash, and the cache mode
  // is persistent, not the mode of the open.
  EXPECT_EQ(registry_->CurrentKeyName(), "\\Mine");  // the cache name now
  EXPECT_EQ(registry_->CacheMode(), cmPersistent);
}

TEST_F(RegistryTest, DatabaseErrorsPassThroughExceptInQuickAccess) {
  ASSERT_TRUE(registry_->OpenKey("\\Lost", true, "", cmPersistent));
  registry_->WriteString("cached", "c");
  // The connection drops, and the server it would attach to again refuses.
  connection_->Disconnect();
  // Port 1 on the loopback address refuses, so any attempt to attach again fails.
  connection_->params().host = "127.0.0.1";
  connection_->params().port = 1;

  // Cached values still read while offline; anything that needs the database throws its error.
  EXPECT_EQ(registry_->ReadString("cached"), "c");  // from the cache
  EXPECT_THROW(registry_->ReadString("other"), db::Error);
  EXPECT_THROW(registry_->ReadAutoIncrement("counter", 1), db::Error);
  EXPECT_THROW(registry_->WriteString("cached", "d"), db::Error);
  // The failed write did not change the cached text.
  EXPECT_EQ(registry_->ReadString("cached"), "c");
  EXPECT_THROW(registry_->DeleteKey("\\Gone"), db::Error);
  // OpenKey and quick access swallow the error: a false answer, an empty read, a set that does
  // nothing.
  EXPECT_FALSE(registry_->OpenKey("\\Gone", true, "", cmPersistent));
  EXPECT_EQ(registry_->QuickRegistryGet("\\Gone\\X"), "");
  registry_->QuickRegistrySet("\\Gone\\X", "v");
  std::vector<std::string> names;
  EXPECT_THROW(registry_->GetKeyNames(names), db::Error);
  EXPECT_THROW(registry_->GetValueNames(names), db::Error);
  EXPECT_EQ(registry_->CurrentKeyName(), "\\Lost");
  // None of these failures reached the hooks.
  EXPECT_EQ(result_code_, 0);
  EXPECT_THAT(log_, IsEmpty());

  // Back on line, the failed listings are not taken for empty ones.
  connection_->params() = db::testing::EmbeddedParams(path_);
  registry_->GetValueNames(names);
  EXPECT_THAT(names, ElementsAre("cached"));
}

TEST_F(RegistryTest, ADroppedTableFailsEveryLookup) {
  // The procedures that use the table are dropped first, since the database refuses to drop a
  // table other objects depend on.
  Run("DROP PROCEDURE SP_REG_PRELOADKEY");
  Run("DROP PROCEDURE SP_REG_ADDVALUE");
  Run("DROP PROCEDURE SP_REG_ADDKEY");
  Run("DROP PROCEDURE SP_REG_ADDROW");
  Run("DROP TABLE SISTEMAREGISTRO");

  // Every lookup fails: OpenKey answers false, DeleteKey throws, quick access stays silent, and
  // the cursor and queue stay empty.
  EXPECT_FALSE(registry_->OpenKey("\\A", true, "", cmPersistent));
  EXPECT_THROW(registry_->DeleteKey("\\A"), db::Error);
  EXPECT_EQ(registry_->QuickRegistryGet("\\A\\B"), "");
  registry_->QuickRegistrySet("\\A\\B", "v");
  EXPECT_EQ(registry_->CurrentCachedKey(), nullptr);
  EXPECT_EQ(registry_->KeyQueueSize(), 0);
}

// --- Folder functions ---------------------------------------------------------

TEST(DataPathTest, FoldersEndInTheApplicationTitle) {
  // The running binary's title is its file name without directories.
  const std::string title = ApplicationTitle();
  EXPECT_EQ(title,
            ApplicationTitleFor(PELPRINT_BINARY_DIR "/src/registry/registry_pel_registry_test"));
  EXPECT_EQ(title, "registry_pel_registry_test");
  // A name with an extension loses it and is recased to a leading capital and lower case after; a
  // name without one is kept as it is, and dots in directory names do not count.
  EXPECT_EQ(ApplicationTitleFor("/opt/x/PELPRINT.exe"), "Pelprint");
  EXPECT_EQ(ApplicationTitleFor("/usr/bin/pelprint"), "pelprint");
  EXPECT_EQ(ApplicationTitleFor("/opt/v1.2/Pel.Print.EXE"), "Pel.print");

  // The variable is saved here and restored below, so later tests in this process see the original
  // environment.
  const char* old_xdg = std::getenv("XDG_DATA_HOME");
  const std::string saved = old_xdg ? old_xdg : "";
  // An absolute data home is used as given, followed by a fixed vendor folder and the title,
  // ending in a slash.
  setenv("XDG_DATA_HOME", "/data/home/", 1);
  EXPECT_EQ(GetUserDataPath(), "/data/home/Tervadyne/" + title + "/");
  // A relative value is ignored, and the path falls back to HOME's .local/share folder.
  setenv("XDG_DATA_HOME", "relative", 1);  // ignored
  // Makes sure HOME is set, so the expected path below can be built from it.
  setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/root", 1);
  EXPECT_EQ(GetUserDataPath(),
            std::string(std::getenv("HOME")) + "/.local/share/Tervadyne/" + title + "/");
  if (old_xdg)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  // The common path is fixed under /var/lib and does not read the environment variables set above.
  EXPECT_EQ(GetCommonDataPath(), "/var/lib/Tervadyne/" + title + "/");
}

}  // namespace
