// A report variable the script reads and nobody set fails the preparation
// with a ScriptError that names it, whichever way the script reads it, so
// that a caller (pelprint-render's stand-ins) can give it a value.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "report/report.h"
#include "report/testing/fixed_width_measurer.h"
#include "report/testing/xml_attribute.h"

namespace report {
namespace {

TEST(ScriptVariablesTest, AVariableNobodySetIsNamedByTheError) {
  struct Case {
    const char* statement;
    const char* message;
  };
  const Case cases[] = {
      {"if <HOMOLOGACAO> = 1 then Memo1.Text := 'h';",
       "Error en el script, línea 2: variable desconocida <HOMOLOGACAO>"},
      {"Memo1.Text := Get('HOMOLOGACAO');", "Error en el script, línea 2: variable desconocida \"HOMOLOGACAO\""},
      {"Memo1.Text := Report.Variables['HOMOLOGACAO'];",
       "Error en el script, línea 2: variable desconocida \"HOMOLOGACAO\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    Report report;
    report.SetTextMeasurer(std::make_shared<FixedWidthMeasurer>());
    report.LoadFromBytes("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport ScriptText.Text=\"" +
                         XmlAttribute(std::string("begin\n  ") + c.statement + "\nend.") +
                         "\"><TfrxReportPage Name=\"Page1\"><TfrxReportTitle Name=\"T\" Height=\"20\">"
                         "<TfrxMemoView Name=\"Memo1\" Width=\"100\" Height=\"20\" Text=\"-\"/>"
                         "</TfrxReportTitle></TfrxReportPage></TfrxReport>");
    report.PrepareReport();
    std::string name;
    try {
      report.PreparedPages();
    } catch (const ScriptError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
      name = e.unknown_variable();
    }
    EXPECT_EQ(name, "HOMOLOGACAO");
  }
}

}  // namespace
}  // namespace report
