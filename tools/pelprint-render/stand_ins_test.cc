#include "stand_ins.h"

#include <gtest/gtest.h>

#include "report/template/template_reader.h"

namespace render {
namespace {

// Memo texts go inside an XML attribute, hence &lt;V&gt; for <V>. "[V + ' kg']" stays text because
// '+' is not taken as arithmetic. "[Valor * 2] [V]" shows that arithmetic on a longer name
// starting with V does not count for V.
TEST(StandInsTest, KindFollowsHowTheTemplateUsesTheVariable) {
  struct Case {
    const char* memo_text;
    const char* display_format;  // DisplayFormat.Kind, or ""
    StandInKind expected;
  };
  const Case cases[] = {
      {"[V]", "", StandInKind::kText},
      {"Cliente: [V]", "", StandInKind::kText},
      {"[V + ' kg']", "", StandInKind::kText},
      {"[V * 2]", "", StandInKind::kNumber},
      {"[10 - &lt;V&gt;]", "", StandInKind::kNumber},
      {"[FormatFloat('0.00', V)]", "", StandInKind::kNumber},
      {"[Round(V / 3)]", "", StandInKind::kNumber},
      {"[FormatDateTime('dd/mm/yyyy', V)]", "", StandInKind::kDate},
      {"[YearOf(V)]", "", StandInKind::kDate},
      {"[V]", "fkNumeric", StandInKind::kNumber},
      {"[V]", "fkDateTime", StandInKind::kDate},
      {"[Valor * 2] [V]", "", StandInKind::kText},  // another variable's arithmetic
  };
  for (const Case& c : cases) {
    std::string xml = std::string("<TfrxReport><TfrxReportPage Name=\"P\"><TfrxMemoView Name=\"M\" Text=\"") +
                      c.memo_text + "\"";
    // The DisplayFormat.Kind attribute is added only when the case names one, so an empty string
    // leaves the memo without a format.
    if (*c.display_format) xml += std::string(" DisplayFormat.Kind=\"") + c.display_format + "\"";
    xml += "/></TfrxReportPage></TfrxReport>";
    const report::ReportModel model = report::ReadTemplate(xml);
    EXPECT_EQ(GuessStandInKind(model, "V"), c.expected) << c.memo_text << " " << c.display_format;
  }
}

// The script is set on the model after reading a template with an empty page, so only the
// statement can decide the kind. "<V> = 'S'" stays text because the operand after '=' is not a
// digit.
TEST(StandInsTest, KindFollowsHowTheScriptUsesTheVariable) {
  struct Case {
    const char* statement;
    StandInKind expected;
  };
  const Case cases[] = {
      {"if <V> = 1 then Memo1.Text := 'homologación';", StandInKind::kNumber},
      {"if <V> >= -2 then Memo1.Text := 'x';", StandInKind::kNumber},
      {"Memo1.Text := IntToStr(<V>);", StandInKind::kNumber},
      {"Memo1.Text := DateToStr(<V>);", StandInKind::kDate},
      {"if <V> = 'S' then Memo1.Text := 'x';", StandInKind::kText},
      {"Memo1.Text := 'Entorno ' + <V>;", StandInKind::kText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    report::ReportModel model = report::ReadTemplate("<TfrxReport><TfrxReportPage Name=\"P\"/></TfrxReport>");
    model.script = std::string("begin\n  ") + c.statement + "\nend.";
    EXPECT_EQ(GuessStandInKind(model, "V"), c.expected);
  }
}

TEST(StandInsTest, Expressions) {
  EXPECT_EQ(StandInExpression(StandInKind::kText, "Cliente d'Or"), "'Cliente d''Or'");
  EXPECT_EQ(StandInExpression(StandInKind::kNumber, "X"), "1");
  EXPECT_EQ(StandInExpression(StandInKind::kDate, "X"), "EncodeDate(2024, 1, 31)");
}

}  // namespace
}  // namespace render
