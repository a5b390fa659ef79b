// User and company settings on a fresh embedded database: the two tables,
// the registry fallback, the cache (proved with the statement counters of
// both connections) and the write transactions.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/connection.h"
#include "db/error.h"
#include "db/query.h"
#include "db/testing/fresh_database.h"
#include "platform/regional.h"
#include "registry/pel_registry.h"
#include "settings/pel_settings.h"

namespace {

// Builds a string of `times` copies of `piece`, reserving the full size first; zero copies give an
// empty string. It makes values whose character count differs from their byte count, such as 16383
// copies of the two-byte ñ, which come to 32766 bytes.
std::string Repeat(const std::string& piece, size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// Each test gets its own database copy and two connections. observer_ prepares and inspects rows
// without touching any counter. master_ serves the registry and is also handed to the store as its
// master connection. The store opens a connection of its own, so statements on the store's trace
// and on master_'s trace can be told apart.
class SettingsDatabaseTest : public testing::Test {
 protected:
  // The schema runs once; each test works on a copy of that database file.
  static void SetUpTestSuite() { template_path_ = db::testing::CreateFreshDatabase("settings-template"); }

  void SetUp() override {
    path_ = template_path_;
    // Swaps the last four characters of the template path for -<test name>.fdb. A template x.fdb
    // gives x-SetThenGetReadsNothing.fdb for that test, so no two tests share a file.
    path_.replace(path_.size() - 4, 4,
                  std::string("-") + testing::UnitTest::GetInstance()->current_test_info()->name() + ".fdb");
    // Overwriting lets a file of the same name left from an earlier run be replaced instead of
    // making the copy throw.
    std::filesystem::copy_file(template_path_, path_, std::filesystem::copy_options::overwrite_existing);
    observer_ = std::make_unique<db::Connection>(db::testing::EmbeddedParams(path_));
    observer_->Connect();
    master_ = std::make_unique<db::Connection>(db::testing::EmbeddedParams(path_));
    master_->Connect();
    // The registry works on master_, so every statement it sends shows up in RegistryStatements
    // and never in the store's count.
    registry_ = std::make_unique<TPelRegistry>(*master_, platform::RegionalFormatsFor("es_ES"));
  }

  // Tears down in reverse order of dependence. The store holds master_ as its master connection
  // and a reader that calls registry_, and the registry uses master_, so each goes before what it
  // relies on; the database copy is removed last.
  void TearDown() override {
    store_.reset();
    registry_.reset();
    master_.reset();
    observer_.reset();
    std::filesystem::remove(path_);
  }

  // Runs a statement on a connection of its own, outside the counters.
  void Execute(const std::string& sql) {
    // Uses observer_ so that setup statements add nothing to the store's or master_'s counters
    // measured by the tests.
    db::Query query(*observer_);
    query.SetSql(sql);
    query.Execute();
  }

  void AddCompanies(const std::vector<int>& companies) {
    for (int company : companies) {
      // Every company gets the same placeholder name; only the number matters to the store.
      Execute("INSERT INTO SISTEMAEMPRESAS (EMPRESA, NOMBRE) VALUES (" + std::to_string(company) + ", 'x')");
    }
  }

  // The value in a table under the exact key; nullopt without a row.
  std::optional<std::string> Row(const std::string& table, const std::string& key) {
    // Reads through observer_, bypassing the store's cache, so it shows what was really written.
    // The key comparison is exact, letter case included.
    db::Query query(*observer_);
    query.SetSql("SELECT valor FROM " + table + " WHERE Clave = :clave");
    query.SetString("clave", key);
    query.Open();
    if (query.Eof()) return std::nullopt;
    return query.FieldByName("valor").AsString();
  }

  settings::Environment MakeEnvironment() {
    settings::Environment environment;
    environment.master_connection = master_.get();
    // Counts every registry read before forwarding it, so tests can tell when the store fell back
    // to the registry.
    environment.quick_registry_get = [this](const std::string& path) {
      ++registry_reads_;
      return registry_->QuickRegistryGet(path);
    };
    // These folders do not exist, so no INI file beside the executable can be read. Settings come
    // only from the built-in defaults, the database or the registry.
    environment.executable_path = "/nonexistent/pelprint/bin/pelprint";
    environment.user_data_path = "/nonexistent/user/";
    environment.common_data_path = "/nonexistent/common/";
    return environment;
  }

  TPelSettings& CreateStore() {
    // Destroys any earlier store first, so each call gives a store with an empty cache. A
    // reference returned by an earlier call must not be used after this.
    store_.reset();
    store_ = std::make_unique<TPelSettings>(MakeEnvironment());
    return *store_;
  }

  // Statements sent on the store's connection and on DM1's (the registry's).
  long StoreStatements() { return store_->Connection().trace().count; }
  // The store's counter starts from zero with each new store, while master_'s keeps growing
  // through setup and registry work, so tests compare master_'s count as a difference.
  long RegistryStatements() { return master_->trace().count; }

  // Shared by every test of the suite and set once by SetUpTestSuite.
  static inline std::string template_path_;
  std::string path_;
  std::unique_ptr<db::Connection> observer_;
  std::unique_ptr<db::Connection> master_;
  std::unique_ptr<TPelRegistry> registry_;
  std::unique_ptr<TPelSettings> store_;
  // CreateStore does not reset this, so a test that builds several stores resets it itself.
  int registry_reads_ = 0;
};

TEST_F(SettingsDatabaseTest, CreationReadsTheCompanyListWithOneStatement) {
  AddCompanies({30, 1, 1234567});
  const long registry_before = RegistryStatements();
  TPelSettings& store = CreateStore();
  // The companies were inserted out of order and come back in numeric order: 1, 30, 1234567, not
  // the text order 1, 1234567, 30.
  EXPECT_EQ(store.Databases(), (std::vector<std::string>{"1", "30", "1234567"}));
  EXPECT_EQ(StoreStatements(), 1);
  EXPECT_EQ(RegistryStatements(), registry_before);
  // The store reads the list over its own connection, which is distinct from master_ yet already
  // connected when construction ends.
  EXPECT_NE(&store.Connection(), master_.get());
  EXPECT_TRUE(store.Connection().Connected());
}

TEST_F(SettingsDatabaseTest, IsDatabaseLooksForTheTextInsideTheEntries) {
  AddCompanies({12345678, 7});
  TPelSettings& store = CreateStore();
  struct Case {
    const char* text;
    bool expected;
  };
  // IsDatabase finds the text anywhere inside a company number. 2345678 and 5 lie inside 12345678.
  // 123456789 is longer than any entry, 9 appears in none, a trailing blank breaks the match, and
  // the empty text matches nothing.
  const Case cases[] = {{"2345678", true}, {"12345678", true}, {"7", true},        {"5", true},
                        {"123456789", false}, {"", false},      {"9", false}, {"1234567 ", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(store.IsDatabase(c.text), c.expected);
  }
}

TEST_F(SettingsDatabaseTest, ReadsCountStatementsAndCacheNonEmptyValues) {
  Execute("INSERT INTO SISTEMACONFIG (CLAVE, VALOR) VALUES ('us Color', 'rojo')");
  Execute("INSERT INTO SISTEMACONFIGB (CLAVE, VALOR) VALUES ('us Color', 'del blob')");
  Execute("INSERT INTO SISTEMACONFIGB (CLAVE, VALOR) VALUES ('us Fondo', 'azul')");
  TPelSettings& store = CreateStore();
  struct Step {
    const char* name;
    const char* value;
    long store_statements;
  };
  // The first read of us Color costs one statement because SISTEMACONFIG already holds it, so
  // SISTEMACONFIGB is never asked. us Fondo misses SISTEMACONFIG and costs two. Every repeat, in
  // any letter case, comes from the cache.
  const Step steps[] = {
      {"us Color", "rojo", 1},  // SISTEMACONFIG wins over SISTEMACONFIGB
      {"us Color", "rojo", 0},
      {"US COLOR", "rojo", 0},  // the cache ignores letter case
      {"us Fondo", "azul", 2},
      {"us fondo", "azul", 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const long store_before = StoreStatements();
    const long registry_before = RegistryStatements();
    EXPECT_EQ(store.GetProperty(s.name), s.value);
    EXPECT_EQ(StoreStatements() - store_before, s.store_statements);
    EXPECT_EQ(RegistryStatements(), registry_before);
  }
  // Non-empty database values never reach the registry.
  EXPECT_EQ(registry_reads_, 0);
}

TEST_F(SettingsDatabaseTest, UnsetValueRepeatsQueriesRegistryAndWriteBackOnEveryRead) {
  TPelSettings& store = CreateStore();
  // The registry's read creates \User and \User\Settings the first time
  // (5 statements), then finds them in its cache and only looks for the value.
  const long registry_statements[] = {5, 1};
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    const long store_before = StoreStatements();
    const long registry_before = RegistryStatements();
    // An unset name reads as empty only after the store has tried both tables and the registry.
    EXPECT_EQ(store.GetProperty("us Nada"), "");
    // Two SELECTs and the write-back (this schema's procedure removes the row
    // for an empty value, so the second read asks both tables again).
    EXPECT_EQ(StoreStatements() - store_before, 3);
    EXPECT_EQ(RegistryStatements() - registry_before, registry_statements[round - 1]);
    // The count grows by one each round, so an empty result is not cached either.
    EXPECT_EQ(registry_reads_, round);
  }
  // Nothing is left behind: the write-back of an empty value removes the row instead of storing
  // it.
  EXPECT_EQ(Row("SISTEMACONFIG", "us Nada"), std::nullopt);
}

TEST_F(SettingsDatabaseTest, EmptyOrNullShortRowFallsThroughToTheRegistry) {
  const char* const inserts[] = {
      "INSERT INTO SISTEMACONFIG (CLAVE, VALOR) VALUES ('us Marco', '')",
      "INSERT INTO SISTEMACONFIG (CLAVE, VALOR) VALUES ('us Marco', NULL)",
  };
  // An empty string and NULL both count as no value. The search stops at that SISTEMACONFIG row
  // and never reaches the non-empty SISTEMACONFIGB row. The store then reads the registry and
  // writes the registry value back over the short row.
  for (const char* insert : inserts) {
    SCOPED_TRACE(insert);
    Execute("DELETE FROM SISTEMACONFIG");
    Execute("DELETE FROM SISTEMACONFIGB");
    Execute(insert);
    Execute("INSERT INTO SISTEMACONFIGB (CLAVE, VALOR) VALUES ('us Marco', 'del blob')");
    // The name us Marco maps to the registry path \User\Settings\Marco. This runs on master_
    // before the store exists, so it stays outside the store's counters.
    registry_->QuickRegistrySet("\\User\\Settings\\Marco", "del registro");
    TPelSettings& store = CreateStore();
    const long before = StoreStatements();
    EXPECT_EQ(store.GetProperty("us Marco"), "del registro");
    EXPECT_EQ(StoreStatements() - before, 2);  // SISTEMACONFIG, then the write-back
    EXPECT_EQ(Row("SISTEMACONFIG", "us Marco"), "del registro");
    EXPECT_EQ(registry_reads_, 1);
    // CreateStore leaves this counter alone, so each round resets it.
    registry_reads_ = 0;
  }
}

TEST_F(SettingsDatabaseTest, RegistryFallbackIsWrittenBackUnderTheWholeName) {
  AddCompanies({1234567});
  // Names whose prefix is us, in any letter case, map under \User\Settings. A prefix that is a
  // listed company maps under \System\Databases\<company>\Settings.
  registry_->QuickRegistrySet("\\User\\Settings\\Impresora", "HP");
  registry_->QuickRegistrySet("\\System\\Databases\\1234567\\Settings\\tarifaventa", "3");
  TPelSettings& store = CreateStore();
  struct Case {
    const char* name;
    const char* value;
  };
  const Case cases[] = {
      {"US Impresora", "HP"},
      {"1234567 tarifaventa", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(store.GetProperty(c.name), c.value);
    // The registry value is written back to SISTEMACONFIG under the name exactly as asked, prefix
    // included, such as US Impresora.
    EXPECT_EQ(Row("SISTEMACONFIG", c.name), c.value);
    const long before = StoreStatements() + RegistryStatements();
    // The repeat read sends nothing on either connection because the value is now cached.
    EXPECT_EQ(store.GetProperty(c.name), c.value);
    EXPECT_EQ(StoreStatements() + RegistryStatements(), before);
  }
  // An ordinary company number gives a plain name, which stays in memory.
  EXPECT_EQ(store.GetProperty("1 tarifaventa"), "");
  store.SetProperty("1 tarifaventa", "9");
  EXPECT_EQ(store.GetProperty("1 tarifaventa"), "9");
  EXPECT_EQ(Row("SISTEMACONFIG", "1 tarifaventa"), std::nullopt);
}

TEST_F(SettingsDatabaseTest, EmptyKeyPartReadsTheSettingsKeyItself) {
  TPelSettings& store = CreateStore();
  // With nothing after the prefix, the store still makes exactly one registry read and returns
  // empty.
  EXPECT_EQ(store.GetProperty("us "), "");
  EXPECT_EQ(registry_reads_, 1);
}

TEST_F(SettingsDatabaseTest, SetThenGetReadsNothing) {
  TPelSettings& store = CreateStore();
  const long store_before = StoreStatements();
  store.SetProperty("US Tema", "oscuro");
  // A short write costs one statement and caches the value under a case-insensitive name, so the
  // following read sends nothing.
  EXPECT_EQ(StoreStatements() - store_before, 1);
  const long after_write = StoreStatements() + RegistryStatements();
  EXPECT_EQ(store.GetProperty("us tema"), "oscuro");
  EXPECT_EQ(StoreStatements() + RegistryStatements(), after_write);

  // The table key is exact: another spelling is another row.
  EXPECT_EQ(Row("SISTEMACONFIG", "US Tema"), "oscuro");
  EXPECT_EQ(Row("SISTEMACONFIG", "us tema"), std::nullopt);
  // A fresh store has no cache, so only the exact stored spelling finds the row; us tema falls
  // through and reads empty.
  TPelSettings& cold = CreateStore();
  EXPECT_EQ(cold.GetProperty("us tema"), "");
  EXPECT_EQ(cold.GetProperty("US Tema"), "oscuro");
}

TEST_F(SettingsDatabaseTest, LongValuesGoToTheBlobTable) {
  struct Case {
    const char* label;
    std::string value;
    bool long_table;
  };
  // The limit counts characters, not bytes. 16383 characters stay in SISTEMACONFIG and 16384 go to
  // SISTEMACONFIGB, for ASCII and two-byte letters alike. So 16384 ñ (32768 bytes) is long while
  // 16383 ñ (32766 bytes) is short.
  const Case cases[] = {
      {"16383 ASCII", std::string(16383, 'a'), false},
      {"16384 ASCII", std::string(16384, 'b'), true},
      {"16383 enye", Repeat("ñ", 16383), false},  // 32,766 UTF-8 bytes, still short
      {"16384 enye", Repeat("ñ", 16384), true},
      {"100000 ASCII", std::string(100000, 'c'), true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string name = "us Largo " + std::to_string(++n);
    // Separate stores for the write and the read make the read come from the database, not the
    // cache. A distinct name per case keeps rows from earlier cases out of the way.
    CreateStore().SetProperty(name, c.value);
    EXPECT_EQ(Row("SISTEMACONFIG", name).has_value(), !c.long_table);
    EXPECT_EQ(Row("SISTEMACONFIGB", name).has_value(), c.long_table);
    EXPECT_EQ(CreateStore().GetProperty(name), c.value);
  }
}

TEST_F(SettingsDatabaseTest, LongValueReplacesShortRowAndUpdatesItsOwnRow) {
  const std::string first(20000, 'x');
  const std::string second(30000, 'y');
  // The long value removes the short row and lands in SISTEMACONFIGB; a second long value then
  // replaces the value held in that blob row.
  CreateStore().SetProperty("us Plantilla", "corta");
  CreateStore().SetProperty("us Plantilla", first);
  EXPECT_EQ(Row("SISTEMACONFIG", "us Plantilla"), std::nullopt);
  EXPECT_EQ(CreateStore().GetProperty("us Plantilla"), first);
  CreateStore().SetProperty("us Plantilla", second);
  EXPECT_EQ(Row("SISTEMACONFIGB", "us Plantilla"), second);
  EXPECT_EQ(CreateStore().GetProperty("us Plantilla"), second);
}

TEST_F(SettingsDatabaseTest, WritesCommitWhateverTheAutoCommitFlag) {
  // The store's connection takes auto_commit from the master, as the next check shows, so writes
  // must commit on their own.
  master_->params().auto_commit = false;
  TPelSettings& store = CreateStore();
  EXPECT_FALSE(store.Connection().params().auto_commit);
  store.SetProperty("us Corto", "1");
  store.SetProperty("us Largo", std::string(16384, 'z'));
  // No transaction is left open after either the short or the long write. observer_ sees both
  // rows, so both were committed.
  EXPECT_FALSE(store.Connection().InTransaction());
  EXPECT_EQ(Row("SISTEMACONFIG", "us Corto"), "1");
  EXPECT_EQ(Row("SISTEMACONFIGB", "us Largo"), std::string(16384, 'z'));
}

TEST_F(SettingsDatabaseTest, FailedWriteRollsBackAndRaises) {
  // Two triggers raise the same exception. One fires on inserting or updating us Rechazado in
  // SISTEMACONFIG, the other on deleting the short row of us Anterior.
  Execute("CREATE EXCEPTION E_AJUSTE_RECHAZADO 'ajuste rechazado'");
  Execute(
      "CREATE TRIGGER T_RECHAZA_CORTO FOR SISTEMACONFIG BEFORE INSERT OR UPDATE AS BEGIN "
      "IF (NEW.CLAVE = 'us Rechazado') THEN EXCEPTION E_AJUSTE_RECHAZADO; END");
  Execute(
      "CREATE TRIGGER T_RECHAZA_BORRADO FOR SISTEMACONFIG BEFORE DELETE AS BEGIN "
      "IF (OLD.CLAVE = 'us Anterior') THEN EXCEPTION E_AJUSTE_RECHAZADO; END");
  Execute("INSERT INTO SISTEMACONFIG (CLAVE, VALOR) VALUES ('us Anterior', 'corto')");
  TPelSettings& store = CreateStore();

  // The failed write throws db::Error and rolls back, leaving no transaction open.
  EXPECT_THROW(store.SetProperty("us Rechazado", "x"), db::Error);
  EXPECT_FALSE(store.Connection().InTransaction());
  // Nothing was cached: the read goes to the database again.
  const long before = StoreStatements();
  // Reading the failed name sends statements again, so the value that failed was not cached.
  EXPECT_EQ(store.GetProperty("us Rechazado"), "");
  EXPECT_GT(StoreStatements(), before);

  // The long write fails when it removes the short row, after the blob row
  // was inserted: both go back.
  EXPECT_THROW(store.SetProperty("us Anterior", std::string(16384, 'l')), db::Error);
  EXPECT_FALSE(store.Connection().InTransaction());
  // SISTEMACONFIG still holds the short value and no blob row exists, so the blob insert made
  // before the failing delete was undone too.
  EXPECT_EQ(Row("SISTEMACONFIG", "us Anterior"), "corto");
  EXPECT_EQ(Row("SISTEMACONFIGB", "us Anterior"), std::nullopt);

  // After two failures the connection still writes normally.
  store.SetProperty("us Aceptado", "si");
  EXPECT_EQ(Row("SISTEMACONFIG", "us Aceptado"), "si");
}

TEST_F(SettingsDatabaseTest, ReadErrorsReachTheCaller) {
  Execute("DROP TABLE SISTEMACONFIGB");
  TPelSettings& store = CreateStore();
  // The name is not in SISTEMACONFIG, so the read reaches the dropped table, and the error is
  // thrown rather than read as empty.
  EXPECT_THROW(store.GetProperty("us Perdido"), db::Error);
}

TEST_F(SettingsDatabaseTest, CompanyListFailureStopsCreation) {
  Execute("DROP TABLE SISTEMAEMPRESAS");
  // Construction reads SISTEMAEMPRESAS, so a missing table makes the constructor throw.
  EXPECT_THROW(CreateStore(), db::Error);

  // A master whose database file does not exist makes construction throw as well.
  db::Connection unreachable(db::testing::EmbeddedParams(path_ + ".missing"));
  settings::Environment environment = MakeEnvironment();
  environment.master_connection = &unreachable;
  EXPECT_THROW(TPelSettings store(environment), db::Error);
}

TEST_F(SettingsDatabaseTest, ConnectionAssignmentFollowsTheMaster) {
  TPelSettings& store = CreateStore();
  db::Connection other(db::testing::EmbeddedParams(path_));
  other.params().user = "OTRO";
  // Assigning an unconnected connection gives the store a connection with that one's parameters,
  // left unconnected. Assigning the connected master connects it again on the master's database.
  store.SetConnection(other);
  EXPECT_FALSE(store.Connection().Connected());
  EXPECT_EQ(store.Connection().params().user, "OTRO");
  store.SetConnection(*master_);
  EXPECT_TRUE(store.Connection().Connected());
  EXPECT_EQ(store.Connection().params().database, master_->params().database);
}

}  // namespace
