// Compiling scripts: what loads, and what is refused with the construct and
// its line. What scripts do to the laid-out pages is tested with the layout
// (layout_script_test.cc).

#include "report/script/script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "report/template/template_reader.h"

namespace report {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// A model with a memo "Memo1" on a master band "MasterData1" of dataset
// "DS", a child band "Child1", a report variable "Total" and `script`.
ReportModel ModelWith(const std::string& script) {
  // The master band names MasterData1OnBeforePrint as its OnBeforePrint handler, so test scripts
  // that define that procedure supply a reachable event.
  ReportModel model = ReadTemplate(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport>"
      "<TfrxDataPage Name=\"Data\"/>"
      "<TfrxReportPage Name=\"Page1\">"
      "<TfrxMasterData Name=\"MasterData1\" Top=\"20\" Height=\"20\" DataSetName=\"DS\" "
      "OnBeforePrint=\"MasterData1OnBeforePrint\">"
      "<TfrxMemoView Name=\"Memo1\" Width=\"100\" Height=\"20\" Text=\"x\"/></TfrxMasterData>"
      "<TfrxChild Name=\"Child1\" Top=\"60\" Height=\"20\"/>"
      "</TfrxReportPage></TfrxReport>");
  // Adds the report variable Total with the value "0".
  model.variables.push_back(Variable{"Total", "0", false});
  model.script = script;
  return model;
}

// Returns the ScriptError message, or "" when compiling succeeds, even if it yields no script.
// Exceptions of other types propagate and fail the test.
std::string CompileError(const std::string& script) {
  try {
    Script::Compile(ModelWith(script));
  } catch (const ScriptError& e) {
    return e.what();
  }
  return "";
}

TEST(ScriptCompileTest, AcceptsTheSubset) {
  // Between them, the scripts use declarations, recursion through both Result and the function
  // name, a doubled quote and #13#10 in strings, case on ranges and strings, all loop forms, with,
  // sets, the three comment styles, dataset fields, Set and Engine, and a reachable event handler.
  const char* const scripts[] = {
      "begin end.",
      "var a: Integer; s: String; d: TDateTime; x: array[1..3] of Extended;\n"
      "const K = 3; Name = 'x';\n"
      "procedure P(var v: Integer; w: String); begin v := v + Length(w); end;\n"
      "function F(n: Integer): Integer; begin if n <= 1 then Result := 1 else F := n * F(n - 1); end;\n"
      "begin a := F(K); P(a, Name); x[2] := 1.5; s := 'it''s' + #13#10; s[1] := 'I';\n"
      "  case a of 1, 2: a := 0; 3..9: a := 1; else a := 2; end;\n"
      "  case s of 'a': a := 1; end;\n"
      "  for a := 3 downto 1 do if a = 2 then break else continue;\n"
      "  while a < 5 do Inc(a); repeat Dec(a, 2) until a < 0;\n"
      "  with Memo1 do begin Visible := a > 0; Font.Style := [fsBold, fsItalic]; end;\n"
      "  { brace } (* paren *) // line\n"
      "  Memo1.Memo.Text := FormatFloat('#,##0.00', <DS.\"Amount\"> * 1.21);\n"
      "  Set('Total', 1); Engine.CurY := Engine.CurY + 1; if Engine.FinalPass then exit;\n"
      "end.",
      "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\n"
      "begin TfrxMemoView(Sender).Visible := <DS.\"X\"> > 0; Engine.ShowBand(Child1); end;\n"
      "begin end.",
  };
  for (const char* script : scripts) {
    // A failing check shows the script that caused it.
    SCOPED_TRACE(script);
    EXPECT_EQ(CompileError(script), "");
  }
}

TEST(ScriptCompileTest, NothingToRunGivesNoScript) {
  // An empty script, and one whose main block holds only blank lines, both compile to no script.
  EXPECT_EQ(Script::Compile(ModelWith("")), nullptr);
  EXPECT_EQ(Script::Compile(ModelWith("begin\r\n\r\nend.")), nullptr);
  // A handler the objects name that is empty.
  EXPECT_EQ(Script::Compile(ModelWith("procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\n"
                                      "begin end;\n"
                                      "begin end.")),
            nullptr);
  // One statement with an effect is enough to get a script.
  EXPECT_NE(Script::Compile(ModelWith("begin Memo1.Visible := False; end.")), nullptr);
}

TEST(ScriptCompileTest, RefusesWhatItCannotRunNamingTheConstructAndLine) {
  struct Case {
    std::string script;
    const char* message;
  };
  std::string long_sum = "begin\n  Memo1.Text := 1";
  for (int i = 0; i < 300; ++i) long_sum += " + 1";
  long_sum += ";\nend.";
  // Each message gives the line of the offending token. The type name is quoted in upper case, and
  // a script cut off after a trailing newline is reported on the line past its end.
  const Case cases[] = {
      {"begin\n  goto Fin;\nend.", "Error en el script, línea 2: construcción no admitida \"goto\""},
      {"begin\n  Memo2.Visible := False;\nend.", "Error en el script, línea 2: identificador desconocido \"Memo2\""},
      {"begin\n\n  Memo1.Blink := True;\nend.",
       "Error en el script, línea 3: propiedad o método desconocido \"Memo1.Blink\""},
      {"begin\n  x := Foo(1);\nend.", "Error en el script, línea 2: identificador desconocido \"x\""},
      {"begin\n  Memo1.Text := Foo(1);\nend.", "Error en el script, línea 2: identificador desconocido \"Foo\""},
      {"begin\n  Memo1.Text := 'abc;\nend.", "Error en el script, línea 2: texto sin cerrar"},
      {"begin\n  Memo1.Text := 'a'\n  Memo1.Visible := False;\nend.",
       "Error en el script, línea 3: se esperaba \";\" o \"end\" en lugar de \"Memo1\""},
      {"var L: TList;\nbegin end.", "Error en el script, línea 1: tipo no admitido \"TLIST\""},
      {"begin\n  DS.SQL.Text := 'select';\nend.", "Error en el script, línea 2: propiedad o método desconocido \"DS.SQL\""},
      {"procedure P; begin end;\nbegin\n  P(1);\nend.", "Error en el script, línea 3: \"P\" espera 0 argumentos"},
      {"procedure P(var v: Integer); begin end;\nbegin\n  P(1);\nend.",
       "Error en el script, línea 3: el argumento 1 de \"P\" debe ser una variable"},
      {"{ never closed\nbegin end.", "Error en el script, línea 1: comentario sin cerrar"},
      {long_sum, "Error en el script, línea 2: expresión demasiado compleja"},
      {"begin\n  Memo1.Visible := False;\n", "Error en el script, línea 3: se esperaba una instrucción en lugar de el final del script"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // The whole message must match, not just a part of it.
    EXPECT_EQ(CompileError(c.script), c.message);
  }
}

TEST(ScriptCompileTest, OnlyCheckedWhereAnEventOrTheMainBlockReaches) {
  // Handlers of dialog controls never run, so their unknown names do not
  // refuse the template.
  EXPECT_EQ(CompileError("procedure Button1OnClick(Sender: TfrxComponent);\n"
                         "begin dtBegin.Date := Date; end;\n"
                         "begin end."),
            "");
  EXPECT_EQ(CompileError("procedure Helper; begin dtBegin.Date := Date; end;\n"
                         "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\n"
                         "begin Helper; end;\n"
                         "begin end."),
            "Error en el script, línea 1: identificador desconocido \"dtBegin\"");
}

// Every script of the sample templates either compiles or is refused with a
// message that names a construct and its line. The samples sit next to the
// repository ("../shared/fr3-samples"); the test skips when they are absent.
TEST(ScriptCompileTest, SampleScriptsRunOrAreRefusedByName) {
  // PELPRINT_SOURCE_DIR must be defined when the test is built.
  const std::filesystem::path dir = std::filesystem::path(PELPRINT_SOURCE_DIR) / ".." / "shared" / "fr3-samples";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no samples at " << dir;
  int with_code = 0, runs = 0, refused = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    // Only .fr3 files are read; other files in the folder are passed over.
    if (entry.path().extension() != ".fr3") continue;
    // Read as binary so the reader gets the bytes unchanged.
    std::ifstream file(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    ReportModel model;
    try {
      model = ReadTemplate(bytes.str());
    } catch (const TemplateError&) {
      continue;  // inherited templates: refused by the reader
    }
    try {
      // A null result means there is nothing to run; that template is counted neither as run nor
      // as refused.
      if (Script::Compile(model)) {
        ++with_code;
        ++runs;
      }
    } catch (const ScriptError& e) {
      ++with_code;
      ++refused;
      EXPECT_THAT(e.what(), StartsWith("Error en el script, línea ")) << entry.path().filename();
      // Lists each refusal on standard output, so the refused constructs can be looked over.
      std::cout << "refused " << entry.path().filename().string() << ": " << e.what() << "\n";
    }
  }
  std::cout << "scripts with code: " << with_code << ", run: " << runs << ", refused: " << refused << "\n";
  // At least one sample must compile to a script that runs.
  EXPECT_GT(runs, 0);
}

}  // namespace
}  // namespace report
