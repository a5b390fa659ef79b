/*
 * Runs Query and its Connection against one embedded database that the suite creates once,
 * checking field conversions, named-parameter rules, procedures, master/detail re-runs, explicit
 * and scoped transactions, read snapshots, statement tracing, lock timeouts and failed commits.
 * Each test starts with the fixture's connection already connected and builds its own queries on
 * it; Run and Count wrap the common execute-only and count-one-table patterns in throwaway
 * queries. Nothing here deletes what a test writes, so every test that creates tables or keys uses
 * names of its own.
 */
#include "db/query.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "db/connection.h"
#include "db/error.h"
#include "db/testing/fresh_database.h"
#include "db/testing/insert_signal.h"

namespace db {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Property;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

class QueryTest : public ::testing::Test {
 protected:
  // path_ is set once per suite, so every test in it opens the same database file; it is
  // heap-allocated and freed in TearDownTestSuite.
  static void SetUpTestSuite() { path_ = new std::string(testing::CreateFreshDatabase("query")); }
  static void TearDownTestSuite() { delete path_; }

  void SetUp() override {
    // The parameters must be in place before Connect, which is why they are assigned on every
    // SetUp rather than at construction.
    connection_.params() = testing::EmbeddedParams(*path_);
    connection_.Connect();
  }

  // Runs a statement without rows on the test's connection.
  void Run(const std::string& sql) {
    // A fresh Query per call, so Run never disturbs the test's own queries or their parameter
    // values.
    Query q(connection_);
    q.SetSql(sql);
    q.Execute();
  }

  int64_t Count(const std::string& table) {
    // Count's query has no snapshot, so it sees what the connection's current transaction, or a
    // transaction of its own, sees.
    Query q(connection_);
    q.SetSql("SELECT COUNT(*) AS N FROM " + table);
    q.Open();
    // Open already stands on the single COUNT row, so no Next is needed before reading N.
    return q.FieldByName("N").AsInteger();
  }

  static std::string* path_;
  Connection connection_;
};

// The static member starts null; SetUpTestSuite fills it before any test body runs.
std::string* QueryTest::path_ = nullptr;

TEST_F(QueryTest, AccentedTextTravelsBothWaysThroughVarcharAndTextBlob) {
  const std::string text = "ñ á º € ¿ ¡ Año";
  Query write(connection_);
  write.SetSql("INSERT INTO SISTEMACONFIG (CLAVE, VALOR) VALUES (:clave, :valor)");
  write.SetString("clave", "accents");
  write.SetString("valor", text);
  write.Execute();
  // SetSql keeps "clave" and "valor" because the new text declares the same names, so the second
  // Execute writes the same pair without setting anything again.
  write.SetSql("INSERT INTO SISTEMACONFIGB (CLAVE, VALOR) VALUES (:clave, :valor)");
  write.Execute();

  Query read(connection_);
  // RAW casts to OCTETS so the stored bytes come back unconverted, and SAME_AS_LITERAL compares
  // the stored parameter with the same text written into the statement, so both paths must reach
  // the server in the same encoding.
  read.SetSql(
      "SELECT C.VALOR AS V, B.VALOR AS BV, CAST(C.VALOR AS VARCHAR(40) CHARACTER SET OCTETS) AS "
      "RAW, "
      "CAST(B.VALOR AS VARCHAR(40)) AS BV_TEXT, C.VALOR = 'ñ á º € ¿ ¡ Año' AS SAME_AS_LITERAL "
      "FROM SISTEMACONFIG C JOIN SISTEMACONFIGB B ON B.CLAVE = C.CLAVE WHERE C.CLAVE = :clave");
  read.SetString("clave", "accents");
  read.Open();
  ASSERT_FALSE(read.Eof());
  EXPECT_EQ(read.FieldByName("V").AsString(), text);
  EXPECT_EQ(read.FieldByName("BV").AsString(), text);
  EXPECT_EQ(read.FieldByName("BV_TEXT").AsString(), text);
  // Stored as WIN1252: one byte per character, ñ = F1, € = 80.
  EXPECT_EQ(read.FieldByName("RAW").AsBytes(), "\xF1 \xE1 \xBA \x80 \xBF \xA1 A\xF1o");
  // A boolean column arrives as bool inside Value; std::get would throw if it came as any other
  // alternative.
  EXPECT_TRUE(std::get<bool>(read.FieldByName("SAME_AS_LITERAL").value()));
}

TEST_F(QueryTest, NumericKeepsItsExactScale) {
  Query q(connection_);
  q.SetSql(
      "SELECT CAST(12.5 AS NUMERIC(15,2)) AS A, CAST(-0.05 AS NUMERIC(15,2)) AS B, "
      "CAST(123456789012.3456 AS DECIMAL(18,4)) AS C, CAST(7 AS NUMERIC(9,3)) AS D, "
      "CAST(0.1 AS DOUBLE PRECISION) AS E, 42 AS F FROM RDB$DATABASE");
  q.Open();
  // Decimal{1250, -2} is the unscaled value with its scale: 1250 × 10^-2 = 12.50, and the scale of
  // 2 from NUMERIC(15,2) is kept even though the literal had one digit.
  EXPECT_EQ(q.FieldByName("A").value(), Value(Decimal{1250, -2}));
  EXPECT_EQ(q.FieldByName("A").AsString(), "12.50");
  EXPECT_EQ(q.FieldByName("B").AsString(), "-0.05");
  EXPECT_EQ(q.FieldByName("C").AsString(), "123456789012.3456");
  // AsInteger drops the fraction: 123456789012.3456 gives 123456789012.
  EXPECT_EQ(q.FieldByName("C").AsInteger(), 123456789012);
  EXPECT_EQ(q.FieldByName("D").AsString(), "7.000");
  // A DOUBLE PRECISION 0.1 prints as "0.1", not as the long binary expansion.
  EXPECT_EQ(q.FieldByName("E").AsString(), "0.1");
  // A plain integer literal arrives as int64_t, not as a Decimal with scale 0.
  EXPECT_EQ(q.FieldByName("F").value(), Value(int64_t{42}));
  EXPECT_DOUBLE_EQ(std::get<Decimal>(q.FieldByName("A").value()).ToDouble(), 12.5);
}

TEST_F(QueryTest, FieldsConvertToIntegerWhereThatIsExact) {
  Query q(connection_);
  q.SetSql(
      "SELECT ' 12 ' AS TEXTO, '' AS VACIO, 'abc' AS LETRAS, CAST(-7.99 AS NUMERIC(9,2)) AS NUM, "
      "TRUE AS SI, DATE '2024-01-01' AS FECHA FROM RDB$DATABASE");
  q.Open();
  // The spaces around ' 12 ' are accepted when the text is read as an integer.
  EXPECT_EQ(q.FieldByName("TEXTO").AsInteger(), 12);
  EXPECT_EQ(q.FieldByName("VACIO").AsInteger(), 0);
  // Truncation goes toward zero: -7.99 gives -7, not -8.
  EXPECT_EQ(q.FieldByName("NUM").AsInteger(), -7);  // truncated
  EXPECT_EQ(q.FieldByName("SI").AsInteger(), 1);
  // A boolean prints as "True" in AsString but counts as 1 in AsInteger.
  EXPECT_EQ(q.FieldByName("SI").AsString(), "True");
  // Text that is no integer throws, and the message names the column so the failing field can be
  // found.
  EXPECT_THAT([&] { q.FieldByName("LETRAS").AsInteger(); },
              ThrowsMessage<Error>(HasSubstr("LETRAS")));
  EXPECT_THAT([&] { q.FieldByName("FECHA").AsInteger(); },
              ThrowsMessage<Error>(HasSubstr("FECHA")));
}

TEST_F(QueryTest, DatesAndTimesArriveAsTheirParts) {
  Query q(connection_);
  q.SetSql(
      "SELECT DATE '2024-02-29' AS D, TIME '23:59:58.1234' AS T, "
      "TIMESTAMP '1999-12-31 08:07:06' AS TS FROM RDB$DATABASE");
  q.Open();
  EXPECT_EQ(q.FieldByName("D").value(), Value(Date{2024, 2, 29}));
  // The fractional seconds keep the literal's four digits: .1234 becomes 1234.
  EXPECT_EQ(q.FieldByName("T").value(), Value(Time{23, 59, 58, 1234}));
  EXPECT_EQ(q.FieldByName("D").AsString(), "2024-02-29");
  EXPECT_EQ(q.FieldByName("TS").AsString(), "1999-12-31 08:07:06");
}

TEST_F(QueryTest, NullsAndUnsetParameters) {
  Query q(connection_);
  // :a occurs twice and is never set, so both occurrences go to the server as NULL.
  q.SetSql(
      "SELECT CAST(:a AS VARCHAR(10)) AS A, CAST(:b AS INTEGER) AS B, "
      "CAST(NULL AS BLOB SUB_TYPE TEXT) AS C, CAST(:a AS VARCHAR(10)) IS NULL AS A_NULL "
      "FROM RDB$DATABASE");
  q.SetString("b", "5");
  // SetString before SetNull shows that the later call wins.
  q.SetNull("b");  // an explicit null replaces an earlier value; "a" is never set
  q.Open();
  for (const char* name : {"A", "B", "C"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(q.FieldByName(name).IsNull());
    EXPECT_EQ(q.FieldByName(name).AsString(), "");
    EXPECT_EQ(q.FieldByName(name).AsInteger(), 0);
  }
  // A_NULL proves the server really got NULL for :a; AsString alone could not tell NULL from an
  // empty string, since both give "".
  EXPECT_TRUE(std::get<bool>(q.FieldByName("A_NULL").value()));
}

TEST_F(QueryTest, SettingAnUndeclaredParameterNamesIt) {
  Query q(connection_);
  q.SetSql("SELECT * FROM SISTEMACONFIG WHERE Clave = :clave");
  EXPECT_THAT([&] { q.SetString("valor", "x"); },
              ThrowsMessage<Error>(StrEq("parameter \"valor\" is not declared by the statement")));
  EXPECT_NO_THROW(q.SetString("CLAVE", "x"));  // names ignore letter case
  // The query was never opened here; the error still names the field that was asked for.
  EXPECT_THAT([&] { q.FieldByName("nope"); }, ThrowsMessage<Error>(HasSubstr("nope")));
}

TEST_F(QueryTest, FieldsByNameIgnoreCaseAndColumnsKeepTheirOrder) {
  Query q(connection_);
  q.SetSql("SELECT 1 AS Uno, 'dos' AS dos, 3 AS TRES FROM RDB$DATABASE");
  q.Open();
  // Unquoted aliases are stored upper-case by the server, which is why "Uno" and "dos" come back
  // as UNO and DOS; the order is the SELECT list's.
  EXPECT_THAT(q.ColumnNames(), ElementsAre("UNO", "DOS", "TRES"));
  EXPECT_EQ(q.FieldByName("uno").AsInteger(), 1);
  EXPECT_EQ(q.FieldByName("Dos").AsString(), "dos");
  EXPECT_FALSE(q.FindField("cuatro").has_value());
}

TEST_F(QueryTest, SelectableAndExecutableProcedures) {
  Query add(connection_);
  add.SetSql("SELECT ID FROM SP_REG_ADDKEY(:PPARENT,:PKEY,:PVALUE)");
  // "ppARENT" matches the declared :PPARENT because parameter names ignore letter case.
  add.SetInteger("ppARENT", 0);
  add.SetString("PKEY", "Procedures");
  add.SetString("PVALUE", "descripción");
  add.Open();
  const int64_t id = add.FieldByName("ID").AsInteger();
  EXPECT_GT(id, 0);
  // Close ends the cursor and commits its own transaction, so the second Open starts a fresh run
  // that must find the row the first one created.
  add.Close();
  // Creating the same key again returns the existing row.
  add.Open();
  EXPECT_EQ(add.FieldByName("ID").AsInteger(), id);
  add.Close();

  Query setting(connection_);
  setting.SetSql("EXECUTE PROCEDURE SYS_SETTING_ADDVALUE (:PKEY,:PVALUE)");
  setting.SetString("pkey", "us Color");
  setting.SetString("pvalue", "azul");
  // A procedure without outputs returns no rows, so it goes through Execute; Open would throw.
  setting.Execute();
  Query read(connection_);
  read.SetSql("SELECT * FROM SISTEMACONFIG WHERE Clave = :clave");
  read.SetString("clave", "us Color");
  read.Open();
  EXPECT_EQ(read.FieldByName("valor").AsString(), "azul");

  Run("CREATE PROCEDURE TEST_SUMA (A INTEGER, B INTEGER) RETURNS (S INTEGER, T VARCHAR(10)) "
      "AS BEGIN S = A + B; T = 'año'; END");
  Query sum(connection_);
  sum.SetSql("EXECUTE PROCEDURE TEST_SUMA(:a, :b)");
  sum.SetInteger("a", 40);
  sum.SetInteger("b", 2);
  // EXECUTE PROCEDURE with outputs is opened like a SELECT and yields exactly one row, which Next
  // then passes.
  sum.Open();
  ASSERT_FALSE(sum.Eof());
  EXPECT_EQ(sum.FieldByName("S").AsInteger(), 42);
  EXPECT_EQ(sum.FieldByName("T").AsString(), "año");
  sum.Next();
  EXPECT_TRUE(sum.Eof());
}

TEST_F(QueryTest, PreloadReturnsTheWholeSubtreeWithPaths) {
  // add returns the new row's ID; SP_REG_ADDKEY and SP_REG_ADDVALUE rows differ in KEYTYPE, 0 and
  // 1 in the expected rows below.
  auto add = [&](const char* procedure, int64_t parent, const char* name) {
    Query q(connection_);
    q.SetSql(std::string("SELECT ID FROM ") + procedure + "(:p, :k, :v)");
    q.SetInteger("p", parent);
    q.SetString("k", name);
    q.SetString("v", std::string("text of ") + name);
    q.Open();
    return q.FieldByName("ID").AsInteger();
  };
  const int64_t root = add("SP_REG_ADDKEY", 0, "Preload");
  const int64_t a = add("SP_REG_ADDKEY", root, "A");
  add("SP_REG_ADDVALUE", a, "SQL");
  const int64_t b = add("SP_REG_ADDKEY", a, "B");
  add("SP_REG_ADDVALUE", b, "Deep");

  Query q(connection_);
  // The root ID and the path go into the text as literals; the C++ "\\" leaves one backslash in
  // the SQL.
  q.SetSql("SELECT * FROM SP_REG_PRELOADKEY(" + std::to_string(root) +
           ",'\\Preload') ORDER BY PARENT, PATH");
  std::vector<std::string> rows;
  for (q.Open(); !q.Eof(); q.Next()) {
    rows.push_back(q.FieldByName("PARENT").AsString() + "|" + q.FieldByName("KEYTYPE").AsString() +
                   "|" + q.FieldByName("PATH").AsString() + "|" +
                   q.FieldByName("KEYNAME").AsString() + "|" +
                   q.FieldByName("KEYVALUE").AsString());
  }
  // Sorted by PARENT and then PATH, so under \Preload\A the key B comes before the value SQL.
  EXPECT_THAT(rows, ElementsAre("\\Preload|0|\\Preload\\A|A|text of A",
                                "\\Preload\\A|0|\\Preload\\A\\B|B|text of B",
                                "\\Preload\\A|1|\\Preload\\A\\SQL|SQL|text of SQL",
                                "\\Preload\\A\\B|1|\\Preload\\A\\B\\Deep|Deep|text of Deep"));
}

TEST_F(QueryTest, FailedWritesLeaveNothingBehind) {
  Run("CREATE TABLE ROLLBACK_T (ID INTEGER NOT NULL PRIMARY KEY)");
  // Explicit transaction: the good insert goes away with the failed one.
  connection_.StartTransaction();
  Run("INSERT INTO ROLLBACK_T VALUES (1)");
  // The second insert of 1 breaks the primary key and throws inside the explicit transaction.
  EXPECT_THROW(Run("INSERT INTO ROLLBACK_T VALUES (1)"), Error);
  connection_.Rollback();
  EXPECT_EQ(Count("ROLLBACK_T"), 0);
  // Scoped transaction without Commit rolls back; with Commit it stays.
  {
    Transaction t(connection_);
    Run("INSERT INTO ROLLBACK_T VALUES (2)");
  }
  // Leaving the scope without Commit rolls the Transaction back and ends it.
  EXPECT_FALSE(connection_.InTransaction());
  EXPECT_EQ(Count("ROLLBACK_T"), 0);
  {
    Transaction t(connection_);
    Run("INSERT INTO ROLLBACK_T VALUES (3)");
    t.Commit();
  }
  EXPECT_EQ(Count("ROLLBACK_T"), 1);
  // Without an explicit transaction a failed statement changes nothing.
  EXPECT_THROW(Run("UPDATE ROLLBACK_T SET ID = 1 / (ID - 3)"), Error);
  EXPECT_EQ(Count("ROLLBACK_T"), 1);
  // With no explicit transaction, Commit throws; a second StartTransaction while one is open
  // throws as well.
  EXPECT_THROW(connection_.Commit(), Error);
  connection_.StartTransaction();
  EXPECT_THROW(connection_.StartTransaction(), Error);
  connection_.Rollback();
}

TEST_F(QueryTest, RowsStayReadableAfterTheirTransactionEnds) {
  Run("CREATE TABLE MANY_T (ID INTEGER)");
  Run("INSERT INTO MANY_T SELECT R.RDB$RELATION_ID FROM RDB$RELATIONS R");
  const int64_t total = Count("MANY_T");
  ASSERT_GT(total, 10);
  connection_.StartTransaction();
  Query q(connection_);
  q.SetSql("SELECT ID FROM MANY_T");
  q.Open();
  // The second row is read before the explicit transaction ends, then Commit proves it stays
  // readable and fetching goes on.
  q.Next();
  const int64_t second = q.FieldByName("ID").AsInteger();
  connection_.Commit();
  EXPECT_EQ(q.FieldByName("ID").AsInteger(), second);
  // seen starts at 2 because Open and one Next have already covered two rows.
  int64_t seen = 2;
  for (q.Next(); !q.Eof(); q.Next()) ++seen;
  EXPECT_EQ(seen, total);
}

TEST_F(QueryTest, DetailReRunsWhenTheMasterMoves) {
  Run("CREATE TABLE MD_MASTER (ID INTEGER, NOMBRE VARCHAR(10))");
  Run("CREATE TABLE MD_DETAIL (MASTER_ID INTEGER, LINEA INTEGER, EXTRA INTEGER)");
  Run("INSERT INTO MD_MASTER VALUES (1, 'uno')");
  Run("INSERT INTO MD_MASTER VALUES (2, 'dos')");
  Run("INSERT INTO MD_MASTER VALUES (3, 'tres')");
  Run("INSERT INTO MD_DETAIL VALUES (1, 10, 0)");
  Run("INSERT INTO MD_DETAIL VALUES (1, 11, 0)");
  Run("INSERT INTO MD_DETAIL VALUES (3, 30, 0)");
  Run("INSERT INTO MD_DETAIL VALUES (3, 31, 7)");

  Query master(connection_);
  master.SetSql("SELECT ID, NOMBRE FROM MD_MASTER ORDER BY ID");
  Query detail(connection_);
  // "id" comes from the master's row; "extra" has no master column and keeps
  // its own value.
  detail.SetSql(
      "SELECT LINEA FROM MD_DETAIL WHERE MASTER_ID = :ID AND EXTRA >= :extra ORDER BY LINEA");
  // "extra" has no master column, so the value set here stays through every re-run.
  detail.SetInteger("extra", 0);
  // Linking happens before either query is opened; the detail then follows every master move.
  detail.SetMaster(&master);
  const int64_t statements_before = connection_.trace().count;
  master.Open();
  // The detail is opened once by hand; from here on each master.Next re-runs it, so the inner loop
  // always sees the current master row's lines.
  detail.Open();
  std::vector<std::string> seen;
  for (; !master.Eof(); master.Next()) {
    std::string lines = master.FieldByName("NOMBRE").AsString() + ":";
    for (; !detail.Eof(); detail.Next()) lines += " " + detail.FieldByName("LINEA").AsString();
    seen.push_back(lines);
  }
  EXPECT_THAT(seen, ElementsAre("uno: 10 11", "dos:", "tres: 30 31"));
  // One master statement, then the detail once per master row.
  EXPECT_EQ(connection_.trace().count - statements_before, 4);

  detail.SetInteger("extra", 5);
  // With extra = 5 the re-run for ID 1 finds no line, so Eof holds; two Next calls reach ID 3,
  // where only LINEA 31 has EXTRA 7.
  master.Open();  // re-opening the master re-runs an active detail
  EXPECT_TRUE(detail.Eof());
  master.Next();
  master.Next();
  ASSERT_FALSE(detail.Eof());
  EXPECT_EQ(detail.FieldByName("LINEA").AsInteger(), 31);
  master.Close();
  // Closing the master closes an active detail too.
  EXPECT_FALSE(detail.Active());
}

TEST_F(QueryTest, QueriesInASnapshotReadTheDatabaseAsItStoodWhenItBegan) {
  Run("CREATE TABLE SNAP_T (ID INTEGER)");
  Run("INSERT INTO SNAP_T VALUES (1)");
  Connection other(testing::EmbeddedParams(*path_));
  other.Connect();
  auto insert_from_other = [&](int id) {
    Query q(other);
    q.SetSql("INSERT INTO SNAP_T VALUES (" + std::to_string(id) + ")");
    q.Execute();
  };
  Query count(connection_);
  count.SetSql("SELECT COUNT(*) AS N FROM SNAP_T");
  {
    ReadSnapshot snapshot(connection_);
    count.SetSnapshot(&snapshot);
    count.Open();
    EXPECT_EQ(count.FieldByName("N").AsInteger(), 1);
    // The other connection's insert is committed on its own transaction, yet the snapshot still
    // reads 1.
    insert_from_other(2);  // committed by the other connection
    count.Open();
    EXPECT_EQ(count.FieldByName("N").AsInteger(), 1);
    // A second query joins the same snapshot; statements outside it see the row.
    Query again(connection_);
    again.SetSql("SELECT COUNT(*) AS N FROM SNAP_T");
    again.SetSnapshot(&snapshot);
    again.Open();
    EXPECT_EQ(again.FieldByName("N").AsInteger(), 1);
    // Count runs outside the snapshot and sees both rows.
    EXPECT_EQ(Count("SNAP_T"), 2);
    // Nothing can be written through it.
    Query write(connection_);
    write.SetSql("INSERT INTO SNAP_T VALUES (3)");
    write.SetSnapshot(&snapshot);
    // The snapshot is read-only, so a write through it throws, and the failure leaves the snapshot
    // alive.
    EXPECT_THROW(write.Execute(), Error);
    EXPECT_TRUE(snapshot.Active());
  }
  // The snapshot is gone: the query runs in transactions of its own again.
  count.Open();
  EXPECT_EQ(count.FieldByName("N").AsInteger(), 2);
  EXPECT_EQ(Count("SNAP_T"), 2);
}

TEST_F(QueryTest, AnOpenCursorKeepsItsRowsWhenItsSnapshotEnds) {
  Run("CREATE TABLE SNAP_MANY (ID INTEGER)");
  Run("INSERT INTO SNAP_MANY SELECT R.RDB$RELATION_ID FROM RDB$RELATIONS R");
  const int64_t total = Count("SNAP_MANY");
  Query q(connection_);
  q.SetSql("SELECT ID FROM SNAP_MANY");
  auto snapshot = std::make_unique<ReadSnapshot>(connection_);
  q.SetSnapshot(snapshot.get());
  q.Open();
  // Destroying the snapshot while the cursor is open does not lose the remaining rows.
  snapshot.reset();
  // seen starts at 1 because Open already stands on the first row.
  int64_t seen = 1;
  for (q.Next(); !q.Eof(); q.Next()) ++seen;
  EXPECT_EQ(seen, total);
  // A disconnection ends a snapshot that is still alive.
  ReadSnapshot second(connection_);
  q.SetSnapshot(&second);
  // Disconnect ends a snapshot still in use; the next Open reconnects without it.
  connection_.Disconnect();
  EXPECT_FALSE(second.Active());
  q.Open();  // reconnects, in a transaction of its own
  EXPECT_FALSE(q.Eof());
}

TEST_F(QueryTest, LongTextsAndBinaryDataRoundTrip) {
  std::string text;
  while (text.size() < 100 * 1024) text += "Línea ñandú 0123456789 € ";
  Query write(connection_);
  write.SetSql("INSERT INTO SISTEMACONFIGB (CLAVE, VALOR) VALUES (:clave, :valor)");
  write.SetString("clave", "long");
  write.SetString("valor", text);
  write.Execute();
  Query value(connection_);
  value.SetSql("SELECT ID FROM SP_REG_ADDVALUE(:PPARENT,:PKEY,:PVALUE)");
  value.SetInteger("PPARENT", 0);
  value.SetString("PKEY", "long value");
  value.SetString("PVALUE", text);
  value.Open();
  const int64_t id = value.FieldByName("ID").AsInteger();

  std::string bytes;
  // 7 shares no factor with 256, so i * 7 % 256 runs through every byte value, zero included;
  // 70000 bytes also pass 32,765.
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>(i * 7 % 256);
  Query design(connection_);
  design.SetSql("INSERT INTO SISTEMACFGDOCUMENTOS (TIPODOC, NOMBRE, DISENYO) VALUES (8, :n, :d)");
  design.SetString("n", "binario");
  design.SetBytes("d", bytes);
  design.Execute();

  Query read(connection_);
  read.SetSql(
      "SELECT B.VALOR, CAST(R.VALOR AS BLOB SUB_TYPE TEXT) AS REG, D.DISENYO "
      "FROM SISTEMACONFIGB B, SISTEMAREGISTRO R, SISTEMACFGDOCUMENTOS D "
      "WHERE B.CLAVE = 'long' AND R.IDENTIFICADOR = :id AND D.NOMBRE = 'binario'");
  read.SetInteger("id", id);
  read.Open();
  ASSERT_FALSE(read.Eof());
  // EXPECT_TRUE with == keeps gtest from printing both 100 KiB texts when they differ.
  EXPECT_TRUE(read.FieldByName("VALOR").AsString() == text);
  EXPECT_TRUE(read.FieldByName("REG").AsString() == text);
  EXPECT_EQ(read.FieldByName("DISENYO").value(), Value(Bytes{bytes}));
}

TEST_F(QueryTest, ErrorsCarryTheServerMessageAndTheStatement) {
  Query q(connection_);
  const std::string sql = "SELECT * FROM NO_SUCH_TABLE WHERE A = :a";
  q.SetSql(sql);
  try {
    q.Open();
    FAIL() << "no error";
  } catch (const Error& e) {
    // The server's text and the table name appear in one line: the message carries no line breaks.
    EXPECT_THAT(e.what(), AllOf(HasSubstr("Table unknown"), HasSubstr("NO_SUCH_TABLE"),
                                Not(HasSubstr("\n"))));
    EXPECT_EQ(e.statement(), sql);
    EXPECT_NE(e.code(), 0);
  }
  q.SetSql("INSERT INTO SISTEMAEMPRESAS (EMPRESA) VALUES (1)");
  // A statement without rows cannot be opened; the message points to Execute's case.
  EXPECT_THAT([&] { q.Open(); }, ThrowsMessage<Error>(HasSubstr("returns no rows")));
}

TEST_F(QueryTest, TraceSeesEveryStatementSent) {
  std::vector<std::string> sent;
  connection_.trace().on_statement = [&](const std::string& sql) { sent.push_back(sql); };
  const long before = connection_.trace().count;
  Query q(connection_);
  q.SetSql("SELECT 1 AS X FROM RDB$DATABASE");
  q.Open();
  // Opening again sends the statement again, so the trace counts it twice.
  q.Open();
  q.SetSql("EXECUTE PROCEDURE SYS_SETTING_ADDVALUE ('k', '')");
  q.Execute();
  // A statement the server refuses at preparation was sent all the same.
  q.SetSql("SELECT NOTHING FROM NO_SUCH_TABLE");
  // Preparation fails, yet the statement was sent and is traced as the fourth.
  EXPECT_THROW(q.Open(), Error);
  EXPECT_EQ(connection_.trace().count - before, 4);
  EXPECT_THAT(sent,
              ElementsAre("SELECT 1 AS X FROM RDB$DATABASE", "SELECT 1 AS X FROM RDB$DATABASE",
                          "EXECUTE PROCEDURE SYS_SETTING_ADDVALUE ('k', '')",
                          "SELECT NOTHING FROM NO_SUCH_TABLE"));
  // The callback holds `sent` by reference, so it is cleared before `sent` goes out of scope.
  connection_.trace().on_statement = nullptr;
}

TEST_F(QueryTest, AWriteThatMeetsALockGivesUpAfterTheTimeout) {
  Run("CREATE TABLE LOCK_T (ID INTEGER NOT NULL PRIMARY KEY, V INTEGER)");
  Run("INSERT INTO LOCK_T VALUES (1, 0)");
  Connection other(testing::EmbeddedParams(*path_));
  // The lock timeout is set before Connect, so this connection gives up on a held row after about
  // one second.
  other.params().lock_timeout_seconds = 1;
  other.Connect();
  connection_.StartTransaction();
  // The explicit transaction on connection_ keeps the row locked until the Commit at the end.
  Run("UPDATE LOCK_T SET V = 1 WHERE ID = 1");
  Query blocked(other);
  blocked.SetSql("UPDATE LOCK_T SET V = 2 WHERE ID = 1");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THAT([&] { blocked.Execute(); }, ThrowsMessage<Error>(HasSubstr("lock")));
  // Ten seconds is a wide bound; what matters is that Execute does not wait indefinitely.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  connection_.Commit();
}

TEST_F(QueryTest, ConcurrentCreatorsOfOneKeyShareItsRow) {
  Connection other(testing::EmbeddedParams(*path_));
  other.Connect();
  testing::InsertSignal inserting(connection_, "SISTEMAREGISTRO",
                                  testing::InsertSignal::AttachmentId(other));
  const std::string sql = "SELECT ID FROM SP_REG_ADDKEY(:PPARENT,:PKEY,:PVALUE)";
  // The explicit transaction keeps the first creator's row uncommitted while the second looks for
  // it.
  connection_.StartTransaction();
  Query first(connection_);
  first.SetSql(sql);
  first.SetInteger("PPARENT", 0);
  first.SetString("PKEY", "Race");
  first.Open();
  const int64_t id = first.FieldByName("ID").AsInteger();
  // The second creator waits for the first transaction, then finds its row.
  int64_t second_id = -1;
  // The second creator runs on its own connection and thread; no Query is shared between the
  // threads.
  std::thread second([&] {
    Query q(other);
    q.SetSql(sql);
    q.SetInteger("PPARENT", 0);
    q.SetString("PKEY", "Race");
    q.Open();
    second_id = q.FieldByName("ID").AsInteger();
  });
  // The second has looked for the row and not seen it before the first
  // commits.
  inserting.Wait();
  connection_.Commit();
  second.join();
  // Both creators return one ID, and only one row exists for the key afterwards.
  EXPECT_EQ(second_id, id);
  Query count(connection_);
  count.SetSql("SELECT COUNT(*) AS N FROM SISTEMAREGISTRO WHERE PADRE = 0 AND CLAVE = 'Race'");
  count.Open();
  EXPECT_EQ(count.FieldByName("N").AsInteger(), 1);
}

TEST_F(QueryTest, CloseReportsAFailedCommitOfItsOwnTransaction) {
  Run("CREATE EXCEPTION E_NO_COMMIT 'commit refused by the test'");
  Run("CREATE TRIGGER TEST_NO_COMMIT ON TRANSACTION COMMIT AS BEGIN "
      "IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'REFUSE') = '1') THEN EXCEPTION E_NO_COMMIT; END");
  // Many rows: the statement's transaction is still open when Close comes.
  const std::string refusing =
      "SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'REFUSE', '1') AS X FROM RDB$FIELDS";
  Query q(connection_);
  q.SetSql(refusing);
  q.Open();
  ASSERT_FALSE(q.Eof());
  // Close throws the trigger's message, yet the query ends up closed.
  EXPECT_THAT([&] { q.Close(); }, ThrowsMessage<Error>(HasSubstr("commit refused by the test")));
  EXPECT_FALSE(q.Active());
  q.Close();  // closed already: nothing to commit

  // Replacing the statement or running another closes the same way.
  q.Open();
  // SetSql throws the same way, but the new statement is in place, as the next Open shows.
  EXPECT_THAT([&] { q.SetSql("SELECT 1 AS X FROM RDB$DATABASE"); },
              ThrowsMessage<Error>(HasSubstr("commit refused by the test")));
  q.Open();
  EXPECT_EQ(q.FieldByName("X").AsInteger(), 1);
  q.Close();
  {
    // The destructor ends the same refused transaction without throwing.
    Query dropped(connection_);  // a destructor keeps quiet
    dropped.SetSql(refusing);
    dropped.Open();
  }
  Run("DROP TRIGGER TEST_NO_COMMIT");
  Run("DROP EXCEPTION E_NO_COMMIT");
}

TEST_F(QueryTest, AFailedCommitReleasesItsTransactionAndTheConnectionGoesOn) {
  Run("CREATE TABLE REFUSED_T (ID INTEGER)");
  Run("INSERT INTO REFUSED_T SELECT R.RDB$RELATION_ID FROM RDB$RELATIONS R");
  const int64_t total = Count("REFUSED_T");
  Run("CREATE EXCEPTION E_COMMIT_REFUSED 'commit refused'");
  Run("CREATE TRIGGER TEST_REFUSE_COMMIT ON TRANSACTION COMMIT AS BEGIN "
      "IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'REFUSE') = '1') THEN EXCEPTION "
      "E_COMMIT_REFUSED; END");
  // Transactions of this attachment, counting the one the count runs in: a
  // transaction left behind by a failed commit would add one.
  auto open_transactions = [&] {
    Query q(connection_);
    q.SetSql(
        "SELECT COUNT(*) AS N FROM MON$TRANSACTIONS "
        "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    q.Open();
    return q.FieldByName("N").AsInteger();
  };
  // 1 is the transaction the count itself runs in; a leaked one would make it 2.
  ASSERT_EQ(open_transactions(), 1);
  // The refusal is asked for inside the transaction, by a query whose cursor
  // is still open when the transaction ends: its rows are read first.
  auto refuse = [&](Query& q) {
    q.SetSql("SELECT ID, RDB$SET_CONTEXT('USER_TRANSACTION', 'REFUSE', '1') AS X FROM REFUSED_T");
    q.Open();
    ASSERT_FALSE(q.Eof());
  };
  auto rows_left = [](Query& q) {
    int64_t seen = 1;
    for (q.Next(); !q.Eof(); q.Next()) ++seen;
    return seen;
  };

  // The explicit transaction: rolled back, and a new one can start.
  connection_.StartTransaction();
  Run("INSERT INTO REFUSED_T VALUES (-1)");
  Query in_transaction(connection_);
  refuse(in_transaction);
  EXPECT_THAT([&] { connection_.Commit(); },
              ThrowsMessage<Error>(
                  HasSubstr("E_COMMIT_REFUSED commit refused At trigger 'TEST_REFUSE_COMMIT'")));
  EXPECT_FALSE(connection_.InTransaction());
  // total + 1 counts the -1 row inserted in the refused transaction: the cursor's rows stay
  // readable after the rollback.
  EXPECT_EQ(rows_left(in_transaction), total + 1);
  // The refused commit rolled back, so -1 is not stored.
  EXPECT_EQ(Count("REFUSED_T"), total);
  EXPECT_EQ(open_transactions(), 1);
  {
    Transaction t(connection_);
    Run("INSERT INTO REFUSED_T VALUES (-2)");
    t.Commit();
  }
  EXPECT_EQ(Count("REFUSED_T"), total + 1);

  // A read snapshot ends quietly all the same.
  Query in_snapshot(connection_);
  {
    ReadSnapshot snapshot(connection_);
    in_snapshot.SetSnapshot(&snapshot);
    refuse(in_snapshot);
  }
  // The snapshot's end met the same refusal without any exception, and its cursor still reads
  // every row.
  EXPECT_EQ(rows_left(in_snapshot), total + 1);
  EXPECT_EQ(open_transactions(), 1);
  EXPECT_EQ(Count("REFUSED_T"), total + 1);

  Run("DROP TRIGGER TEST_REFUSE_COMMIT");
  Run("DROP EXCEPTION E_COMMIT_REFUSED");
}

TEST_F(QueryTest, ConnectionStatesAndProtocols) {
  for (const char* protocol : {"firebird", "firebird-1.5", "firebird-3.0"}) {
    SCOPED_TRACE(protocol);
    Connection c(testing::EmbeddedParams(*path_));
    c.params().protocol = protocol;
    c.Connect();
    EXPECT_TRUE(c.Connected());
    c.Disconnect();
    // A second Disconnect does nothing and does not throw.
    c.Disconnect();  // harmless
    EXPECT_FALSE(c.Connected());
  }
  Connection odd(testing::EmbeddedParams(*path_));
  odd.params().protocol = "postgresql";
  // An unknown protocol is refused, and the message quotes its name.
  EXPECT_THAT([&] { odd.Connect(); }, ThrowsMessage<Error>(HasSubstr("\"postgresql\"")));
  Connection missing(testing::EmbeddedParams(*path_ + ".missing"));
  EXPECT_THROW(missing.Connect(), Error);

  // A query survives a reconnection of its connection.
  Query q(connection_);
  q.SetSql("SELECT 1 AS X FROM RDB$DATABASE");
  q.Open();
  connection_.Disconnect();
  // Disconnecting closes the query, yet it stays usable: Open connects again.
  EXPECT_FALSE(q.Active());
  q.Open();  // opening connects again
  EXPECT_EQ(q.FieldByName("X").AsInteger(), 1);
}

}  // namespace
}  // namespace db
