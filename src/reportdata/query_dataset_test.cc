/*
 * Runs the report engine against a Firebird database, both through the dataset list and through
 * bare QueryDataSet objects. The fixture's CreateDeliveryNotes builds delivery notes, their lines
 * and the lines' serial numbers. Each test writes its statements under a metadata key with
 * WriteMetadata and lets PreparaSQLDocumentos turn them into datasets registered with report_. It
 * then sets parameters and prepares the report. Mark, Sent and SentOf count the statements sent,
 * which is how the tests check that running is deferred and happens once per master row.
 */
#include "reportdata/query_dataset.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/error.h"
#include "report/testing/memory_dataset.h"
#include "reportdata/report_dataset_list.h"
#include "reportdata/test_fixture.h"

namespace reportdata::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The metadata key that the statements are written under and that the list reads them back from.
const std::string kKey = "\\System\\Metadata\\Documents\\Runtime\\8";

// The headers to print: a range given by the DESDE and HASTA parameters, which the test sets.
const char kCabecera[] =
    "SELECT ALBARAN, CLIENTE, FECHA FROM ALBARANES WHERE ALBARAN BETWEEN :DESDE AND :HASTA "
    "ORDER BY ALBARAN";
// Once linked to the header, :ALBARAN comes from the header's current row; the query also selects
// ALBARAN so the serials can take it from each line.
const char kLineas[] =
    "SELECT ALBARAN, LINEA, ARTICULO, CANTIDAD FROM LINEAS WHERE ALBARAN = :ALBARAN ORDER BY LINEA";
// Takes both of its parameters from the current line row.
const char kSeries[] =
    "SELECT SERIE FROM SERIES WHERE ALBARAN = :ALBARAN AND LINEA = :LINEA ORDER BY SERIE";

// A text object with no gaps, holding `text` as its expression.
std::string Memo(const std::string& name, const std::string& text) {
  return "<TfrxMemoView Name=\"" + name + "\" Width=\"370\" Height=\"20\" GapX=\"0\" GapY=\"0\" Text=\"" +
         text + "\"/>";
}

// A data band tied to `dataset` by name; `more` carries extra attributes such as
// PrintIfDetailEmpty.
std::string Band(const std::string& kind, const std::string& name, int top, const std::string& dataset,
                 const std::string& content, const std::string& more = "") {
  return "<Tfrx" + kind + " Name=\"" + name + "\" Top=\"" + std::to_string(top) +
         "\" Height=\"20\" Width=\"377\" DataSetName=\"" + dataset + "\" " + more + ">" + content +
         "</Tfrx" + kind + ">";
}

// A field reference whose field name is quoted with &#34; references, as it must be inside an XML
// attribute.
std::string F(const std::string& dataset, const std::string& field) {
  return "[" + dataset + ".&#34;" + field + "&#34;]";
}

// A delivery note: each header, its lines, each line's serial numbers.
const std::string kTemplate =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>"
    "<TfrxReportPage Name=\"Page1\" PaperWidth=\"100\" PaperHeight=\"200\" LeftMargin=\"0\" "
    "RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\">" +
    Band("MasterData", "MD", 0, "Cabecera",
         Memo("C", F("Cabecera", "ALBARAN") + " " + F("Cabecera", "FECHA") + " " +
                       F("Cabecera", "CLIENTE")),
         "PrintIfDetailEmpty=\"True\"") +
    Band("DetailData", "DD", 30, "Lineas",
         Memo("L", "- " + F("Lineas", "ARTICULO") + " " + F("Lineas", "CANTIDAD")),
         "PrintIfDetailEmpty=\"True\"") +
    Band("SubdetailData", "SD", 60, "Series", Memo("S", "serie " + F("Series", "SERIE"))) +
    "</TfrxReportPage></TfrxReport>";

// The texts of every page in printed order; items that are not text are skipped.
std::vector<std::string> Texts(const report::Document& doc) {
  std::vector<std::string> out;
  for (const report::DocumentPage& page : doc.pages) {
    for (const report::Item& item : page.items) {
      if (const auto* text = std::get_if<report::TextItem>(&item.content)) out.push_back(text->text);
    }
  }
  return out;
}

// Returns the first dataset whose name contains `text`, or nullptr; this is a substring match, not
// an exact one.
TReportDataset* Named(const TReportDataSetList& list, const std::string& text) {
  for (int i = 0; i < list.Count(); ++i) {
    if (list.Get(i)->Name().find(text) != std::string::npos) return list.Get(i);
  }
  return nullptr;
}

class QueryDataSetTest : public ReportDataTest {
 protected:
  // Note 1 has two lines, and its first line has two serials inserted out of order. Note 2 has no
  // lines and no date, note 3 has one line, and note 4 falls outside the range the tests ask for.
  void CreateDeliveryNotes() {
    Run("CREATE TABLE ALBARANES (ALBARAN INTEGER NOT NULL PRIMARY KEY, CLIENTE VARCHAR(40), FECHA DATE)");
    Run("CREATE TABLE LINEAS (ALBARAN INTEGER, LINEA INTEGER, ARTICULO VARCHAR(30), "
        "CANTIDAD NUMERIC(15,3))");
    Run("CREATE TABLE SERIES (ALBARAN INTEGER, LINEA INTEGER, SERIE VARCHAR(20))");
    Run("INSERT INTO ALBARANES VALUES (1, 'Ana Díaz', '2024-01-31')");
    Run("INSERT INTO ALBARANES VALUES (2, 'Luis', NULL)");
    Run("INSERT INTO ALBARANES VALUES (3, 'Eva', '2024-02-29')");
    Run("INSERT INTO ALBARANES VALUES (4, 'Fuera', '2024-03-01')");
    Run("INSERT INTO LINEAS VALUES (1, 1, 'Tornillo', 10)");
    Run("INSERT INTO LINEAS VALUES (1, 2, 'Tuerca', 2.5)");
    Run("INSERT INTO LINEAS VALUES (3, 1, 'Arandela', 1)");
    Run("INSERT INTO SERIES VALUES (1, 1, 'S-002')");
    Run("INSERT INTO SERIES VALUES (1, 1, 'S-001')");
    Run("INSERT INTO SERIES VALUES (3, 1, 'S-100')");
  }
};

// The document routines' order of use: build, find the header by name, set
// its parameters, Open, prepare; the engine walks the rows from Firebird.
TEST_F(QueryDataSetTest, LaysOutMastersAndDetailsFromTheDatabase) {
  CreateDeliveryNotes();
  // Lineas and Series name their master as the third item; the template never reads Sobra.
  WriteMetadata(kKey, {{"Cabecera", kCabecera},
                       {"Lineas", kLineas, "Cabecera"},
                       {"Series", kSeries, "Lineas"},
                       {"Sobra", "SELECT NOPE FROM NADA"}});
  report_.LoadFromBytes(kTemplate);
  auto list = NewList();
  list->PreparaSQLDocumentos(1, kKey, report_);
  TReportDataset* cabecera = Named(*list, "Cabecera");
  ASSERT_NE(cabecera, nullptr);
  // Set on the header only, because the details get their parameters from their masters.
  cabecera->Query().SetInteger("DESDE", 1);
  cabecera->Query().SetInteger("HASTA", 3);
  // From here on, Sent counts the statements that reach the database.
  Mark();
  ASSERT_TRUE(list->Open());
  // Open only asks for rows, so nothing has been sent yet.
  EXPECT_EQ(Sent(), 0);

  report_.PrepareReport();
  report_.PrepareReport();  // the routines prepare twice
  // Note 2 prints with an empty date, hence the two spaces, and with no lines, as
  // PrintIfDetailEmpty allows. 2.5 prints as 2,5 and NUMERIC 10 as 10. Serials follow the ORDER
  // BY, not the insertion order.
  EXPECT_THAT(Texts(report_.PreparedDocument()),
              ElementsAre("1 31/01/2024 Ana Díaz", "- Tornillo 10", "serie S-001", "serie S-002",
                          "- Tuerca 2,5", "2  Luis", "3 29/02/2024 Eva", "- Arandela 1", "serie S-100"));
  // Each pass runs the header once and the lines once per header row,
  // however often the engine goes back to a detail's first row; the
  // dataset the template does not read never runs.
  EXPECT_GT(SentOf(kCabecera), 0);
  // Three header rows for each header run.
  EXPECT_EQ(SentOf(kLineas), 3 * SentOf(kCabecera));
  EXPECT_EQ(SentOf("SELECT NOPE FROM NADA"), 0);
}

// A detail listed before its master, and a detail whose master the list
// gave away: the first still follows its master, the second runs on its own
// parameters.
TEST_F(QueryDataSetTest, DetailsFollowTheirMasterWhateverTheOrderOrRunAlone) {
  CreateDeliveryNotes();
  // The detail comes first in the metadata, before the master it names.
  WriteMetadata(kKey, {{"Lineas", kLineas, "Cabecera"}, {"Cabecera", kCabecera}});
  report_.LoadFromBytes(kTemplate);
  auto list = NewList();
  list->PreparaSQLDocumentos(1, kKey, report_);
  // Only note 3 is in range.
  Named(*list, "Cabecera")->Query().SetInteger("DESDE", 3);
  Named(*list, "Cabecera")->Query().SetInteger("HASTA", 3);
  report_.PrepareReport();
  EXPECT_THAT(Texts(report_.PreparedDocument()), ElementsAre("3 29/02/2024 Eva", "- Arandela 1"));

  // Without its master the lines print as a report of their own.
  const std::string lines_only =
      "<TfrxReport><TfrxReportPage Name=\"P\" LeftMargin=\"0\" TopMargin=\"0\">" +
      Band("MasterData", "ML", 0, "Lineas", Memo("L", F("Lineas", "ARTICULO"))) +
      "</TfrxReportPage></TfrxReport>";
  report_.LoadFromBytes(lines_only);
  TReportDataset* lineas = Named(*list, "Lineas");
  // The header is whichever of the two entries is not Lineas.
  const int master_index = list->Get(0) == lineas ? 1 : 0;
  // Replaces the header's entry and resets the returned pointer at once; after this Lineas must
  // have no master, as the next line asserts.
  list->Put(master_index, std::make_unique<TReportDataset>(1, *connection_, names_)).reset();
  ASSERT_EQ(lineas->frDataSet().master(), nullptr);
  // The newly loaded template must find Lineas among the report's datasets.
  lineas->RegisterWith(report_.DataSets());
  // No master supplies ALBARAN now, so it is set by hand.
  lineas->Query().SetInteger("ALBARAN", 1);
  report_.PrepareReport();
  EXPECT_THAT(Texts(report_.PreparedDocument()), ElementsAre("Tornillo", "Tuerca"));
}

TEST_F(QueryDataSetTest, FieldsReachTheEngineWithTheirTypes) {
  // A single row from RDB$DATABASE, with one column for each type the conversion handles.
  WriteMetadata(kKey, {{"Tipos",
                        "SELECT CAST(1234.50 AS NUMERIC(15,2)) AS IMPORTE, CAST(7 AS INTEGER) AS ENTERO, "
                        "CAST(2.5 AS DOUBLE PRECISION) AS REAL_, DATE '2024-01-31' AS FECHA, "
                        "TIME '06:00:00' AS HORA, TIMESTAMP '2024-01-31 12:00:00' AS MOMENTO, "
                        "TIMESTAMP '1899-12-29 06:00:00' AS ANTES, "
                        "CAST('Entregar por la mañana' AS BLOB SUB_TYPE TEXT) AS NOTAS, "
                        "CAST(x'00FF41' AS BLOB SUB_TYPE 0) AS LOGO, TRUE AS VALIDO, "
                        "CAST(NULL AS VARCHAR(10)) AS NADA, 'Añil' AS TEXTO FROM RDB$DATABASE"}});
  auto list = NewList();
  list->PreparaSQLDocumentos(1, kKey, report_);
  report::DataSet& ds = list->Get(0)->frDataSet();
  // Open defers the statement; Eof is the first read, and it runs the statement.
  ds.Open();
  ASSERT_FALSE(ds.Eof());
  struct Case {
    const char* field;
    report::Value value;
  };
  // Lower-case "entero" shows that field lookup ignores case. FECHA 45322 is 2024-01-31 counted in
  // days from 1899-12-30, HORA 0.25 is a quarter of a day, and MOMENTO is noon on that date.
  const Case cases[] = {
      {"IMPORTE", 1234.5},
      {"entero", int64_t{7}},
      {"REAL_", 2.5},
      {"FECHA", report::DateTime{45322}},
      {"HORA", report::DateTime{0.25}},
      {"MOMENTO", report::DateTime{45322.5}},
      {"ANTES", report::DateTime{-1.25}},  // a day before the epoch, at six
      {"NOTAS", std::string("Entregar por la mañana")},
      {"LOGO", std::string("\0\xff" "A", 3)},
      {"VALIDO", true},
      {"NADA", report::Value()},
      {"TEXTO", std::string("Añil")},
      {"NO_EXISTE", report::Value()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(ds.FieldValue(c.field), c.value);
  }
  EXPECT_TRUE(ds.HasField("importe"));
  EXPECT_FALSE(ds.HasField("NO_EXISTE"));
  // Twelve selected columns; NO_EXISTE is not among them.
  EXPECT_EQ(ds.FieldNames().size(), 12u);
  // Past the end the last row stays readable, as page footers and report
  // summaries print it; a dataset without rows reads null.
  ds.Next();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.FieldValue("ENTERO"), report::Value(int64_t{7}));
  EXPECT_EQ(ds.FieldValue("TEXTO"), report::Value(std::string("Añil")));
  // A statement that returns no rows; the next Open makes the following read run it.
  list->Get(0)->SetSQL("SELECT 7 AS ENTERO FROM RDB$DATABASE WHERE 1 = 0");
  ds.Open();
  EXPECT_TRUE(ds.Eof());
  // No row was ever fetched, so a field reads null.
  EXPECT_EQ(ds.FieldValue("ENTERO"), report::Value());
}

// Statement errors surface from the preparation with the statement that
// failed; freeing the list then leaves nothing of it in the report.
TEST_F(QueryDataSetTest, StatementErrorsSurfaceWhenThePreparationReadsTheDataset) {
  CreateDeliveryNotes();
  struct Case {
    const char* what;
    std::vector<SubKey> sub_keys;
    const char* statement;  // the failing statement
    const char* message;    // a part of the message
  };
  const std::vector<Case> cases = {
      {"the header's statement",
       {{"Cabecera", "SELECT NOPE FROM ALBARANES"}},
       "SELECT NOPE FROM ALBARANES",
       "NOPE"},
      {"a detail's statement",
       {{"Cabecera", kCabecera}, {"Lineas", "SELECT * FROM NO_EXISTE WHERE ALBARAN = :ALBARAN", "Cabecera"}},
       "SELECT * FROM NO_EXISTE WHERE ALBARAN = :ALBARAN",
       "NO_EXISTE"},
      {"no statement at all",
       {{"Cabecera", nullptr}},
       "",
       "El conjunto de datos \"Cabecera\" no tiene sentencia SQL"},
  };
  // Registered alongside the list's datasets in each case, to show that freeing the list removes
  // only its own datasets.
  report::MemoryDataSet extra;
  int number = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh key for each case: 101, 102, 103.
    const std::string key = "\\System\\Metadata\\Documents\\Runtime\\" + std::to_string(++number);
    WriteMetadata(key, c.sub_keys);
    report_.LoadFromBytes(kTemplate);
    {
      auto list = NewList();
      list->PreparaSQLDocumentos(1, key, report_);
      // The case without a statement has no DESDE parameter to set.
      if (TReportDataset* cabecera = Named(*list, "Cabecera"); cabecera && cabecera->Query().HasParam("DESDE")) {
        cabecera->Query().SetInteger("DESDE", 1);
        cabecera->Query().SetInteger("HASTA", 3);
      }
      report_.DataSets().Add(&extra, "Extra");
      std::string message = "no error";
      std::string statement;
      try {
        report_.PrepareReport();
        report_.PreparedPages();  // the preparation runs when its pages are asked for
      } catch (const db::Error& e) {
        message = e.what();
        statement = e.statement();
      }
      EXPECT_THAT(message, HasSubstr(c.message));
      EXPECT_EQ(statement, c.statement);
    }
    // The list is gone at the end of the block, and only Extra is left registered.
    ASSERT_EQ(report_.DataSets().size(), 1u);
    EXPECT_EQ(report_.DataSets().dataset(0), &extra);
    report_.DataSets().Clear();
    report_.PrepareReport();  // reads no freed dataset
    report_.PreparedPages();
  }
  EXPECT_EQ(report_.DataSets().size(), 0u);
}

}  // namespace
}  // namespace reportdata::testing

namespace reportdata::testing {
namespace {

// RecordCount asks the database for the rows of the master's current row
// (a comment at the statement's end included) and leaves the rows in hand
// where they were.
TEST_F(QueryDataSetTest, RecordCountCountsTheRowsOfTheMastersCurrentRow) {
  CreateDeliveryNotes();
  // Bare queries and datasets, linked directly without the list.
  db::Query header(*connection_);
  header.SetSql("SELECT ALBARAN FROM ALBARANES WHERE ALBARAN <= :HASTA ORDER BY ALBARAN");
  header.SetInteger("HASTA", 3);
  db::Query lines(*connection_);
  // The statement ends with a line comment, which the count must cope with.
  lines.SetSql("SELECT ARTICULO FROM LINEAS WHERE ALBARAN = :ALBARAN ORDER BY LINEA -- las líneas");
  QueryDataSet h(header), l(lines);
  l.SetMaster(&h);
  // Not opened yet, so the dataset is closed.
  EXPECT_EQ(l.RecordCount(), 0);  // closed
  h.Open();
  l.Open();
  EXPECT_EQ(h.RecordCount(), 3);
  // Note 1's two lines.
  EXPECT_EQ(l.RecordCount(), 2);
  l.Next();
  EXPECT_EQ(l.RecordCount(), 2);
  // Counting did not move the detail off its second line.
  EXPECT_EQ(l.FieldValue("ARTICULO"), report::Value(std::string("Tuerca")));
  const int64_t expected[] = {0, 1};  // delivery notes 2 and 3
  for (int64_t count : expected) {
    // The database layer re-runs the lines for the new header row, so First then finds them fresh
    // and runs nothing.
    h.Next();
    l.First();
    EXPECT_EQ(l.RecordCount(), count);
  }
  // The header moved through notes 2 and 3 in ORDER BY order.
  EXPECT_EQ(h.FieldValue("ALBARAN"), report::Value(int64_t{3}));
}

}  // namespace
}  // namespace reportdata::testing
