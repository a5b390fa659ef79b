// One document reads one snapshot of the database, and each dataset
// statement runs once per layout pass the report needs.
#include "documents/document_output.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "db/query.h"
#include "db/testing/fresh_database.h"
#include "documents/output_fixture.h"

namespace documents::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const char kHeader[] =
    "SELECT 1 AS ALBARAN, (SELECT COUNT(*) FROM SNAP_LINEAS) AS LINEAS, "
    "(SELECT SUM(IMPORTE) FROM SNAP_LINEAS) AS TOTAL FROM RDB$DATABASE";
const char kLines[] = "SELECT LINEA, IMPORTE FROM SNAP_LINEAS WHERE ALBARAN = :ALBARAN ORDER BY LINEA";

// The header's counts, each line, and, when `page_total`, "Página X de Y".
std::string DeliveryNote(bool page_total) {
  const std::string q = "&#34;";
  const std::string pages =
      page_total ? "<TfrxPageHeader Name=\"PH\" Top=\"0\" Width=\"700\" Height=\"20\"><TfrxMemoView "
                   "Name=\"Pag\" Width=\"700\" Height=\"20\" Text=\"Página [Page] de [TotalPages]\"/></TfrxPageHeader>"
                 : "";
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxReportPage Name=\"Page1\">" + pages +
         "<TfrxMasterData Name=\"MD\" Top=\"40\" Width=\"700\" Height=\"20\" DataSetName=\"Cabecera\">"
         "<TfrxMemoView Name=\"Cab\" Width=\"700\" Height=\"20\" Text=\"lineas [Cabecera." + q + "LINEAS" + q +
         "] total [Cabecera." + q + "TOTAL" + q + "]\"/></TfrxMasterData>"
         "<TfrxDetailData Name=\"DD\" Top=\"80\" Width=\"700\" Height=\"20\" DataSetName=\"Lineas\">"
         "<TfrxMemoView Name=\"Lin\" Width=\"700\" Height=\"20\" Text=\"linea [Lineas." + q + "LINEA" + q +
         "] importe [Lineas." + q + "IMPORTE" + q + "]\"/></TfrxDetailData></TfrxReportPage></TfrxReport>";
}

class SnapshotOutputTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    Execute("CREATE TABLE SNAP_LINEAS (ALBARAN INTEGER, LINEA INTEGER, IMPORTE INTEGER)");
    for (int line = 1; line <= 3; ++line) {
      Execute("INSERT INTO SNAP_LINEAS VALUES (1, " + std::to_string(line) + ", 10)");
    }
    WriteMetadata(900, {{"Cabecera", kHeader, ""}, {"Lineas", kLines, "Cabecera"}});
  }

  void Produce(const RunContext& run) {
    ProduceDocument(Output(run), 1, 900, report_, "pdf", std::nullopt, [](TReportDataset&) {});
  }

  long SentCount(const std::string& sql) const { return std::count(sent_.begin(), sent_.end(), sql); }
};

// A line another connection commits after the first pass has read the
// lines is not in the document: every pass reads the snapshot taken when
// the dataset list opened. The insert is ordered by the second pass's own
// statement, not by time.
TEST_F(SnapshotOutputTest, ALineAddedBetweenThePassesLeavesTheDocumentUnchanged) {
  report_.LoadFromBytes(DeliveryNote(true));
  db::Connection other(db::testing::EmbeddedParams(path_));
  other.Connect();
  bool inserted = false;
  connection_->trace().on_statement = [&](const std::string& sql) {
    sent_.push_back(sql);
    if (sql == kLines && SentCount(kLines) == 2 && !inserted) {
      db::Query insert(other);
      insert.SetSql("INSERT INTO SNAP_LINEAS VALUES (1, 4, 10)");
      insert.Execute();
      inserted = true;
    }
  };
  Produce(Run());
  ASSERT_TRUE(inserted);
  const std::string text = PdfText(pdf_.FileName);
  EXPECT_THAT(text, HasSubstr("Página 1 de 1"));
  EXPECT_THAT(text, HasSubstr("lineas 3 total 30"));
  EXPECT_THAT(text, HasSubstr("linea 3 importe 10"));
  EXPECT_THAT(text, Not(HasSubstr("linea 4")));
  // Two passes (the page total), each statement once per pass.
  EXPECT_EQ(SentCount(kHeader), 2);
  EXPECT_EQ(SentCount(kLines), 2);

  // The next document sees the line.
  connection_->trace().on_statement = [this](const std::string& sql) { sent_.push_back(sql); };
  Produce(Run());
  EXPECT_THAT(PdfText(pdf_.FileName), HasSubstr("lineas 4 total 40"));
}

// Without a page total the report needs one pass: the two preparations and
// the export send each statement once.
TEST_F(SnapshotOutputTest, AReportOfOnePassRunsEachStatementOnce) {
  report_.LoadFromBytes(DeliveryNote(false));
  Produce(Run());
  EXPECT_THAT(PdfText(pdf_.FileName), HasSubstr("lineas 3 total 30"));
  EXPECT_EQ(SentCount(kHeader), 1);
  EXPECT_EQ(SentCount(kLines), 1);
}

}  // namespace
}  // namespace documents::testing
