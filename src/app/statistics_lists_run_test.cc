// Whole runs of a statistics report on the demo database with store lists
// that would change the meaning of the demo's data statements if they were
// written in as they are. The demo's statements take the stores twice: as
// text, CAST(':TIENDAS' AS VARCHAR(200)), and as a condition,
// V.TIENDA IN (:TIENDAS). The database is built once with demo/setup.sh
// from this build tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/testing/installation.h"
#include "db/connection.h"
#include "db/query.h"
#include "db/testing/fresh_database.h"

namespace {

namespace fs = std::filesystem;
using app::testing::ReadFile;
using app::testing::RunResult;
using ::testing::HasSubstr;

class StatisticsListsRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    demo_ = (fs::temp_directory_path() / ("pelprint_statistics_lists_" + std::to_string(::getpid()))).string();
    fs::remove_all(demo_);
    const std::string command = "bash '" + std::string(PELPRINT_SOURCE_DIR) + "/demo/setup.sh' '" + demo_ + "' '" +
                                PELPRINT_BINARY_DIR + "' >'" + demo_ + ".setup.log' 2>&1";
    built_ = std::system(command.c_str()) == 0;
  }

  static void TearDownTestSuite() {
    fs::remove_all(demo_);
    fs::remove(demo_ + ".setup.log");
  }

  void SetUp() override {
    ASSERT_TRUE(built_) << "the demo database could not be built:\n" << ReadFile(demo_ + ".setup.log");
  }

  static std::string Documents() { return demo_ + "/documentos/"; }

  // One run of the store follow-up report (type 5981) for `tiendas`,
  // written to `file` in the demo's output folder.
  static RunResult RunFollowUp(const std::string& tiendas, const std::string& file) {
    const std::string dir = demo_ + "/app";
    const std::vector<std::string> args{"-tipodoc", "ctEstadisticaSeguimientosTienda", "-empresa", "1000001",
                                        "-usuario", "demo", "-TIENDAS", tiendas, "-SECCIONES", "1,2,3,4,5",
                                        "-filename", file};
    const pid_t pid = app::testing::Start(dir + "/pelprint", args, dir + "/so", dir + "/se",
                                          {{"CUPS_SERVER", "/nonexistent/pelprint-test.sock"}});
    RunResult result;
    result.exit_code = app::testing::Wait(pid);
    result.out = ReadFile(dir + "/so");
    result.err = ReadFile(dir + "/se");
    return result;
  }

  // The rows of the registry table, counted through a connection of its
  // own that is gone before the next run opens the file.
  static int64_t RegistryRows() {
    db::Connection connection(db::testing::EmbeddedParams(demo_ + "/demo.fdb"));
    connection.Connect();
    db::Query query(connection);
    query.SetSql("SELECT COUNT(*) AS N FROM SISTEMAREGISTRO");
    query.Open();
    return query.FieldByName("N").AsInteger();
  }

  static std::string demo_;
  static bool built_;
};

std::string StatisticsListsRunTest::demo_;
bool StatisticsListsRunTest::built_ = false;

// The document's text as pdftotext reads it, through a file beside it.
std::string PdfText(const std::string& pdf) {
  const std::string text = pdf + ".txt";
  if (std::system(("pdftotext -q '" + pdf + "' '" + text + "'").c_str()) != 0) return "";
  return ReadFile(text);
}

// The first line of the report's heading, which shows the lists.
std::string HeadingLine(const std::string& text) {
  const size_t start = text.find("Ejercicio ");
  if (start == std::string::npos) return text.substr(0, 200);
  return text.substr(start, text.find('\n', start) - start);
}

// Each run in order on the one demo database. The first, an ordinary list,
// lets the program create the registry keys it keeps; no later run may add
// a row to the registry table. The attacking lists begin with all eight
// stores, so that V.TIENDA IN (...) matches every row before it reaches
// their literal; written as they are, the demo's statement ran the subquery
// or the procedure (which writes a row) and the run gave "0".
TEST_F(StatisticsListsRunTest, ListsThatWouldChangeTheStatementAreTextOrRefused) {
  struct Case {
    const char* tiendas;
    const char* out;    // the result line
    const char* shows;  // in the report's heading; nullptr: no document
    const char* error;  // on standard error
  };
  const Case cases[] = {
      {"1,2,3", "0\r\n", "Tiendas 1,2,3 · Secciones 1,2,3,4,5", ""},
      // Between apostrophes the lists are text, shown as they were given.
      {"1,2,3,4,5,6,7,8,'||(SELECT FIRST 1 NOMBRE FROM SISTEMAUSUARIOS)||'", "0\r\n",
       "Tiendas 1,2,3,4,5,6,7,8,'||(SELECT FIRST 1 NOMBRE FROM SISTEMAUSUARIOS)||' · Secciones", ""},
      {"1,2,3,4,5,6,7,8,'||(SELECT ID FROM SP_REG_ADDKEY(0, 99, NULL))||'", "0\r\n",
       "Tiendas 1,2,3,4,5,6,7,8,'||(SELECT ID FROM SP_REG_ADDKEY(0, 99, NULL))||' · Secciones", ""},
      // With fewer stores the database compares the literal with a store
      // number and refuses it as one.
      {"1,2,'||(SELECT FIRST 1 NOMBRE FROM SISTEMAUSUARIOS)||'", "", nullptr,
       "conversion error from string \"||(SELECT FIRST 1 NOMBRE FROM SISTEMAUSUARIOS)||\""},
      {"1,2,'||(SELECT ID FROM SP_REG_ADDKEY(0, 99, NULL))||'", "", nullptr,
       "conversion error from string \"||(SELECT ID FROM SP_REG_ADDKEY(0, 99, NULL))||\""},
      // Written bare, the subquery and the call are no list.
      {"1,2,(SELECT FIRST 1 NOMBRE FROM SISTEMAUSUARIOS)", "", nullptr,
       "La lista de :TIENDAS debe ser una lista de números o textos entre apóstrofos separados por comas: "
       "1,2,(SELECT FIRST 1 NOMBRE FROM SISTEMAUSUARIOS)"},
      {"1,(SELECT ID FROM SP_REG_ADDKEY(0, 99, NULL))", "", nullptr,
       "La lista de :TIENDAS debe ser una lista de números o textos entre apóstrofos separados por comas: "
       "1,(SELECT ID FROM SP_REG_ADDKEY(0, 99, NULL))"},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tiendas);
    const std::string file = "lista" + std::to_string(++run) + ".pdf";
    const int64_t rows = RegistryRows();
    const RunResult r = RunFollowUp(c.tiendas, file);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.exit_code, c.shows != nullptr ? 0 : 1);
    if (c.shows != nullptr) {
      EXPECT_THAT(HeadingLine(PdfText(Documents() + file)), HasSubstr(c.shows));
    } else {
      EXPECT_FALSE(fs::exists(Documents() + file));
      EXPECT_THAT(r.err, HasSubstr(c.error));
    }
    if (run > 1) {
      EXPECT_EQ(RegistryRows(), rows);
    }
  }
}

}  // namespace
