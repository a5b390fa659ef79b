// Running scripts: tables of script text in, the texts a memo prints and
// the lines ShowMessage logs out. A small host stands in for the layout:
// three rows of DS (N = 1, 2, 3), each firing the master band's
// OnBeforePrint, the memo's OnAfterData and the band's OnAfterPrint, between
// the report's start and stop. The template also has a parameter form,
// DialogPage1, with an edit, a check box, a date edit and a combo box.

#include "report/script/script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/regional.h"
#include "report/testing/memory_dataset.h"
#include "report/template/template_reader.h"

namespace report {
namespace {

// Builds the fixed template every case runs against. It has a report with start and stop handlers,
// one master band over DS with before- and after-print handlers, Memo1 with an after-data handler,
// and the dialog page DialogPage1. It then sets the script text to test, so every case relies on
// these exact object and handler names.
ReportModel ModelWith(const std::string& script) {
  // Decimals use a comma here (Date="45000,5"), and the combo's items are split at CR LF, so
  // ItemIndex 1 reads "dos" in the form case.
  ReportModel model = ReadTemplate(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
      "<TfrxReport OnStartReport=\"ReportOnStart\" OnStopReport=\"ReportOnStop\">"
      "<TfrxReportPage Name=\"Page1\">"
      "<TfrxMasterData Name=\"MasterData1\" Top=\"20\" Height=\"20\" DataSetName=\"DS\" "
      "OnBeforePrint=\"MasterData1OnBeforePrint\" OnAfterPrint=\"MasterData1OnAfterPrint\">"
      "<TfrxMemoView Name=\"Memo1\" Width=\"100\" Height=\"20\" Text=\"x\" OnAfterData=\"Memo1OnAfterData\"/>"
      "</TfrxMasterData></TfrxReportPage>"
      "<TfrxDialogPage Name=\"DialogPage1\" Caption=\"Filtro\">"
      "<TfrxEditControl Name=\"Edit1\" Text=\"Norte\"/>"
      "<TfrxCheckBoxControl Name=\"CheckBox1\" Checked=\"True\" OnClick=\"CheckBox1OnClick\"/>"
      "<TfrxGroupBoxControl Name=\"GroupBox1\">"
      "<TfrxDateEditControl Name=\"DateEdit1\" Date=\"45000,5\"/></TfrxGroupBoxControl>"
      "<TfrxComboBoxControl Name=\"ComboBox1\" ItemIndex=\"1\" Items.Text=\"uno&#13;&#10;dos\"/>"
      "<TfrxButtonControl Name=\"Button1\" ModalResult=\"1\"/></TfrxDialogPage></TfrxReport>");
  // The report variable Total starts at "0", as does the host's own entry in variables_.
  model.variables.push_back(Variable{"Total", "0", false});
  model.script = script;
  return model;
}

// Answers the run's questions about data, variables and layout. Only DS.N and the variables map
// give real answers; layout calls do nothing or return fixed sizes. ShowMessage lines are kept in
// order in `log`.
class Host : public ScriptHost {
 public:
  // Spanish formats are what make the expected dates read "15/03/2023" and "02/01/2024". DS has
  // one column N with rows 1, 2 and 3.
  Host() : regional_(platform::RegionalFormatsFor("es_ES")), ds_({"N"}, {{int64_t{1}}, {int64_t{2}}, {int64_t{3}}}) {
    // Opened here so that DS.RecordCount can read 3 from the first row.
    ds_.Open();
  }

  // Only DS.N resolves, and it yields whatever RunRows last stored in `row`. Any other field
  // reports not found.
  bool Field(const std::string& dataset, const std::string& field, Value& out) override {
    if (dataset != "DS" || field != "N") return false;
    out = row;
    return true;
  }
  // Each read compiles the stored expression text again and evaluates it against this host. A
  // later SetVariable therefore changes what the next read returns.
  bool Variable(const std::string& name, Value& out) override {
    auto it = variables_.find(name);
    if (it == variables_.end()) return false;
    // With Total kept as "0" and Set storing new text, the Set-and-Get case reads 10, then 30,
    // then 60.
    out = Expression::Compile(it->second)->Evaluate(*this);
    return true;
  }
  // There are no object properties, and every aggregate reads as a null Value.
  bool ObjectProperty(const std::string&, const std::string&, Value&) override { return false; }
  Value Aggregate(const AggregateRef&) override { return Value(); }
  const platform::RegionalFormats& Regional() const override { return regional_; }
  DataSet* FindDataSet(const std::string& name) override { return name == "DS" ? &ds_ : nullptr; }
  void SetVariable(const std::string& name, const std::string& expression) override {
    variables_[name] = expression;
  }
  // The layout calls change nothing. Geometry is fixed at 700 by 1000 with 100 free, there is one
  // page, and every pass counts as the final one.
  void ShowBand(const Band&) override {}
  void NewPage() override {}
  void NewColumn() override {}
  double CurY() override { return 0; }
  void SetCurY(double) override {}
  double FreeSpace() override { return 100; }
  double PageHeight() override { return 1000; }
  double PageWidth() override { return 700; }
  int PageNo() override { return 1; }
  int TotalPages() override { return 1; }
  bool FinalPass() override { return true; }
  // Each message the script shows is appended in order; RunRows copies the whole list into
  // Outcome.
  void Log(const std::string& message) override { log.push_back(message); }

  // The value DS.N yields; it stays 0 until RunRows sets the first row.
  int64_t row = 0;
  std::vector<std::string> log;

 private:
  platform::RegionalFormats regional_;
  // Starts Total at "0", matching the model's variable, so the first Get reads 0.
  std::map<std::string, std::string> variables_{{"Total", "0"}};
  MemoryDataSet ds_;
};

// `printed` holds the memo text of each row after OnAfterData; `log` holds every message shown
// during the run.
struct Outcome {
  std::vector<std::string> printed;
  std::vector<std::string> log;
};

// Runs `script` over the three rows; a step budget keeps endless loops short.
Outcome RunRows(const std::string& script, Host& host) {
  // Each call builds a new model, so cases share no compiled script or object state.
  ReportModel model = ModelWith(script);
  // The last argument is the step budget. The non-terminating loops therefore fail with "más de
  // 10000 pasos" instead of running to kMaxSteps.
  ScriptRun run(Script::Compile(model), model, host, 10000);
  // Both lookups are dereferenced unchecked; ModelWith always defines MasterData1 and Memo1.
  const Band& band = *model.FindBand("MasterData1");
  const View& memo = *model.FindView("Memo1");
  Outcome out;
  // Start runs before any row and Stop after the last. In the events case, ReportOnStart already
  // sees count = 10 from the main block, and ReportOnStop runs after every row.
  run.Start();
  // Each row fires its events in a fixed order: the band's OnBeforePrint, then the memo's
  // OnAfterData, then the band's OnAfterPrint.
  for (int64_t n = 1; n <= 3; ++n) {
    host.row = n;
    run.Fire(band, ScriptEvent::kBeforePrint);
    // Each row passes the design text "x" again. The result is "x" unless a handler wrote
    // Memo1.Text during that row: in the events case row 2 prints "dos" and row 3 is back to "x".
    out.printed.push_back(run.AfterData(memo, memo.text));
    run.Fire(band, ScriptEvent::kAfterPrint);
  }
  // Faults thrown by any event propagate out of RunRows unchanged; the fault tests catch them
  // there.
  run.Stop();
  out.log = host.log;
  return out;
}

// Only the header is built; `body` must bring its own var section and begin ... end;. The name
// must match an event attribute of the template for the routine to be bound.
std::string Handler(const std::string& name, const std::string& body) {
  return "procedure " + name + "(Sender: TfrxComponent);\n" + body + "\n";
}
// Cases using it append "begin end." as an empty main block so the program is complete.
std::string OnBefore(const std::string& body) { return Handler("MasterData1OnBeforePrint", body); }

// Each case runs a whole program over the three rows with its own Host and compares both the
// printed texts and the log. For example, "for up to a field" loops 1 to N, so row 2 builds "12".
TEST(ScriptRunTest, PrintsAndLogsWhatTheScriptSays) {
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> printed;
    std::vector<std::string> log;
  };
  using V = std::vector<std::string>;
  // What the memo prints on each row when no handler writes Memo1.Text.
  const V xs{"x", "x", "x"};
  // Worked rows: in break and continue, N=2 skips evens and breaks once i > 4, giving "13". In var
  // parameters, N=3 doubles n to 6, m stays 7, and 27 Feb 2024 + 3 falls on 1 March because 2024
  // has 29 February. In the library case, N=2 deletes two characters from 'abcdef' to give 'adef',
  // inserts '-' to give 'a-def', IntToHex(510, 4) gives "01FE", and High(s) is the length, 5.
  const Case cases[] = {
      {"for up to a field",
       OnBefore("var i: Integer; s: String;\nbegin\n  for i := 1 to <DS.\"N\"> do s := s + IntToStr(i);\n"
                "  Memo1.Text := s;\nend;") + "begin end.",
       {"1", "12", "123"}, {}},
      {"while, repeat and downto in the main block",
       "var i: Integer;\nbegin\n  i := 3;\n  while i > 0 do begin ShowMessage('w' + IntToStr(i)); Dec(i); end;\n"
       "  repeat Inc(i, 2) until i >= 5;\n  ShowMessage(IntToStr(i));\n"
       "  for i := 2 downto 1 do ShowMessage('d' + IntToStr(i));\nend.",
       xs, {"w3", "w2", "w1", "6", "d2", "d1"}},
      {"break and continue",
       OnBefore("var i: Integer; s: String;\nbegin\n  for i := 1 to 10 do begin\n"
                "    if i mod 2 = 0 then continue;\n    if i > 2 * <DS.\"N\"> then break;\n"
                "    s := s + IntToStr(i);\n  end;\n  Memo1.Text := s;\nend;") + "begin end.",
       {"1", "13", "135"}, {}},
      {"var parameters change the caller's variables, value parameters do not",
       "procedure Twice(var v: Integer; w: Integer);\nbegin v := v * 2; w := 0; end;\n" +
           OnBefore("var n, m, y, mo, d: Integer;\nbegin\n  n := <DS.\"N\">; m := 7; Twice(n, m);\n"
                    "  DecodeDate(EncodeDate(2024, 2, 27) + <DS.\"N\">, y, mo, d);\n"
                    "  Memo1.Text := IntToStr(n) + '/' + IntToStr(m) + ' ' + IntToStr(d) + '.' + IntToStr(mo);\n"
                    "end;") + "begin end.",
       {"2/7 28.2", "4/7 29.2", "6/7 1.3"}, {}},
      {"case of numbers, ranges, texts and else",
       OnBefore("var s: String;\nbegin\n  case <DS.\"N\"> of\n    1: s := 'uno';\n    2..3: s := 'varios';\n"
                "  else s := 'otro';\n  end;\n  case s of 'uno': s := s + '!'; end;\n  Memo1.Text := s;\nend;") +
           "begin end.",
       {"uno!", "varios", "varios"}, {}},
      {"functions of the shared library and the interpreter's own",
       OnBefore("var s: String; a: array[2..4] of Integer;\nbegin\n  s := 'abcdef'; Delete(s, 2, <DS.\"N\">);\n"
                "  Insert('-', s, 2);\n  Memo1.Text := s + ' ' + IntToHex(<DS.\"N\"> * 255, 4) + ' ' +\n"
                "    QuotedStr(Iif(Odd(<DS.\"N\">), 'i', 'p')) + ' ' + FloatToStr(Power(2, <DS.\"N\">)) + ' ' +\n"
                "    IntToStr(Low(a)) + '..' + IntToStr(High(a)) + ' ' + IntToStr(High(s));\nend;") +
           "begin end.",
       {"a-cdef 00FF 'i' 2 2..4 6", "a-def 01FE 'p' 4 2..4 5", "a-ef 02FD 'i' 8 2..4 4"}, {}},
      {"report variables through Set and Get",
       OnBefore("begin\n  Set('Total', Get('Total') + <DS.\"N\"> * 10);\n  ShowMessage(Get('Total'));\nend;") +
           "begin end.",
       xs, {"10", "30", "60"}},
      {"the events in their order, with the globals they share",
       "var count: Integer;\n" + Handler("ReportOnStart", "begin ShowMessage('start ' + IntToStr(count)); end;") +
           OnBefore("begin Inc(count); ShowMessage('before ' + IntToStr(<DS.\"N\">)); end;") +
           Handler("Memo1OnAfterData", "begin if <DS.\"N\"> = 2 then Memo1.Text := 'dos'; end;") +
           Handler("MasterData1OnAfterPrint", "begin ShowMessage('after ' + IntToStr(count)); end;") +
           Handler("ReportOnStop", "begin ShowMessage('stop ' + IntToStr(count)); end;") +
           "begin count := 10; end.",
       {"x", "dos", "x"},
       {"start 10", "before 1", "after 11", "before 2", "after 12", "before 3", "after 13", "stop 13"}},
      {"a function of the script, recursive, with Result and its own name",
       "function Fact(n: Integer): Integer;\nbegin if n <= 1 then Result := 1 else Fact := n * Fact(n - 1); end;\n" +
           OnBefore("begin Memo1.Text := IntToStr(Fact(<DS.\"N\"> + 2)); end;") + "begin end.",
       {"6", "24", "120"}, {}},
  };
  // A fresh Host per case keeps log, variables and row from leaking between cases; SCOPED_TRACE
  // names the failing case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host host;
    const Outcome out = RunRows(c.script, host);
    EXPECT_EQ(out.printed, c.printed);
    EXPECT_EQ(out.log, c.log);
  }
}

TEST(ScriptRunTest, FaultsStopTheRunNamingTheLine) {
  struct Case {
    std::string script;
    const char* message;
  };
  // The array case passes row 1 (index 2) and fails on row 2 (index 3 > 2). The DaysInMonth case
  // fails on row 1 with month 13. The recursion case hits kMaxCallDepth, 100.
  const Case cases[] = {
      {OnBefore("var i: Integer;\nbegin\n  while True do Inc(i);\nend;") + "begin end.",
       "Error en el script, línea 4: el script no termina: más de 10000 pasos en un evento"},
      {"function F(n: Integer): Integer;\nbegin Result := F(n + 1); end;\nbegin\n  F(1);\nend.",
       "Error en el script, línea 1: demasiadas llamadas anidadas (más de 100) al llamar a \"F\""},
      {OnBefore("var a: array[1..2] of Integer;\nbegin\n  a[<DS.\"N\"> + 1] := 1;\nend;") + "begin end.",
       "Error en el script, línea 4: índice fuera de los límites de la matriz"},
      {OnBefore("begin\n  Memo1.Text := IntToStr(DaysInMonth(2024, <DS.\"N\"> + 12));\nend;") + "begin end.",
       "Error en el script, línea 3: mes no válido"},
      {"begin\n  Memo1.Text := StrToInt('12x');\nend.",
       "Error en el script, línea 2: '12x' no es un número entero válido"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Host host;
    // ThrowsMessage on ScriptError matches both ScriptFault and ScriptLimit, since both derive
    // from it.
    EXPECT_THAT([&] { RunRows(c.script, host); }, ::testing::ThrowsMessage<ScriptError>(::testing::StrEq(c.message)));
  }
}

// Only the log is compared. In nested routines, Outer(2) adds (1+2+3)*2 = 12 and Twice gives
// Inner(12) = 12+12 = 24. Outer(1) starts total again, giving 6 and 12. Sum(4) recurses 1+2+3+4 =
// 10.
TEST(ScriptRunTest, RunsExceptionsListsArraysNestedRoutinesAndForms) {
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> log;
  };
  // Worked values: c := m copies, so zeroing c[2,3] leaves m[2,3] at 23. IndexOf('PERA') finds
  // "pera" at 1. The CommaText with an empty field and a doubled quote yields four items, the last
  // d"e. After the outer handler ends, ExceptionMessage reads empty, so the log shows "[]".
  const Case cases[] = {
      {"except catches a conversion error and ExceptionMessage gives its message",
       "var i: Integer;\nbegin\n  try\n    i := StrToInt('x');\n    ShowMessage('no');\n  except\n"
       "    ShowMessage('fallo: ' + ExceptionMessage);\n  end;\n  ShowMessage('sigue');\nend.",
       {"fallo: 'x' no es un número entero válido", "sigue"}},
      {"raise runs the finally block on its way to the handler that names its class",
       "begin\n  try\n    try\n      ShowMessage('a');\n      raise Exception.Create('alto');\n      ShowMessage('no');\n"
       "    finally\n      ShowMessage('finally');\n    end;\n  except\n"
       "    on E: EConvertError do ShowMessage('otra clase');\n    on E: Exception do ShowMessage('capturada ' + E.Message);\n"
       "  end;\nend.",
       {"a", "finally", "capturada alto"}},
      {"raise without an exception raises the one being handled again; else takes what no class took",
       "begin\n  try\n    try\n      raise Exception.Create('x');\n    except\n      ShowMessage('1');\n      raise;\n"
       "    end;\n  except\n    on EMathError do ShowMessage('no');\n  else\n    ShowMessage('2 ' + ExceptionMessage);\n"
       "  end;\n  ShowMessage('[' + ExceptionMessage + ']');\nend.",
       {"1", "2 x", "[]"}},
      {"finally runs when Exit, Break and Continue leave the block",
       "function F: Integer;\nbegin\n  try\n    Result := 1;\n    Exit;\n  finally\n    ShowMessage('f');\n  end;\n"
       "end;\nvar i: Integer;\nbegin\n  ShowMessage(IntToStr(F));\n  for i := 1 to 3 do\n    try\n"
       "      if i = 1 then Continue;\n      if i = 2 then Break;\n    finally\n      ShowMessage('i' + IntToStr(i));\n"
       "    end;\nend.",
       {"f", "1", "i1", "i2"}},
      {"a string list: Add, Sort, CommaText, IndexOf, Count, Strings and the default index, Delete, Text, Clear",
       "var L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Add('pera'); L.Add('Manzana'); L.Add('uva verde');\n"
       "  L.Sort;\n  ShowMessage(L.CommaText);\n"
       "  ShowMessage(IntToStr(L.IndexOf('PERA')) + ' ' + IntToStr(L.IndexOf('kiwi')) + ' ' + IntToStr(L.Count) + ' ' +\n"
       "    L[0] + ' ' + L.Strings[2]);\n  L.Delete(0);\n  L[0] := 'higo';\n  L.Strings[1] := 'uva';\n  ShowMessage(L.Text);\n"
       "  L.CommaText := 'a, \"b c\",,\"d\"\"e\"';\n"
       "  ShowMessage(IntToStr(L.Count) + ':' + L[1] + ':' + L[2] + ':' + L[3]);\n"
       "  L.Text := 'x' + #13#10 + 'y' + #10;\n  ShowMessage(IntToStr(L.Add('z')) + ' ' + L.CommaText);\n"
       "  L.Clear;\n  ShowMessage(IntToStr(L.Count));\n  L.Free;\nend.",
       {"Manzana,pera,\"uva verde\"", "1 -1 3 Manzana uva verde", "higo\r\nuva\r\n", "4:b c::d\"e", "2 x,y,z", "0"}},
      {"a list filled in one event is read in the next, as a template keeps group totals",
       "var List: TStringList;\n" +
           Handler("ReportOnStart", "begin List := TStringList.Create; end;") +
           OnBefore("begin List.Add(IntToStr(<DS.\"N\"> * 5)); end;") +
           Handler("ReportOnStop", "begin ShowMessage(List.CommaText + ' ' + List[List.Count - 1]); List.Free; end;") +
           "begin end.",
       {"5,10,15 15"}},
      {"arrays of two dimensions, written either way, copied as values",
       "var m, c: array[1..2, 1..3] of Integer; n: array[0..1] of array[0..1] of String; i, j: Integer;\n"
       "begin\n  for i := 1 to 2 do\n    for j := 1 to 3 do m[i, j] := i * 10 + j;\n"
       "  n[1][0] := 'x'; n[0, 1] := 'y';\n  c := m;\n  c[2, 3] := 0;\n"
       "  ShowMessage(IntToStr(m[2, 3]) + ' ' + IntToStr(m[1][2]) + ' ' + n[1, 0] + n[0][1] + ' ' +\n"
       "    IntToStr(High(m)) + IntToStr(High(m[1])) + ' ' + IntToStr(c[2][3]));\nend.",
       {"23 12 xy 23 0"}},
      {"nested routines read and change the variables and parameters of the routines around them",
       "procedure Outer(n: Integer);\nvar total: Integer;\n  procedure AddUp(k: Integer);\n  begin\n"
       "    total := total + k * n;\n  end;\n  function Twice: Integer;\n    function Inner(x: Integer): Integer;\n"
       "    begin\n      Inner := x + total;\n    end;\n  begin\n    Result := Inner(total);\n  end;\n"
       "var i: Integer;\nbegin\n  for i := 1 to 3 do AddUp(i);\n  ShowMessage(IntToStr(total) + ' ' + IntToStr(Twice));\n"
       "end;\nfunction Sum(n: Integer): Integer;\n  procedure Add(k: Integer);\n  begin\n    Result := Result + k;\n"
       "    if k < n then Add(k + 1);\n  end;\nbegin\n  Add(1);\nend;\n"
       "begin\n  Outer(2);\n  Outer(1);\n  ShowMessage(IntToStr(Sum(4)));\nend.",
       {"12 24", "6 12", "10"}},
      {"RecordCount of a dataset",
       OnBefore("begin if <DS.\"N\"> = 1 then ShowMessage(IntToStr(DS.RecordCount)); end;") + "begin end.", {"3"}},
      {"a form reads as the designer left it, accepted unchanged, its handlers never run; what the script writes "
       "stays",
       Handler("CheckBox1OnClick", "begin ShowMessage('clic'); end;") +
           "begin\n  if DialogPage1.ShowModal = mrOk then\n"
       "    ShowMessage(DialogPage1.Caption + '|' + Edit1.Text + '|' + IntToStr(ComboBox1.ItemIndex) + '|' +\n"
       "      ComboBox1.Items[ComboBox1.ItemIndex] + '|' + DateToStr(DateEdit1.Date) + '|' +\n"
       "      IIF(CheckBox1.Checked, 'sí', 'no') + '|' + IntToStr(Button1.ModalResult));\n"
       "  Edit1.Text := 'Sur';\n  CheckBox1.Checked := False;\n  ComboBox1.Items.Add('tres');\n"
       "  DateEdit1.Date := EncodeDate(2024, 1, 2);\n"
       "  ShowMessage(Edit1.Text + '|' + IIF(CheckBox1.Checked, 'sí', 'no') + '|' + ComboBox1.Items.CommaText + '|' +\n"
       "    DateToStr(DateEdit1.Date));\nend.",
       {"Filtro|Norte|1|dos|15/03/2023|sí|1", "Sur|no|uno,dos,tres|02/01/2024"}},
  };
  // A new Host for each case again, so each log holds only that script's messages.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host host;
    EXPECT_EQ(RunRows(c.script, host).log, c.log);
  }
}

// Exceptions that no handler catches, and passed bounds, end the run with the raising line. The
// step and list-size bounds are ScriptLimit, so the except blocks around them never log 'no'.
TEST(ScriptRunTest, ExceptionsAndBoundsEndTheRunNamingTheLine) {
  struct Case {
    std::string script;
    const char* message;
  };
  // Twenty-one doublings of 'x' give 2^21 = 2097152 bytes. That fits one text, but two Adds of it
  // take the list to the kMaxText bound of 4194304 bytes, and the second Add fails.
  const std::string doubling = "var s: String; i: Integer; L: TStringList;\nbegin\n  s := 'x';\n"
                               "  for i := 1 to 21 do s := s + s;\n  L := TStringList.Create;\n  try\n"
                               "    L.Add(s); L.Add(s);\n  except\n    ShowMessage('no');\n  end;\nend.";
  // A declared 1000 by 1000 array is refused on its declaration line. B is nested in A and cannot
  // be named from the main block.
  const Case cases[] = {
      {"begin\n  ShowMessage('a');\n  raise Exception.Create('sin stock');\nend.",
       "Error en el script, línea 3: sin stock"},
      {"begin\n  try\n    raise Exception.Create('uno');\n  except\n    on E: EConvertError do ShowMessage('no');\n"
       "  end;\nend.",
       "Error en el script, línea 3: uno"},
      {"begin\n  try\n    ShowMessage('a');\n  finally\n    raise Exception.Create('en finally');\n  end;\nend.",
       "Error en el script, línea 5: en finally"},
      {"begin\n  raise;\nend.", "Error en el script, línea 2: \"raise\" sin excepción fuera de un bloque \"except\""},
      {"begin\n  raise 'texto';\nend.",
       "Error en el script, línea 2: \"raise\" espera una excepción (Exception.Create('...'))"},
      {"var i: Integer;\nbegin\n  try\n    while True do Inc(i);\n  except\n    ShowMessage('no');\n  end;\nend.",
       "Error en el script, línea 4: el script no termina: más de 10000 pasos en un evento"},
      {doubling, "Error en el script, línea 7: lista demasiado larga (más de 4194304 bytes)"},
      {"var L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n  L.Delete(1);\nend.",
       "Error en el script, línea 5: índice fuera de los límites de la lista"},
      {"var m: array[1..2, 1..2] of Integer;\nbegin\n  m[1, 3] := 1;\nend.",
       "Error en el script, línea 3: índice fuera de los límites de la matriz"},
      {"var m: array[1..2] of Integer;\nbegin\n  m[1, 1] := 1;\nend.",
       "Error en el script, línea 3: demasiados índices para la matriz"},
      {"begin\n  try\n    ShowMessage('a')\n  end;\nend.",
       "Error en el script, línea 4: se esperaba \";\", \"except\" o \"finally\" en lugar de \"end\""},
      {"var m: array[1..1000, 1..1000] of Integer;\nbegin\nend.",
       "Error en el script, línea 1: tamaño de matriz no admitido"},
      {"begin\n  ShowMessage(Edit1.Colour);\nend.",
       "Error en el script, línea 2: propiedad o método desconocido \"Edit1.Colour\""},
      {"procedure A;\n  procedure B;\n  begin\n  end;\nbegin\nend;\nbegin\n  B;\nend.",
       "Error en el script, línea 8: identificador desconocido \"B\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Host host;
    EXPECT_THAT([&] { RunRows(c.script, host); }, ::testing::ThrowsMessage<ScriptError>(::testing::StrEq(c.message)));
  }
}

// Nesting depth is checked when the script compiles. 150 parentheses fail before anything runs,
// while 60 compile and run, showing "1".
TEST(ScriptRunTest, RefusesExpressionsNestedTooDeep) {
  // 150 opening parentheses, then 1, then 150 closing ones.
  const std::string nested = std::string(150, '(') + "1" + std::string(150, ')');
  ReportModel model = ModelWith("begin\n  Memo1.Text := IntToStr(" + nested + ");\nend.");
  EXPECT_THAT([&] { Script::Compile(model); },
              ::testing::ThrowsMessage<ScriptError>(
                  ::testing::StrEq("Error en el script, línea 2: demasiados niveles de anidamiento")));
  // Only the script text of `fine` is used; RunRows builds its own model from it.
  ReportModel fine = ModelWith("begin\n  ShowMessage(IntToStr(" + std::string(60, '(') + "1" +
                               std::string(60, ')') + "));\nend.");
  Host host;
  EXPECT_EQ(RunRows(fine.script, host).log, std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace report
