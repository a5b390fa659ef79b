/*
 * Tests how statistics lists are checked and filled into stored statements, and how the statistics
 * printers send those statements. CheckStatisticsList accepts only comma-separated numbers and
 * apostrophe-quoted literals. FillStatisticsLists writes each list according to where its
 * placeholder sits: inside a literal the list is quoted as one text, and in the statement's code
 * it is checked as a list. It refuses placeholders inside comments, quoted names and q'...' texts.
 * The OutputTest cases run ImprimeEstadisticaTiendas, ImprimeComparativaMeses and
 * ImprimeEstadisticaSemanal against stored metadata and compare the exact statements sent, so a
 * refused list must stop every data statement before any of them is sent.
 */
#include "documents/statistics_output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "documents/output_fixture.h"
#include "platform/regional.h"

namespace documents::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// The empty list passes, and so do spaces around items, a leading minus and a decimal part. The
// refused lists cover empty items (1,,2, or a leading or trailing comma), a bare minus, a trailing
// dot, an unclosed apostrophe ('a'' leaves its last apostrophe open), two items without a comma,
// and bare words or placeholders.
TEST(StatisticsListTest, AcceptsNumbersAndQuotedLiteralsOnly) {
  for (const char* list : {"", "1,2,3", " 1 , 2 ", "-1.5,20", "'A','O''Brien'", "'a,b' , 7"}) {
    SCOPED_TRACE(list);
    EXPECT_NO_THROW(CheckStatisticsList(":TIENDAS", list));
  }
  for (const char* list : {"1;DELETE FROM X", "1) OR (1=1", "'x", "1,,2", "1,", ",1", ":SECCIONES", "1 --", "1/*",
                           "1 2", "1.", "-", "'a''", "ABC"}) {
    SCOPED_TRACE(list);
    EXPECT_THROW(CheckStatisticsList(":TIENDAS", list), StatisticsListError);
  }
  // The message names the placeholder that was passed in, not a fixed one, and it ends with the
  // refused list exactly as given.
  EXPECT_THAT([] { CheckStatisticsList(":SECCIONES", "1) OR (1=1"); },
              ThrowsMessage<StatisticsListError>(
                  StrEq("La lista de :SECCIONES debe ser una lista de números o textos entre apóstrofos "
                        "separados por comas: 1) OR (1=1")));
}

// Two lists of a known attack. Written as they are between the apostrophes
// of CAST(':TIENDAS' AS VARCHAR(200)), the first runs a subquery and the
// second calls a registry procedure that writes a row. Both pass the list
// check.
constexpr char kSubquery[] = "1,2,'||(SELECT FIRST 1 NOMBRE FROM SISTEMAUSUARIOS)||'";
// To the list check these are the items 1 and 2 followed by one literal, which runs from the third
// apostrophe to the last. The SELECT therefore sits inside a text, and only the filling step
// decides what that text becomes.
constexpr char kRegistryRow[] = "1,2,'||(SELECT ID FROM SP_REG_ADDKEY(0, 99, NULL))||'";

TEST(StatisticsListTest, ListsAreWrittenAsTheirPlaceInTheStatementAllows) {
  struct Case {
    const char* sql;
    const char* list;
    // A case either gives the expected filled text or the expected message, never both; the loop
    // below picks its branch on this field.
    const char* filled;  // nullptr: refused with `message`
    const char* message;
  };
  // Inside a literal every apostrophe of the list is doubled, so O'B becomes O''B and the quoted
  // items of kSubquery become ''||...||''. Placeholders are matched without regard to case, as
  // :tiendas in the first case shows. Comments, quoted names and q'{...}' texts are skipped while
  // scanning, so an apostrophe inside them does not change where a later placeholder is judged to
  // sit.
  const Case cases[] = {
      // Numbers give the statement text they always gave, wherever they go.
      {"CAST(':TIENDAS' AS VARCHAR(200)) WHERE V.TIENDA IN (:tiendas)", "1, 2",
       "CAST('1, 2' AS VARCHAR(200)) WHERE V.TIENDA IN (1, 2)", nullptr},
      {"IN (:TIENDAS) AND ':TIENDAS' = ''", "", "IN () AND '' = ''", nullptr},
      // Between apostrophes any list stays one text.
      {"CAST(':TIENDAS' AS VARCHAR(200))", kSubquery,
       "CAST('1,2,''||(SELECT FIRST 1 NOMBRE FROM SISTEMAUSUARIOS)||''' AS VARCHAR(200))", nullptr},
      {"CAST(':TIENDAS' AS VARCHAR(200))", kRegistryRow,
       "CAST('1,2,''||(SELECT ID FROM SP_REG_ADDKEY(0, 99, NULL))||''' AS VARCHAR(200))", nullptr},
      {"CAST(':TIENDAS' AS VARCHAR(200))", "1) OR (1=1", "CAST('1) OR (1=1' AS VARCHAR(200))", nullptr},
      // In the statement's code the same lists are numbers and literals...
      {"V.TIENDA IN (:TIENDAS)", kSubquery, "V.TIENDA IN (1,2,'||(SELECT FIRST 1 NOMBRE FROM SISTEMAUSUARIOS)||')",
       nullptr},
      {"V.TIENDA IN (:TIENDAS)", kRegistryRow, "V.TIENDA IN (1,2,'||(SELECT ID FROM SP_REG_ADDKEY(0, 99, NULL))||')",
       nullptr},
      // ... and the subquery and the call written bare are refused.
      {"V.TIENDA IN (:TIENDAS)", "1,2,(SELECT FIRST 1 NOMBRE FROM SISTEMAUSUARIOS)", nullptr,
       "La lista de :TIENDAS debe ser una lista de números o textos entre apóstrofos separados por comas: "
       "1,2,(SELECT FIRST 1 NOMBRE FROM SISTEMAUSUARIOS)"},
      {"V.TIENDA IN (:TIENDAS)", "1,(SELECT ID FROM SP_REG_ADDKEY(0, 99, NULL))", nullptr,
       "La lista de :TIENDAS debe ser una lista de números o textos entre apóstrofos separados por comas: "
       "1,(SELECT ID FROM SP_REG_ADDKEY(0, 99, NULL))"},
      // The place follows from the text before the placeholder.
      {"'it''s :TIENDAS'", "O'B", "'it''s O''B'", nullptr},
      {"'a' || :TIENDAS", "'b'", "'a' || 'b'", nullptr},
      {"'--' || ':TIENDAS' || '/*'", "x'", "'--' || 'x''' || '/*'", nullptr},
      {"/* ' */ IN (:TIENDAS)", "1) OR (1=1", nullptr,
       "La lista de :TIENDAS debe ser una lista de números o textos entre apóstrofos separados por comas: "
       "1) OR (1=1"},
      {"-- it's\nIN (:TIENDAS)", "1", "-- it's\nIN (1)", nullptr},
      {"q'{it's}' || \"A'\"\"\" IN (:TIENDAS)", "1) OR (1=1", nullptr,
       "La lista de :TIENDAS debe ser una lista de números o textos entre apóstrofos separados por comas: "
       "1) OR (1=1"},
      {"WHERE 1 = 1 -- IN (:TIENDAS)\n", "1", nullptr,
       "La lista de :TIENDAS no puede escribirse dentro de un comentario de la sentencia: 1"},
      {"/* IN (:TIENDAS) */", "'*/ OR 1=1 /*'", nullptr,
       "La lista de :TIENDAS no puede escribirse dentro de un comentario de la sentencia: '*/ OR 1=1 /*'"},
      {"SELECT 1 AS \"T:TIENDAS\"", "1", nullptr,
       "La lista de :TIENDAS no puede escribirse dentro de un nombre entre comillas de la sentencia: 1"},
      {"SELECT Q'#:TIENDAS#'", "'", nullptr,
       "La lista de :TIENDAS no puede escribirse dentro de un texto q'...' de la sentencia: '"},
      // One pass: a list that spells a placeholder is not filled again.
      {"':TIENDAS' || :SECCIONES", "':SECCIONES'", "''':SECCIONES''' || 7", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sql) + " <- " + c.list);
    // :SECCIONES is always 7. In the last case the list ':SECCIONES' is written as text and not
    // replaced again, while the real :SECCIONES after it becomes 7.
    const Replacements lists{{":TIENDAS", c.list}, {":SECCIONES", "7"}};
    // A null `filled` selects the refusal branch, which compares the exception's whole message.
    if (c.filled != nullptr) {
      EXPECT_EQ(FillStatisticsLists(c.sql, lists), c.filled);
    } else {
      EXPECT_THAT([&] { FillStatisticsLists(c.sql, lists); }, ThrowsMessage<StatisticsListError>(StrEq(c.message)));
    }
  }
}

// Only Datos is loaded into the template, yet a placeholder in Datos2's comment still refuses the
// run. Lists are therefore judged across every statement of document 5981, and nothing of Datos is
// sent.
TEST_F(OutputTest, RefusedListSendsNoDataStatement) {
  WriteMetadata(5981, {{"Datos", "SELECT CAST(:EMPRESA AS VARCHAR(9)) AS V FROM RDB$DATABASE WHERE 1 IN (:TIENDAS)",
                        ""},
                       {"Datos2", "SELECT 'x' AS V FROM RDB$DATABASE /* :MESES */", ""}});
  LoadTemplatePrinting({"Datos"});
  // Refused in the code of one data statement, or in the comment of the
  // other (the twelve months too, when no months are given).
  struct Case {
    const char* tiendas;
    const char* meses;
  };
  // The first case fails on the list itself. The other two have valid TIENDAS, but :MESES sits in
  // Datos2's comment. An empty meses is filled with the twelve months, and that list is refused
  // there as well.
  for (const Case& c : {Case{"1;DELETE FROM X", "1"}, Case{"1", "1"}, Case{"1", ""}}) {
    SCOPED_TRACE(std::string(c.tiendas) + " " + c.meses);
    // sent_ is cleared on each round so that every case sees only its own statements.
    sent_.clear();
    EXPECT_THROW(ImprimeEstadisticaTiendas(Output(Run()), 5981, 1, c.tiendas, "", c.meses, report_, "pdf", 0),
                 StatisticsListError);
    EXPECT_THAT(SentStartingWith("SELECT CAST(:EMPRESA"), IsEmpty());
    EXPECT_THAT(SentStartingWith("SELECT 'x'"), IsEmpty());
    // A refused run registers no dataset on the report.
    EXPECT_EQ(report_.DataSets().size(), 0u);
  }
}

TEST_F(OutputTest, PlaceholdersAreFilledOnceInOrderWithTheTwelveMonthsByDefault) {
  // :EMPRESA stays in the sent text as a parameter. Only list placeholders are replaced, and all
  // three of them sit inside one literal, so each list arrives quoted.
  const std::string stored =
      "SELECT CAST(:EMPRESA AS VARCHAR(9)) || ' T=:tiendas S=:SECCIONES M=:Meses T=:TIENDAS' AS V FROM RDB$DATABASE";
  struct Case {
    const char* tiendas;
    const char* secciones;
    const char* meses;
    const char* shown;
  };
  // With an empty meses, M becomes 1,...,12. In the third case ':MESES' is written inside the
  // literal as '':MESES'' and is not filled again with 4, because filling takes one pass.
  const Case cases[] = {
      {"1,2", "3", "", "T=1,2 S=3 M=1,2,3,4,5,6,7,8,9,10,11,12 T=1,2"},
      {"", "", "1,2,3", "T= S= M=1,2,3 T="},
      {"':MESES'", "':SECCIONES'", "4", "T='':MESES'' S='':SECCIONES'' M=4 T='':MESES''"},
  };
  LoadTemplatePrinting({"Datos"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // Each case rewrites the metadata and builds its own registry and RunContext; the log callback
    // here discards every line.
    WriteMetadata(5984, {{"Datos", stored, ""}});
    TPelRegistry registry(*connection_, platform::RegionalFormatsFor("es_ES"));
    const RunContext run{*connection_, [](const std::string&) {}, *settings_, registry, printers_, parameters_, state_};
    sent_.clear();
    ImprimeEstadisticaTiendas(Output(run), 5984, 1, c.tiendas, c.secciones, c.meses, report_, "pdf", 0);
    EXPECT_THAT(SentStartingWith("SELECT CAST(:EMPRESA"),
                ElementsAre("SELECT CAST(:EMPRESA AS VARCHAR(9)) || ' " + std::string(c.shown) +
                            "' AS V FROM RDB$DATABASE"));
    EXPECT_EQ(report_.Options().name, "Estadisitca_Analisis_Seccion");
    // Even a successful run leaves report_ without a registered dataset in this setup.
    EXPECT_EQ(report_.DataSets().size(), 0u);
  }
}

// The comparison printer fills :TIENDAS and :SECCIONES with the lists given. :MES1, :MES2 and
// :MESES stay in the text as parameters, and the COALESCE with 'sin meses' is there for :MESES
// arriving as NULL.
TEST_F(OutputTest, MonthComparisonLeavesTheMonthsAsAParameterNobodySets) {
  WriteMetadata(5983, {{"Datos",
                        "SELECT CAST(:EMPRESA AS VARCHAR(9)) || '-' || CAST(:MES1 AS VARCHAR(9)) || '-' || "
                        "CAST(:MES2 AS VARCHAR(9)) || '-' || COALESCE(CAST(:MESES AS VARCHAR(9)), 'sin meses') AS V "
                        "FROM RDB$DATABASE WHERE 5 IN (:TIENDAS) AND 6 IN (:SECCIONES)",
                        ""}});
  LoadTemplatePrinting({"Datos"});
  // Only the two lists are written into the sent statement; the integer arguments after them do
  // not appear in its text.
  ImprimeComparativaMeses(Output(Run()), 1, "5", "6", 2, 3, report_, "pdf", 0);
  EXPECT_THAT(SentStartingWith("SELECT CAST(:EMPRESA"),
              ElementsAre("SELECT CAST(:EMPRESA AS VARCHAR(9)) || '-' || CAST(:MES1 AS VARCHAR(9)) || '-' || "
                          "CAST(:MES2 AS VARCHAR(9)) || '-' || COALESCE(CAST(:MESES AS VARCHAR(9)), 'sin meses') AS V "
                          "FROM RDB$DATABASE WHERE 5 IN (5) AND 6 IN (6)"));
  EXPECT_EQ(report_.Options().name, "Estadisitca_comparativa_meses_tienda");
}

// DatosEncabezado gets its :TIENDAS filled and its heading parameters set. Encabezado is sent with
// its comment's :TIENDAS untouched and is not refused, unlike the comment placeholder of a data
// statement in the refusal test.
TEST_F(OutputTest, WeeklyDataAndHeadingTreatmentsBothApplyToOneDataset) {
  const std::string heading_params =
      "CAST(:SEMANA1 AS VARCHAR(9)) || CAST(:SEMANA2 AS VARCHAR(9)) || CAST(:ACTUAL AS VARCHAR(9)) || "
      "CAST(:ANTERIOR AS VARCHAR(9))";
  WriteMetadata(5991, {{"DatosEncabezado",
                        "SELECT CAST(:EMPRESA AS VARCHAR(9)) || CAST(:EMP1 AS VARCHAR(9)) || " + heading_params +
                            " AS V FROM RDB$DATABASE WHERE 7 IN (:TIENDAS)",
                        ""},
                       {"Encabezado", "SELECT 'e' || " + heading_params + " AS V FROM RDB$DATABASE /* :TIENDAS */",
                        ""}});
  LoadTemplatePrinting({"DatosEncabezado", "Encabezado"});
  ImprimeEstadisticaSemanal(Output(Run()), 5991, 1, 2, 3, 4, 5, 6, "7,8", report_, "pdf", 0);
  EXPECT_THAT(SentStartingWith("SELECT CAST(:EMPRESA"),
              ElementsAre("SELECT CAST(:EMPRESA AS VARCHAR(9)) || CAST(:EMP1 AS VARCHAR(9)) || " + heading_params +
                          " AS V FROM RDB$DATABASE WHERE 7 IN (7,8)"));
  EXPECT_THAT(SentStartingWith("SELECT 'e'"),
              ElementsAre("SELECT 'e' || " + heading_params + " AS V FROM RDB$DATABASE /* :TIENDAS */"));
  // "123456" is DatosEncabezado's :EMPRESA, :EMP1, :SEMANA1, :SEMANA2, :ACTUAL and :ANTERIOR, set
  // from the arguments 1 to 6 after 5991. "e3456" shows that Encabezado received the same four
  // heading values.
  const std::string text = PdfText(pdf_.FileName);
  EXPECT_THAT(text, ::testing::HasSubstr("123456"));
  EXPECT_THAT(text, ::testing::HasSubstr("e3456"));
  EXPECT_EQ(report_.Options().name, "Estadisitca_Semanal_Unidades");
}

}  // namespace
}  // namespace documents::testing
