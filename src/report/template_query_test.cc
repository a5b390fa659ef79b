// A template's own query components: statements, parameters, master and
// filter, and what the script does with them. Script text in, printed text
// out, over a small in-memory database: a statement "... from TABLE ..."
// selects TABLE's rows whose columns equal the parameters of the same name.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/text_case.h"
#include "report/report.h"
#include "report/template/template_reader.h"
#include "report/testing/document_texts.h"
#include "report/testing/fixed_width_measurer.h"
#include "report/testing/memory_dataset.h"
#include "report/testing/xml_attribute.h"

namespace report {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// One table of the fake database: each row holds one value per field, in the fields' order.
struct Table {
  std::vector<std::string> fields;
  std::vector<std::vector<Value>> rows;
};

// A QuerySource that records each statement as "component: sql" and answers it from its tables, so
// tests can check both what was printed and which statements ever reached the database.
class MemoryDatabase : public QuerySource {
 public:
  std::unique_ptr<DataSet> Select(const std::string& component, const std::string& sql,
                                  const std::vector<std::pair<std::string, Value>>& parameters) override {
    statements.push_back(component + ": " + sql);
    // The table is the word after "FROM " in the upper-cased statement, up to the next blank or
    // the end: "select * from CLIENTES where CODIGO = :CODIGO" gives CLIENTES; at() throws
    // std::out_of_range for a table the map lacks.
    const std::string upper = platform::AsciiUpper(sql);
    const size_t from = upper.find("FROM ");
    std::string name = upper.substr(from + 5);
    name = name.substr(0, name.find(' '));
    const Table& table = tables.at(name);
    auto rows = std::make_unique<MemoryDataSet>();
    rows->SetFields(table.fields);
    for (const std::vector<Value>& row : table.rows) {
      bool match = true;
      for (const auto& [parameter, value] : parameters) {
        for (size_t f = 0; f < table.fields.size(); ++f) {
          // A parameter filters only when a field has exactly its name, and the comparison is
          // Value's own, so integer 1 matches integer 1 but not the text "01".
          if (table.fields[f] == parameter && row[f] != value) match = false;
        }
      }
      if (match) rows->AddRow(row);
    }
    // Returned already open, on its first matching row.
    rows->Open();
    return rows;
  }

  // ALBARAN 1 has CLIENTE 7 and the LINEAS rows x and y; ALBARAN 2 has CLIENTE 8 and z. With the
  // detail re-run per master row the page prints "-", A1, x, y, A2, z.
  std::map<std::string, Table> tables{
      {"ALBARANES", {{"ALBARAN", "CLIENTE"}, {{int64_t{1}, int64_t{7}}, {int64_t{2}, int64_t{8}}}}},
      {"LINEAS",
       {{"ALBARAN", "ARTICULO"},
        {{int64_t{1}, std::string("x")}, {int64_t{1}, std::string("y")}, {int64_t{2}, std::string("z")}}}},
      {"CLIENTES", {{"CODIGO", "NOMBRE"}, {{int64_t{7}, std::string("ACME")}, {int64_t{8}, std::string("Zeta")}}}},
  };
  std::vector<std::string> statements;
};

// "Parameters" of a query's PropData: each item a short string.
std::string ParametersPropData(const std::vector<std::string>& items) {
  // Builds the name "Parameters" with the bytes around it, then each item behind a marker byte and
  // a one-byte length, then two zero bytes, and returns all of it as upper-case hex for the
  // PropData attribute. An item must stay under 256 bytes to fit its length byte.
  std::string bytes = "\x0A" "Parameters\x01";
  for (const std::string& item : items) bytes += std::string("\x06") + static_cast<char>(item.size()) + item;
  bytes += std::string("\0\0", 2);
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex;
  // High nibble first: byte 0x0A becomes "0A", two characters per byte.
  for (unsigned char c : bytes) {
    hex += kHex[c >> 4];
    hex += kHex[c & 15];
  }
  return hex;
}

// A template with three queries: Cabecera over ALBARANES, Lineas as its detail through Master and
// the ALBARAN parameter, and Cliente with the CODIGO parameter and no band. The page prints the
// memo Titulo as "-" unless the script changes it, then "A" and each ALBARAN of Cabecera, each
// followed by the ARTICULO of its Lineas. lines_sql replaces Lineas' statement for the load tests;
// &#34; writes the quotes inside the attributes.
std::string TemplateWith(const std::string& script, const std::string& lines_sql = "select * from LINEAS where ALBARAN = :ALBARAN") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport ScriptText.Text=\"" + XmlAttribute(script) + "\">"
         "<TfrxDataPage Name=\"Data\">"
         "<TfrxDataQuery Name=\"Cabecera\" UserName=\"Cabecera\" SQL.Text=\"select * from ALBARANES\"/>"
         "<TfrxDataQuery Name=\"Lineas\" UserName=\"Lineas\" Master=\"Cabecera\" SQL.Text=\"" + XmlAttribute(lines_sql) +
         "\" PropData=\"" + ParametersPropData({"Name=\"ALBARAN\" DataType=\"ftInteger\""}) + "\"/>"
         "<TfrxListQuery Name=\"Cliente\" UserName=\"Cliente\" SQL.Text=\"select * from CLIENTES where CODIGO = :CODIGO\" "
         "PropData=\"" + ParametersPropData({"Name=\"CODIGO\" DataType=\"ftInteger\""}) + "\"/>"
         "</TfrxDataPage><TfrxReportPage Name=\"Page1\">"
         "<TfrxReportTitle Name=\"RT\" Top=\"0\" Height=\"20\"><TfrxMemoView Name=\"Titulo\" Width=\"300\" Height=\"20\" Text=\"-\"/></TfrxReportTitle>"
         "<TfrxMasterData Name=\"MD\" Top=\"40\" Height=\"20\" DataSetName=\"Cabecera\">"
         "<TfrxMemoView Name=\"Num\" Width=\"300\" Height=\"20\" Text=\"A[Cabecera.&#34;ALBARAN&#34;]\"/></TfrxMasterData>"
         "<TfrxDetailData Name=\"DD\" Top=\"80\" Height=\"20\" DataSetName=\"Lineas\">"
         "<TfrxMemoView Name=\"Art\" Width=\"300\" Height=\"20\" Text=\"[Lineas.&#34;ARTICULO&#34;]\"/></TfrxDetailData>"
         "</TfrxReportPage></TfrxReport>";
}

std::vector<std::string> Texts(const Document& doc) { return DocumentTexts(doc); }

std::vector<std::string> Print(const std::string& xml, MemoryDatabase& database) {
  Report report;
  report.SetTextMeasurer(std::make_shared<FixedWidthMeasurer>());
  report.LoadFromBytes(xml);
  // The report shares the database without owning it: the empty deleter leaves the caller's object
  // alive, so its statements can still be read after printing.
  report.SetQuerySource(std::shared_ptr<QuerySource>(&database, [](QuerySource*) {}));
  report.PrepareReport();
  return Texts(report.PreparedDocument());
}

TEST(TemplateQueryTest, ScriptsOpenReparameteriseAndFilterTheTemplatesQueries) {
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> printed;
  };
  // The master row's detail is checked for rows before the master's
  // OnBeforePrint runs: a filter set there shows when the band prints even
  // with an empty detail.
  const std::vector<std::string> all{"-", "A1", "x", "y", "A2", "z"};
  const Case cases[] = {
      {"a detail re-runs for each master row with its master's field", "begin end.", all},
      {"ParamByName, Open, FieldByName",
       "begin\n  Cliente.Close;\n  Cliente.ParamByName('codigo').Value := 8;\n  Cliente.Open;\n"
       "  Titulo.Text := Cliente.FieldByName('NOMBRE').AsString + ' ' + Cliente.ParamByName('CODIGO').AsString;\nend.",
       {"Zeta 8", "A1", "x", "y", "A2", "z"}},
      {"SQL.Text replaced, RecordCount",
       "begin\n  Cliente.Close;\n  Cliente.SQL.Text := 'select * from CLIENTES';\n  Cliente.Open;\n"
       "  Titulo.Text := IntToStr(Cliente.RecordCount);\nend.",
       {"2", "A1", "x", "y", "A2", "z"}},
      {"Eof and Next walk the rows",
       "var s: String;\nbegin\n  Cliente.SQL.Text := 'select * from CLIENTES';\n  Cliente.Open;\n"
       "  while not Cliente.Eof do begin s := s + Cliente.FieldByName('NOMBRE').AsString + ';'; Cliente.Next; end;\n"
       "  Titulo.Text := s;\nend.",
       {"ACME;Zeta;", "A1", "x", "y", "A2", "z"}},
      {"Filter and Filtered on the detail",
       "begin\n  Lineas.Filter := 'ARTICULO <> ''y'' AND ALBARAN >= 1';\n  Lineas.Filtered := True;\nend.",
       {"-", "A1", "x", "A2", "z"}},
      {"a filter set for each master row",
       "procedure MDOnBeforePrint(Sender: TfrxComponent);\nbegin\n"
       "  if <Cabecera.\"ALBARAN\"> = 1 then Lineas.Filter := 'ARTICULO = ''y''' else Lineas.Filter := 'ARTICULO = ''z''';\nend;\n"
       "begin\n  Lineas.Filtered := True;\nend.",
       {"-", "A1", "y", "A2", "z"}},
  };
  // A fresh database per case, so no statements carry over from another case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryDatabase database;
    std::string xml = TemplateWith(c.script);
    // Only the per-row filter case needs the master band to print with an empty detail and to run
    // MDOnBeforePrint; 23 is the length of the text replaced, which only the Cabecera band
    // carries.
    if (std::string(c.what).starts_with("a filter set")) {
      xml.replace(xml.find("DataSetName=\"Cabecera\">"), 23, "DataSetName=\"Cabecera\" PrintIfDetailEmpty=\"True\" OnBeforePrint=\"MDOnBeforePrint\">");
    }
    EXPECT_THAT(Print(xml, database), ElementsAreArray(c.printed));
  }
}

// Each refusal is a ScriptError naming the script line where the refused Open, ParamByName or
// Filtered stands.
TEST(TemplateQueryTest, ScriptsCannotMakeAQueryWrite) {
  struct Case {
    std::string script;
    const char* message;
  };
  const Case cases[] = {
      {"begin\n  Cliente.SQL.Text := 'delete from CLIENTES';\n  Cliente.Open;\nend.",
       "Error en el script, línea 3: la consulta \"Cliente\" no es una SELECT: una plantilla no puede modificar la "
       "base de datos"},
      {"begin\n  Cliente.ParamByName('NADA').Value := 1;\nend.",
       "Error en el script, línea 2: la consulta \"Cliente\" no tiene el parámetro \"NADA\""},
      {"begin\n  Lineas.Filter := 'ARTICULO = ';\n  Lineas.Filtered := True;\nend.",
       "Error en el script, línea 3: filtro no válido \"ARTICULO = \""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    MemoryDatabase database;
    EXPECT_THAT([&] { Print(TemplateWith(c.script), database); },
                ::testing::ThrowsMessage<ScriptError>(::testing::StrEq(c.message)));
    // No delete ever reached Select: the refused statement is stopped before the database sees it.
    for (const std::string& statement : database.statements) EXPECT_EQ(statement.find("delete"), std::string::npos);
  }
}

// Each statement becomes Lineas' SQL and must already fail in ReadTemplate, with no database at
// all: a write, a write behind a comment saying select, a write inside a block, and a select that
// locks rows.
TEST(TemplateQueryTest, ATemplateWhoseQueryWritesIsRefusedAtLoadNamingIt) {
  const char* const statements[] = {
      "update ALBARANES set CLIENTE = 0",
      "/* select */ delete from LINEAS",
      "execute block as begin delete from LINEAS; end",
      "select * from LINEAS with lock",
  };
  for (const char* sql : statements) {
    SCOPED_TRACE(sql);
    EXPECT_THAT([&] { ReadTemplate(TemplateWith("begin end.", sql)); },
                ::testing::ThrowsMessage<TemplateError>(::testing::StrEq(
                    "Plantilla no válida: la consulta \"Lineas\" no es una SELECT: una plantilla no puede modificar "
                    "la base de datos")));
  }
}

// The query's statement, filter and parameter expressions must come out of their attributes and
// PropData with &#62; and &#60; expanded.
TEST(TemplateQueryTest, ReadsParametersWithTheirTypesAndExpressions) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport><TfrxDataPage Name=\"Data\">"
      "<TfrxDataQuery Name=\"dsBody\" UserName=\"Cuerpo\" Filtered=\"True\" Filter=\"F_CNT &#62; 0\" "
      "SQL.Text=\"select * from T where DOC = :DOC_ID and D &#62;= :DESDE\" PropData=\"" +
      ParametersPropData({"Name=\"DOC_ID\" DataType=\"ftInteger\" Expression=\"&#60;F_DOC_OUT&#62;\"",
                          "Name=\"DESDE\" DataType=\"ftDateTime\" Expression=\"dtIni.Date\""}) +
      "\"/></TfrxDataPage><TfrxReportPage Name=\"Page1\"/></TfrxReport>";
  const ReportModel model = ReadTemplate(xml);
  ASSERT_EQ(model.queries.size(), 1u);
  const TemplateQuery& q = model.queries[0];
  EXPECT_EQ(q.class_name, "TfrxDataQuery");
  EXPECT_EQ(q.name, "dsBody");
  EXPECT_EQ(q.user_name, "Cuerpo");
  EXPECT_EQ(q.sql, "select * from T where DOC = :DOC_ID and D >= :DESDE");
  EXPECT_EQ(q.filter, "F_CNT > 0");
  EXPECT_TRUE(q.filtered);
  ASSERT_EQ(q.parameters.size(), 2u);
  EXPECT_EQ(q.parameters[0].name, "DOC_ID");
  EXPECT_EQ(q.parameters[0].data_type, "ftInteger");
  EXPECT_EQ(q.parameters[0].expression, "<F_DOC_OUT>");
  EXPECT_EQ(q.parameters[1].expression, "dtIni.Date");
}

TEST(TemplateQueryTest, ParameterExpressionsTakeTheirDeclaredType) {
  MemoryDatabase database;
  std::string xml = TemplateWith("begin end.");
  // The detail's parameter comes from an expression, as text turned integer.
  xml.replace(xml.find(" Master=\"Cabecera\""), 18, "");
  const std::string plain = ParametersPropData({"Name=\"ALBARAN\" DataType=\"ftInteger\""});
  // On the first master row the expression gives "0" + "1" = "01"; declared ftInteger, it must
  // reach the database as integer 1, since the fake database matches only values of the same type
  // and the text "01" would select no lines.
  xml.replace(xml.find(plain), plain.size(),
              ParametersPropData({"Name=\"ALBARAN\" DataType=\"ftInteger\" Expression=\"'0' + IntToStr(&#60;Cabecera.&#34;ALBARAN&#34;&#62;)\""}));
  // The same output as with the master link: each master row still selects its own lines.
  EXPECT_THAT(Print(xml, database), ElementsAre("-", "A1", "x", "y", "A2", "z"));
}

}  // namespace
}  // namespace report
