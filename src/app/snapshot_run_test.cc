// A whole run whose document reads one snapshot of the database: a line that
// another connection commits while the run is laying the document out does
// not reach it. The run's statement trace is a named pipe, and each record
// is written by an open of its own, which waits while this test is not
// reading: the insert follows the first pass's lines statement and holds the
// run back at its next record. (A record written while the test still has
// the pipe open passes at once, so which statement the insert precedes is
// not exact; the in-process test of the document routine orders it exactly.)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/testing/document_database.h"
#include "app/testing/installation.h"

namespace {

namespace fs = std::filesystem;
using app::testing::DocumentDatabase;
using app::testing::Installation;
using app::testing::PdfText;
using app::testing::TestDir;
using ::testing::HasSubstr;
using ::testing::Not;

const char kHeader[] =
    "SELECT CAST(:ALBARAN AS INTEGER) AS ALBARAN, (SELECT COUNT(*) FROM SNAP_LINEAS) AS LINEAS, "
    "(SELECT SUM(IMPORTE) FROM SNAP_LINEAS) AS TOTAL, CAST(:EMPRESA AS INTEGER) AS E, "
    "CAST(:DELEGACION AS VARCHAR(9)) AS D, CAST(:TIPOFACTURACION AS VARCHAR(9)) AS T "
    "FROM RDB$DATABASE /* COP.COPIA <= 1 */";
const char kLines[] = "SELECT LINEA, IMPORTE FROM SNAP_LINEAS WHERE ALBARAN = :ALBARAN ORDER BY LINEA";

std::string Template() {
  const std::string q = "&#34;";
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport ReportOptions.Name=\"Albaran\">"
         "<TfrxReportPage Name=\"Page1\"><TfrxPageHeader Name=\"PH\" Width=\"700\" Height=\"20\">"
         "<TfrxMemoView Name=\"Pag\" Width=\"700\" Height=\"20\" Text=\"Página [Page] de [TotalPages]\"/>"
         "</TfrxPageHeader><TfrxMasterData Name=\"MD\" Top=\"40\" Width=\"700\" Height=\"20\" "
         "DataSetName=\"Cabecera\"><TfrxMemoView Name=\"Cab\" Width=\"700\" Height=\"20\" Text=\"lineas [Cabecera." +
         q + "LINEAS" + q + "] total [Cabecera." + q + "TOTAL" + q +
         "]\"/></TfrxMasterData><TfrxDetailData Name=\"DD\" Top=\"80\" Width=\"700\" Height=\"20\" "
         "DataSetName=\"Lineas\"><TfrxMemoView Name=\"Lin\" Width=\"700\" Height=\"20\" Text=\"linea [Lineas." +
         q + "LINEA" + q + "]\"/></TfrxDetailData></TfrxReportPage></TfrxReport>";
}


TEST(SnapshotRunTest, ALineCommittedBetweenThePassesDoesNotReachTheDocument) {
  DocumentDatabase db("snapshot_run_test");
  db.Execute("INSERT INTO SISTEMAUSUARIOS (USUARIO, NOMBRE) VALUES ('ANA', 'Ana')");
  db.Execute("CREATE TABLE SNAP_LINEAS (ALBARAN INTEGER, LINEA INTEGER, IMPORTE INTEGER)");
  for (int line = 1; line <= 3; ++line) {
    db.Execute("INSERT INTO SNAP_LINEAS VALUES (80, " + std::to_string(line) + ", 10)");
  }
  db.WriteMetadata(8, {{"Cabecera", kHeader, ""}, {"Lineas", kLines, "Cabecera"}});
  db.AddTemplate(8, "F8", Template());
  db.Disconnect();

  const std::string dir = TestDir();
  const std::string out = dir + "/out/";
  const std::unique_ptr<Installation> installation = app::testing::InstallWithDatabase(dir, db.path(), out);
  const std::string trace = dir + "/trace";
  ASSERT_EQ(::mkfifo(trace.c_str(), 0600), 0);

  const pid_t pid = app::testing::Start(
      installation->exe(),
      {"-tipodoc", "ctAlbaranVenta", "-empresa", "1", "-usuario", "ana", "-delegacion", "01", "-tipofacturacion",
       "TF", "-albaran", "80", "-formulario", "F8"},
      dir + "/so", dir + "/se", {{"PELPRINT_STATEMENT_TRACE", trace}, {"CUPS_SERVER", "/nonexistent/x.sock"}});
  ASSERT_GT(pid, 0);
  // Once the run has ended, one last writer lets the reading loop see the end.
  std::atomic<bool> ended{false};
  int exit_code = -1;
  std::thread waiter([&] {
    exit_code = app::testing::Wait(pid);
    ended = true;
    const int fd = ::open(trace.c_str(), O_WRONLY);
    if (fd >= 0) ::close(fd);
  });

  std::vector<std::string> statements;
  int lines_sent = 0;
  bool inserted = false;
  while (true) {
    // Each record is written by an open, a write and a close of its own.
    const int fd = ::open(trace.c_str(), O_RDONLY);
    if (fd < 0) break;
    std::string record;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) record.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    if (record.empty()) {
      if (ended) break;
      continue;
    }
    // Each statement is two texts, each followed by a NUL byte; several may
    // have come in one open.
    for (size_t start = 0; start < record.size();) {
      const size_t end = record.find('\0', start);
      if (end == std::string::npos) break;
      statements.push_back(record.substr(start, end - start));
      start = record.find('\0', end + 1);
      if (start == std::string::npos) break;
      ++start;
      if (statements.back() == kLines && ++lines_sent == 1) {
        db.Execute("INSERT INTO SNAP_LINEAS VALUES (80, 4, 10)");
        db.Disconnect();
        inserted = true;
      }
    }
  }
  waiter.join();

  ASSERT_TRUE(inserted);
  EXPECT_EQ(exit_code, 0) << app::testing::ReadFile(dir + "/se");
  EXPECT_EQ(app::testing::ReadFile(dir + "/so"), "0\r\n");
  EXPECT_EQ(std::count(statements.begin(), statements.end(), std::string(kHeader)), 2);
  EXPECT_EQ(std::count(statements.begin(), statements.end(), std::string(kLines)), 2);
  const std::string text = PdfText(out + "comprobante.pdf");
  EXPECT_THAT(text, HasSubstr("Página 1 de 1"));
  EXPECT_THAT(text, HasSubstr("lineas 3 total 30"));
  EXPECT_THAT(text, HasSubstr("linea 3"));
  EXPECT_THAT(text, Not(HasSubstr("linea 4")));
}

}  // namespace
