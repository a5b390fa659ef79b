// What template scripts do to the laid-out pages: events that hide objects,
// keep totals, show bands, change heights and texts, and the faults that
// stop a run.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "report/layout/layout.h"
#include "report/template/template_reader.h"
#include "report/testing/fixed_width_measurer.h"
#include "report/testing/memory_dataset.h"
#include "report/testing/xml_attribute.h"

namespace report {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Text for a template attribute.
constexpr auto Escape = XmlAttribute;

// A 400 px page without margins: a master band "MasterData1" (rows of DS,
// 20 px) with memo "Memo1" showing the row's N and "Memo2" the text "x", a
// child band "Child1" with the text "child", a footer with `footer_text`,
// and `script`. `extra` adds attributes (events) to the master band.
std::string Template(const std::string& script, const std::string& footer_text = "end",
                     const std::string& master_extra = "", const std::string& memo1_extra = "",
                     const std::string& footer_extra = "") {
  // Only `script` and `footer_text` pass through Escape; `master_extra`, `memo1_extra` and
  // `footer_extra` are spliced raw into an opening tag, so each must be complete attribute text
  // such as OnBeforePrint="Name".
  std::ostringstream s;
  // The script lives in the report's ScriptText.Text attribute, so its quotes, line breaks and
  // field brackets like <DS."N"> must be escaped to survive the XML reader.
  s << "<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport ScriptText.Text=\"" << Escape(script) << "\">"
    << "<TfrxReportPage Name=\"Page1\" PaperWidth=\"100\" PaperHeight=\"105,83333333\" LeftMargin=\"0\" "
       "RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\">"
    << "<TfrxMasterData Name=\"MasterData1\" Top=\"20\" Height=\"20\" Width=\"377\" DataSetName=\"DS\" "
    << master_extra << ">"
    << "<TfrxMemoView Name=\"Memo1\" Width=\"100\" Height=\"20\" GapX=\"0\" GapY=\"0\" " << memo1_extra
    << " Text=\"[DS.&#34;N&#34;]\"/>"
    << "<TfrxMemoView Name=\"Memo2\" Left=\"100\" Width=\"100\" Height=\"20\" GapX=\"0\" GapY=\"0\" Text=\"x\"/>"
    << "</TfrxMasterData>"
    << "<TfrxFooter Name=\"Footer1\" Top=\"60\" Height=\"20\" Width=\"377\" " << footer_extra << ">"
    << "<TfrxMemoView Name=\"Memo3\" Width=\"200\" Height=\"20\" GapX=\"0\" GapY=\"0\" Text=\""
    << Escape(footer_text) << "\"/></TfrxFooter>"
    << "<TfrxChild Name=\"Child1\" Top=\"100\" Height=\"10\" Width=\"377\">"
    << "<TfrxMemoView Name=\"Memo4\" Width=\"100\" Height=\"10\" GapX=\"0\" GapY=\"0\" Text=\"child\"/>"
    << "</TfrxChild></TfrxReportPage></TfrxReport>";
  return s.str();
}

// One printed text and the y of its box, so tests can check where rows and the footer landed as
// well as what they say.
struct Placed {
  std::string text;
  double top;
};

// Each test lays out a template against the same three rows of DS, where N is 1, 2 and 3, so every
// case below expects three master rows.
class LayoutScriptTest : public ::testing::Test {
 protected:
  // Column "N" with int64 values; the name "DS" given to Add matches the DataSetName and the
  // <DS."N"> references in Template.
  LayoutScriptTest() : rows_({"N"}, {{Value(int64_t{1})}, {Value(int64_t{2})}, {Value(int64_t{3})}}) {
    datasets_.Add(&rows_, "DS");
  }

  // model_ is stored in the fixture before Script::Compile reads it, and LayOut gets the same
  // model; the fixed `now` keeps any date in the output independent of the clock.
  Document Lay(const std::string& xml, int64_t document_steps = kMaxDocumentSteps) {
    model_ = ReadTemplate(xml);
    LayoutOptions options;
    // The whole-document step budget that DocumentBudgetCountsEveryEventOfEveryPass lowers; other
    // tests keep the default.
    options.script_document_steps = document_steps;
    options.now = DateTime{46000.5};
    options.script = Script::Compile(model_);
    // Script messages such as ShowMessage end up in log_, which is never cleared, so a test that
    // calls Lay more than once sees every call's messages.
    options.log = [this](const std::string& message) { log_.push_back(message); };
    return LayOut(model_, datasets_, measurer_, options);
  }

  // Every text of every page with its top, in order.
  std::vector<Placed> TextsOf(const Document& document) {
    std::vector<Placed> out;
    for (const DocumentPage& page : document.pages) {
      for (const Item& item : page.items) {
        // Only TextItem content is collected: frames, rectangles and barcodes are skipped, so
        // expected lists hold memo texts alone.
        if (const auto* text = std::get_if<TextItem>(&item.content)) out.push_back({text->text, item.box.y});
      }
    }
    return out;
  }
  std::vector<std::string> Texts(const std::string& xml, int64_t document_steps = kMaxDocumentSteps) {
    std::vector<std::string> out;
    for (const Placed& placed : TextsOf(Lay(xml, document_steps))) out.push_back(placed.text);
    return out;
  }

  MemoryDataSet rows_;
  DataSetList datasets_;
  FixedWidthMeasurer measurer_;
  ReportModel model_;
  std::vector<std::string> log_;
};

// Every expected list reads page order: per row Memo1's N then Memo2's "x", then the footer's
// Memo3, so a hidden object shows as a missing "x" and a changed text in place.
TEST_F(LayoutScriptTest, EventsChangeWhatPrints) {
  struct Case {
    const char* what;
    std::string xml;
    std::vector<std::string> texts;
  };
  // Passed as master_extra, so the named procedure runs before each master row prints.
  const std::string on_master = "OnBeforePrint=\"MasterData1OnBeforePrint\"";
  const Case cases[] = {
      {"an object hidden on a condition",
       Template("procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\n"
                "begin\n  Memo2.Visible := <DS.\"N\"> <> 2;\nend;\n\nbegin\nend.",
                "end", on_master),
       {"1", "x", "2", "3", "x", "end"}},
      {"a running total printed in the footer",
       Template("var Total: Integer;\n"
                "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\n"
                "begin\n  Total := Total + <DS.\"N\">;\nend;\n\nbegin\nend.",
                "total [Total]", on_master),
       {"1", "x", "2", "x", "3", "x", "total 6"}},
      {"a band shown by Engine.ShowBand",
       Template("procedure Footer1OnBeforePrint(Sender: TfrxComponent);\n"
                "var i: Integer;\nbegin\n  for i := 1 to 2 do Engine.ShowBand(Child1);\nend;\nbegin end.",
                "end", "", "", "OnBeforePrint=\"Footer1OnBeforePrint\""),
       {"1", "x", "2", "x", "3", "x", "child", "child", "end"}},
      {"OnAfterData reading the current row",
       Template("procedure Memo1OnAfterData(Sender: TfrxComponent);\n"
                "begin\n  if <DS.\"N\"> = 3 then Memo1.Text := 'last: ' + Memo1.Text;\nend;\nbegin end.",
                "end", "", "OnAfterData=\"Memo1OnAfterData\""),
       {"1", "x", "2", "x", "last: 3", "x", "end"}},
      {"variables set in the main block and printed",
       Template("var Greeting: String;\n"
                "begin\n  Set('Title', '''Hola''');\n  Greeting := UpperCase('adiós');\n"
                "  Memo2.Text := 'y';\nend.",
                "[Title] [Greeting]"),
       {"1", "y", "2", "y", "3", "y", "Hola ADIÓS"}},
      {"a script function called from a memo, a case over texts and a var parameter",
       Template("procedure Twice(var s: String); begin s := s + s; end;\n"
                "function Named(n: Integer): String;\n"
                "begin\n  case n of 1: Result := 'one'; 2..3: Result := 'many'; end;\n  Twice(Result);\nend;\n"
                "begin end.",
                "[Named(1)] [Named(3)]"),
       {"1", "x", "2", "x", "3", "x", "oneone manymany"}},
      {"band and engine properties read",
       Template("procedure Footer1OnBeforePrint(Sender: TfrxComponent);\n"
                "begin\n  if MasterData1.Visible then\n"
                "    Memo3.Text := FloatToStr(MasterData1.Height) + ' ' + IntToStr(Engine.PageNo);\nend;\nbegin end.",
                "end", "", "", "OnBeforePrint=\"Footer1OnBeforePrint\""),
       {"1", "x", "2", "x", "3", "x", "20 1"}},
      {"the sender's text and font through with",
       Template("procedure Memo1OnBeforePrint(Sender: TfrxComponent);\n"
                "begin\n  with TfrxMemoView(Sender) do Text := '#' + IntToStr(<Line>);\nend;\nbegin end.",
                "end", "", "OnBeforePrint=\"Memo1OnBeforePrint\""),
       {"#1", "x", "#2", "x", "#3", "x", "end"}},
  };
  // SCOPED_TRACE puts the case's `what` into any failure, since all cases share one loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THAT(Texts(c.xml), ElementsAreArray(c.texts));
  }
}

TEST_F(LayoutScriptTest, HeightChangedBeforePrintMovesWhatFollows) {
  // The else branch sets 20 again for rows 2 and 3, so only the first row is 50 high and the later
  // rows move up to follow it.
  const Document document = Lay(Template(
      "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\n"
      "begin\n  if <DS.\"N\"> = 1 then MasterData1.Height := 50 else MasterData1.Height := 20;\nend;\nbegin end.",
      "end", "OnBeforePrint=\"MasterData1OnBeforePrint\""));
  std::vector<double> tops;
  for (const Placed& placed : TextsOf(document)) tops.push_back(placed.top);
  // Rows at 0 (50 high), 50, 70; the footer under them.
  EXPECT_THAT(tops, ElementsAre(0, 0, 50, 50, 70, 70, 90));
}

// [TotalPages] forces a counting pass before the final one; the expected "6 of 1" shows the
// script's Total restarts at zero in each pass (1+2+3, not 12), and the FinalPass guard logs each
// row once.
TEST_F(LayoutScriptTest, EachPassStartsAfresh) {
  // TotalPages needs a second pass: the total must not count the rows twice.
  const Document document = Lay(Template(
      "var Total: Integer;\n"
      "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\n"
      "begin\n  Total := Total + <DS.\"N\">;\n  if Engine.FinalPass then ShowMessage('row ' + IntToStr(<DS.\"N\">));\nend;\n"
      "begin end.",
      "[Total] of [TotalPages]", "OnBeforePrint=\"MasterData1OnBeforePrint\""));
  // The footer's text is the last TextItem, placed after all three rows.
  EXPECT_EQ(TextsOf(document).back().text, "6 of 1");
  EXPECT_THAT(log_, ElementsAre("row 1", "row 2", "row 3"));
}

// Each case hits one interpreter limit: 5000000 steps in an event, 100 nested calls, 16 nested
// Engine.ShowBand, a 4194304-byte text, a failed number conversion, an array bound; the line in
// each message is the script line where it stops.
TEST_F(LayoutScriptTest, ScriptsThatDoNotEndFailWithAClearMessage) {
  struct Case {
    const char* what;
    std::string script;
    const char* message;
  };
  const Case cases[] = {
      {"an endless loop", "var i: Integer;\nbegin\n  while True do\n    i := i + 1;\nend.",
       "Error en el script, línea 4: el script no termina: más de 5000000 pasos en un evento"},
      {"endless recursion", "function F(n: Integer): Integer;\nbegin\n  Result := F(n + 1);\nend;\nbegin\n  F(1);\nend.",
       "Error en el script, línea 1: demasiadas llamadas anidadas (más de 100) al llamar a \"F\""},
      {"a band that shows itself",
       "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\nbegin\n  Engine.ShowBand(MasterData1);\nend;\n"
       "begin end.",
       "Error en el script, línea 3: \"Engine.ShowBand\" anidado demasiadas veces (más de 16)"},
      {"a text doubled without end", "var s: String;\nbegin\n  s := 'x';\n  while True do s := s + s;\nend.",
       "Error en el script, línea 4: texto demasiado largo (más de 4194304 bytes)"},
      {"a value that is no number", "begin\n  Memo1.Left := 'abc';\nend.",
       "Error en el script, línea 2: 'abc' no es un número válido"},
      {"an index past the end", "var a: array[1..2] of Integer;\nbegin\n  a[3] := 1;\nend.",
       "Error en el script, línea 3: índice fuera de los límites de la matriz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case gets the master band's event attribute; in the ShowBand case that event shows its
    // own band, which fires the event again until the nesting limit stops it.
    EXPECT_THAT([&] { Lay(Template(c.script, "end", "OnBeforePrint=\"MasterData1OnBeforePrint\"")); },
                ::testing::ThrowsMessage<ScriptError>(::testing::StrEq(c.message)));
  }
}

// Each row's event keeps within its own budget; the document's budget counts
// every event of every pass, so many rows that each run long stop too.
TEST_F(LayoutScriptTest, DocumentBudgetCountsEveryEventOfEveryPass) {
  // Each event loops 100 times, accumulating into s, roughly 200 counted steps, far under the
  // per-event limit, so only the document budget can stop it.
  const std::string script =
      "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\nvar i, s: Integer;\n"
      "begin\n  for i := 1 to 100 do\n    s := s + i;\nend;\nbegin end.";
  const std::string events = "OnBeforePrint=\"MasterData1OnBeforePrint\"";
  struct Case {
    const char* what;
    int64_t budget;
    const char* message;  // null: the document prints
  };
  // A row's event runs about 200 steps, a pass over the three rows about
  // 600; the layout makes two passes (counting, then the final one).
  const Case cases[] = {
      {"both passes within the budget", 1500, nullptr},
      {"the second pass spends past it", 1000,
       "Error en el script, línea 5: el script no termina: más de 1000 pasos en el documento"},
      {"the first pass spends past it", 500,
       "Error en el script, línea 5: el script no termina: más de 500 pasos en el documento"},
  };
  // With about 600 steps per pass: 1500 covers both passes (about 1200); 1000 is crossed during
  // the second pass; 500 is crossed on the third row of the first pass.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A null message means the layout must finish, checked by the footer's "end" being printed.
    if (c.message == nullptr) {
      EXPECT_THAT(Texts(Template(script, "end", events), c.budget), ::testing::Contains("end"));
    } else {
      EXPECT_THAT([&] { Lay(Template(script, "end", events), c.budget); },
                  ::testing::ThrowsMessage<ScriptError>(::testing::StrEq(c.message)));
    }
  }
}

// Objects placed on the page itself, outside any band (an overlay QR code,
// a stamp), print as the script left them and fire their own events.
TEST_F(LayoutScriptTest, ObjectsOnThePageItselfPrintAsTheScriptLeftThem) {
  struct Case {
    const char* what;
    std::string script;
    std::string extra;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"text set in the main block", "begin\n  PageMemo.Text := 'Pago ' + IntToStr(6 * 7);\nend.", "",
       {"1", "x", "2", "x", "3", "x", "end", "Pago 42"}},
      {"hidden in the main block", "begin\n  PageMemo.Visible := False;\nend.", "",
       {"1", "x", "2", "x", "3", "x", "end"}},
      {"its own event",
       "procedure PageMemoOnBeforePrint(Sender: TfrxComponent);\nbegin\n  PageMemo.Text := 'evento';\nend;\n"
       "begin end.",
       "OnBeforePrint=\"PageMemoOnBeforePrint\"", {"1", "x", "2", "x", "3", "x", "end", "evento"}},
  };
  // Puts a memo and a QR barcode straight under the page element, outside any band, so they print
  // once per page in the state the script leaves them.
  const auto with_page_objects = [](const std::string& script, const std::string& extra) {
    std::string xml = Template(script);
    const std::string page_objects =
        "<TfrxMemoView Name=\"PageMemo\" Left=\"200\" Top=\"300\" Width=\"100\" Height=\"20\" GapX=\"0\" "
        "GapY=\"0\" Text=\"diseño\" " + extra + "/>"
        "<TfrxBarcode2DView Name=\"PageCode\" Left=\"300\" Top=\"300\" Width=\"84\" Height=\"84\" "
        "BarType=\"bcCodeQR\" BarProperties.Encoding=\"qrUTF8BOM\" Text=\"12345678\"/>";
    // Inserting before the master band's opening tag keeps them children of Page1 and ahead of the
    // bands in the document order.
    xml.insert(xml.find("<TfrxMasterData "), page_objects);
    return xml;
  };
  // Data of the first barcode on the first page, or "(none)" so a missing barcode fails the
  // comparison instead of matching.
  const auto code_of = [](const Document& document) {
    for (const Item& item : document.pages.at(0).items) {
      if (const auto* code = std::get_if<BarcodeItem>(&item.content)) return code->data;
    }
    return std::string("(none)");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The design text "diseño" appears in no expected list: each case either sets PageMemo's text
    // or hides it, and the page memo prints after the footer.
    EXPECT_THAT(Texts(with_page_objects(c.script, c.extra)), ElementsAreArray(c.texts));
  }
  // The main block's concatenation becomes the barcode's data in place of the design text.
  EXPECT_EQ(code_of(Lay(with_page_objects("begin\n  PageCode.Text := 'Pago|' + 'Año';\nend.", ""))),
            "Pago|Año");
  // A script that touches nothing leaves the design text as the encoded data.
  EXPECT_EQ(code_of(Lay(with_page_objects("begin end.", ""))), "12345678");
}

}  // namespace
}  // namespace report
