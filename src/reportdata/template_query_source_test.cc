/*
 * Checks three behaviours of TemplateQuerySource on a fresh database: that each kind of parameter
 * reads back through a CAST as expected, that a writing statement is refused without reaching the
 * server, and that Select fails after Detach. A third test checks that queries from a dataset list
 * read inside its snapshot. The fixture's statement trace, reset by Mark and counted by Sent,
 * shows what was actually sent.
 */
#include "reportdata/template_query_source.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/error.h"
#include "reportdata/test_fixture.h"

namespace reportdata::testing {
namespace {

using TemplateQuerySourceTest = ReportDataTest;

// Each case casts :P in a one-row select against RDB$DATABASE; for example 7.0 is sent as the
// integer 7 and reads back as int64_t 7, and true reads back as 1.
TEST_F(TemplateQuerySourceTest, SendsEachParameterAsTheStatementTakesIt) {
  struct Case {
    const char* what;
    const char* cast;  // what the statement makes of :P
    report::Value value;
    report::Value read_back;
  };
  const Case cases[] = {
      {"integer", "INTEGER", int64_t{42}, int64_t{42}},
      {"text with an apostrophe", "VARCHAR(20)", std::string("O'Donnell"), std::string("O'Donnell")},
      {"whole double into an integer", "INTEGER", 7.0, int64_t{7}},
      {"fraction into a double", "DOUBLE PRECISION", 2.5, 2.5},
      {"boolean as 1", "INTEGER", true, int64_t{1}},
      {"date and time", "TIMESTAMP", report::DateTime{45322.5}, report::DateTime{45322.5}},
      {"null", "INTEGER", report::Value(), report::Value()},
  };
  // With a null snapshot the source begins its own on the first case, and all later cases read in
  // it.
  TemplateQuerySource source(*connection_, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string sql = std::string("SELECT CAST(:P AS ") + c.cast + ") AS V FROM RDB$DATABASE";
    std::unique_ptr<report::DataSet> rows = source.Select("qPrueba", sql, {{"P", c.value}});
    rows->First();
    ASSERT_FALSE(rows->Eof());
    EXPECT_EQ(rows->FieldValue("V"), c.read_back);
  }
}

TEST_F(TemplateQuerySourceTest, NeverRunsAStatementThatWritesAndFailsOnceDetached) {
  Run("CREATE TABLE PRUEBA (A INTEGER)");
  Run("INSERT INTO PRUEBA VALUES (1)");
  TemplateQuerySource source(*connection_, nullptr);
  // The trace is cleared so that Sent counts only the statements from the refused delete on; zero
  // means nothing reached the server.
  Mark();
  EXPECT_THAT([&] { source.Select("qBorra", "delete from PRUEBA", {}); },
              ::testing::ThrowsMessage<db::Error>(::testing::StrEq(
                  "La consulta \"qBorra\" no es una SELECT: una plantilla no puede modificar la base de datos")));
  EXPECT_EQ(Sent(), 0);
  std::unique_ptr<report::DataSet> rows = source.Select("qLee", "SELECT A FROM PRUEBA", {});
  rows->First();
  EXPECT_EQ(rows->FieldValue("A"), report::Value(int64_t{1}));
  source.Detach();
  // The statement is a valid SELECT, so the refusal here comes from the connection check that
  // Detach set off.
  EXPECT_THAT([&] { source.Select("qLee", "SELECT A FROM PRUEBA", {}); },
              ::testing::ThrowsMessage<db::Error>(::testing::StrEq("La consulta \"qLee\" ya no tiene conexión")));
}

// The template's queries read in the document's snapshot: a row another
// transaction commits after it began does not show.
TEST_F(TemplateQuerySourceTest, ReadsInsideTheDocumentsSnapshot) {
  Run("CREATE TABLE PRUEBA (A INTEGER)");
  Run("INSERT INTO PRUEBA VALUES (1)");
  std::unique_ptr<TReportDataSetList> list = NewList();
  std::shared_ptr<report::QuerySource> source = list->TemplateQueries();
  // This row is committed after the list's source was taken; the expected count of 1 shows the
  // snapshot began before it.
  Run("INSERT INTO PRUEBA VALUES (2)");
  std::unique_ptr<report::DataSet> rows = source->Select("qCuenta", "SELECT COUNT(*) AS N FROM PRUEBA", {});
  rows->First();
  EXPECT_EQ(rows->FieldValue("N"), report::Value(int64_t{1}));
  // Once the list is destroyed, the shared source it handed out can no longer run statements and
  // throws db::Error.
  list.reset();
  EXPECT_THROW(source->Select("qCuenta", "SELECT COUNT(*) AS N FROM PRUEBA", {}), db::Error);
}

}  // namespace
}  // namespace reportdata::testing
