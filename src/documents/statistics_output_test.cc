#include "documents/statistics_output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "documents/output_fixture.h"

namespace documents::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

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
  EXPECT_THAT([] { CheckStatisticsList(":SECCIONES", "1) OR (1=1"); },
              ThrowsMessage<StatisticsListError>(
                  StrEq("La lista de :SECCIONES debe ser una lista de números o textos entre apóstrofos "
                        "separados por comas: 1) OR (1=1")));
}

TEST_F(OutputTest, RefusedListSendsNoStatement) {
  WriteMetadata(5981, {{"Datos", "SELECT CAST(:EMPRESA AS VARCHAR(9)) AS V FROM RDB$DATABASE /* :TIENDAS */", ""}});
  LoadTemplatePrinting({"Datos"});
  struct Case {
    const char* tiendas;
    const char* secciones;
    const char* meses;
  };
  for (const Case& c : {Case{"1;DELETE FROM X", "", ""}, Case{"1", "1) OR (1=1", ""}, Case{"1", "2", "1 --"}}) {
    SCOPED_TRACE(std::string(c.tiendas) + " " + c.secciones + " " + c.meses);
    sent_.clear();
    EXPECT_THROW(ImprimeEstadisticaTiendas(Output(Run()), 5981, 1, c.tiendas, c.secciones, c.meses, report_, "pdf", 0),
                 StatisticsListError);
    EXPECT_THAT(sent_, IsEmpty());
  }
  // Only the lists a shape writes in are checked: the weekly reports take
  // no sections.
  WriteMetadata(5990, {});
  EXPECT_NO_THROW(ImprimeEstadisticaSemanal(Output(Run()), 5990, 1, 1, 1, 2, 3, 4, "1,2", report_, "pdf", 0));
}

TEST_F(OutputTest, PlaceholdersAreFilledOnceInOrderWithTheTwelveMonthsByDefault) {
  const std::string stored =
      "SELECT CAST(:EMPRESA AS VARCHAR(9)) AS V FROM RDB$DATABASE /* T=:tiendas S=:SECCIONES M=:Meses T=:TIENDAS */";
  struct Case {
    const char* tiendas;
    const char* secciones;
    const char* meses;
    const char* comment;
  };
  const Case cases[] = {
      {"1,2", "3", "", "T=1,2 S=3 M=1,2,3,4,5,6,7,8,9,10,11,12 T=1,2"},
      {"", "", "1,2,3", "T= S= M=1,2,3 T="},
      {"':MESES'", "':SECCIONES'", "4", "T=':MESES' S=':SECCIONES' M=4 T=':MESES'"},
  };
  LoadTemplatePrinting({"Datos"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    WriteMetadata(5984, {{"Datos", stored, ""}});
    TPelRegistry registry(*connection_);
    const RunContext run{*connection_, [](const std::string&) {}, *settings_, registry, printers_, parameters_, state_};
    sent_.clear();
    ImprimeEstadisticaTiendas(Output(run), 5984, 1, c.tiendas, c.secciones, c.meses, report_, "pdf", 0);
    EXPECT_THAT(SentStartingWith("SELECT CAST(:EMPRESA"),
                ElementsAre("SELECT CAST(:EMPRESA AS VARCHAR(9)) AS V FROM RDB$DATABASE /* " + std::string(c.comment) +
                            " */"));
    EXPECT_EQ(report_.Options().name, "Estadisitca_Analisis_Seccion");
    EXPECT_EQ(report_.DataSets().size(), 0u);
  }
}

TEST_F(OutputTest, MonthComparisonLeavesTheMonthsAsAParameterNobodySets) {
  WriteMetadata(5983, {{"Datos",
                        "SELECT CAST(:EMPRESA AS VARCHAR(9)) || '-' || CAST(:MES1 AS VARCHAR(9)) || '-' || "
                        "CAST(:MES2 AS VARCHAR(9)) || '-' || COALESCE(CAST(:MESES AS VARCHAR(9)), 'sin meses') AS V "
                        "FROM RDB$DATABASE /* :TIENDAS :SECCIONES */",
                        ""}});
  LoadTemplatePrinting({"Datos"});
  ImprimeComparativaMeses(Output(Run()), 1, "5", "6", 2, 3, report_, "pdf", 0);
  EXPECT_THAT(SentStartingWith("SELECT CAST(:EMPRESA"),
              ElementsAre("SELECT CAST(:EMPRESA AS VARCHAR(9)) || '-' || CAST(:MES1 AS VARCHAR(9)) || '-' || "
                          "CAST(:MES2 AS VARCHAR(9)) || '-' || COALESCE(CAST(:MESES AS VARCHAR(9)), 'sin meses') AS V "
                          "FROM RDB$DATABASE /* 5 6 */"));
  EXPECT_EQ(report_.Options().name, "Estadisitca_comparativa_meses_tienda");
}

TEST_F(OutputTest, WeeklyDataAndHeadingTreatmentsBothApplyToOneDataset) {
  const std::string heading_params =
      "CAST(:SEMANA1 AS VARCHAR(9)) || CAST(:SEMANA2 AS VARCHAR(9)) || CAST(:ACTUAL AS VARCHAR(9)) || "
      "CAST(:ANTERIOR AS VARCHAR(9))";
  WriteMetadata(5991, {{"DatosEncabezado",
                        "SELECT CAST(:EMPRESA AS VARCHAR(9)) || CAST(:EMP1 AS VARCHAR(9)) || " + heading_params +
                            " AS V FROM RDB$DATABASE /* :TIENDAS */",
                        ""},
                       {"Encabezado", "SELECT 'e' || " + heading_params + " AS V FROM RDB$DATABASE /* :TIENDAS */",
                        ""}});
  LoadTemplatePrinting({"DatosEncabezado", "Encabezado"});
  ImprimeEstadisticaSemanal(Output(Run()), 5991, 1, 2, 3, 4, 5, 6, "7,8", report_, "pdf", 0);
  EXPECT_THAT(SentStartingWith("SELECT CAST(:EMPRESA"),
              ElementsAre("SELECT CAST(:EMPRESA AS VARCHAR(9)) || CAST(:EMP1 AS VARCHAR(9)) || " + heading_params +
                          " AS V FROM RDB$DATABASE /* 7,8 */"));
  EXPECT_THAT(SentStartingWith("SELECT 'e'"),
              ElementsAre("SELECT 'e' || " + heading_params + " AS V FROM RDB$DATABASE /* :TIENDAS */"));
  const std::string text = PdfText(pdf_.FileName);
  EXPECT_THAT(text, ::testing::HasSubstr("123456"));
  EXPECT_THAT(text, ::testing::HasSubstr("e3456"));
  EXPECT_EQ(report_.Options().name, "Estadisitca_Semanal_Unidades");
}

}  // namespace
}  // namespace documents::testing
