/*
 * Checks that TextTemplate::Compile splits memo text into literal runs and bracketed expressions,
 * and that Expand evaluates each bracket against a MemoryContext. Results are formatted by that
 * context's regional settings. A fixture fills a Spanish and an English context with the same
 * fields and system variables, so one template can be checked under both locales. Cases cover
 * inline '#' formats, a memo-wide DisplayFormat, hide-zeros, custom delimiters and the listing of
 * aggregates. They also cover the error messages raised at compile or expand time, which must name
 * the failing bracket or expression.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "report/expr/expr_test_context.h"
#include "report/expr/expression.h"

namespace report {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

class TextTemplateTest : public ::testing::Test {
 protected:
  // english uses the en_US locale while spanish keeps MemoryContext's default, so the same stored
  // values print with different separators and date order.
  TextTemplateTest() : english("en_US") {
    // Both contexts get identical data and differ only in regional formats, which is what lets
    // each case state a Spanish and an English expectation for one template.
    for (MemoryContext* c : {&spanish, &english}) {
      c->SetField("Cab", "NUMERO", int64_t{1042});
      c->SetField("Cab", "TOTAL", 1234.5);
      c->SetField("Cab", "FECHA", DateTime{46369});
      c->SetField("Cab", "CERO", 0.0);
      c->SetField("Cab", "PAGADO", true);
      // An empty Value is a field with no value; the cases expect it to expand to nothing, even
      // under a numeric format.
      c->SetField("Cab", "NOTAS", Value());
      // System values are set without a dataset and are reached by bare name, as in [Page#].
      c->SetSystem("Page#", int64_t{2});
      c->SetSystem("TotalPages#", int64_t{5});
    }
  }

  MemoryContext spanish;
  MemoryContext english;
};

TEST_F(TextTemplateTest, ExpandsBracketsUnderSpanishAndEnglish) {
  struct Case {
    const char* text;
    const char* spanish;
    const char* english;
  };
  // Expand gets an empty DisplayFormat here, so any formatting comes from the bracket's own '#'
  // suffix. For example '#n%2.2n' and '#n#,##0.00' both give grouping plus two decimals, with '.'
  // and ',' swapped between the locales. '#bNo,Sí' prints the text after the comma for true.
  const Case cases[] = {
      {"Factura nº [Cab.\"NUMERO\"] del [Cab.\"FECHA\"]", "Factura nº 1042 del 13/12/2026",
       "Factura nº 1042 del 12/13/2026"},
      {"Página [Page#] de [TotalPages#]", "Página 2 de 5", "Página 2 de 5"},
      {"[<Cab.\"TOTAL\"> #n%2.2n] €", "1.234,50 €", "1,234.50 €"},
      {"[<Cab.\"TOTAL\"> #n%2,2n]", "1.234,50", "1,234.50"},
      {"[<Cab.\"TOTAL\"> #n#,##0.00]", "1.234,50", "1,234.50"},
      {"[<Cab.\"FECHA\"> #ddd 'de' mmmm 'de' yyyy]", "13 de diciembre de 2026", "13 de December de 2026"},
      {"[<Cab.\"FECHA\"> #ddd/mm/yyyy]", "13/12/2026", "13/12/2026"},
      {"[<Cab.\"PAGADO\"> #bNo,Sí]", "Sí", "Sí"},
      {"[<Cab.\"NOTAS\">]", "", ""},
      {"Notas: [<Cab.\"NOTAS\"> #n%2.2f].", "Notas: .", "Notas: ."},
      // Brackets nest; quoted texts may hold delimiters.
      {"[IIF(<Cab.\"TOTAL\"> > 0, '[positivo]', 'no')]", "[positivo]", "[positivo]"},
      {"[Copy('a]b', 1, 3)]", "a]b", "a]b"},
      {"[[Page#] + 1]", "3", "3"},
      {"[Format('%s/%d', ['A', [Page#]])]", "A/2", "A/2"},
      // Unclosed and empty pairs are text.
      {"Ref. [sin cerrar", "Ref. [sin cerrar", "Ref. [sin cerrar"},
      {"Casilla []", "Casilla []", "Casilla []"},
      {"Sin expresiones", "Sin expresiones", "Sin expresiones"},
  };
  for (const Case& c : cases) {
    // Each failure message then names the template text, so the failing row of the table can be
    // found.
    SCOPED_TRACE(c.text);
    auto compiled = TextTemplate::Compile(c.text);
    EXPECT_EQ(compiled->Expand(spanish, DisplayFormat{}), c.spanish);
    EXPECT_EQ(compiled->Expand(english, DisplayFormat{}), c.english);
  }
}

TEST_F(TextTemplateTest, CustomDelimiters) {
  // With '<%' and '%>' as delimiters, square brackets are plain text, and a quoted '<%x%>' inside
  // an expression is not read as a delimiter. TOTAL prints as 1234,5 because no format applies.
  // Empty delimiters leave the whole text literal, so HasExpressions is false.
  auto compiled = TextTemplate::Compile("Total <%Cab.\"TOTAL\"%> [no] <%'<%x%>'%>", "<%", "%>");
  EXPECT_EQ(compiled->Expand(spanish, DisplayFormat{}), "Total 1234,5 [no] <%x%>");
  EXPECT_FALSE(TextTemplate::Compile("[Cab.\"TOTAL\"]", "", "")->HasExpressions());
}

TEST_F(TextTemplateTest, MemoFormatAppliesToEveryBracketUnlessInline) {
  auto compiled = TextTemplate::Compile("[Cab.\"TOTAL\"] / [Cab.\"NUMERO\"] / [<Cab.\"TOTAL\"> #n0]");
  // The memo-wide '%2.2n' applies to each bracket without its own format, so even the integer 1042
  // prints as 1.042,00. The last bracket's inline '#n0' overrides it and prints 1235.
  DisplayFormat format{DisplayFormat::Kind::kNumeric, "%2.2n", "", ""};
  EXPECT_EQ(compiled->Expand(spanish, format), "1.234,50 / 1.042,00 / 1235");
  EXPECT_EQ(compiled->Expand(english, format), "1,234.50 / 1,042.00 / 1235");
}

TEST_F(TextTemplateTest, HideZerosPrintsZeroValuesAsNothing) {
  auto compiled = TextTemplate::Compile("[Cab.\"CERO\"]|[Cab.\"TOTAL\"]|[Cab.\"CERO\" #n0.00]");
  // With hide-zeros on, a zero prints as nothing even when its bracket has its own format, and the
  // nonzero TOTAL is unaffected. With it off, the zeros print as 0 and 0,00.
  EXPECT_EQ(compiled->Expand(spanish, DisplayFormat{}, true), "|1234,5|");
  EXPECT_EQ(compiled->Expand(spanish, DisplayFormat{}, false), "0|1234,5|0,00");
}

TEST_F(TextTemplateTest, TemplateFaultsNameTheBracket) {
  struct Case {
    const char* text;
    const char* message;
  };
  // These faults come from Compile, not Expand. The syntax fault gives a character position inside
  // the bracket's text, and the format fault quotes the whole bracket, suffix included.
  const Case cases[] = {
      {"Total: [1 +]", "Falta un operando en la posición 4 de la expresión \"1 +\""},
      {"[<Cab.\"TOTAL\"> #n%q]",
       "Formato '%q' no válido o incompatible con el argumento en [<Cab.\"TOTAL\"> #n%q]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_THAT([&] { TextTemplate::Compile(c.text); }, ThrowsMessage<ExpressionError>(StrEq(c.message)));
  }
  auto compiled = TextTemplate::Compile("[Cab.\"TOTAL\"]");
  // A bad memo-wide format is only found when Expand applies it to a value, and the message quotes
  // the bracket it was applied to.
  DisplayFormat bad{DisplayFormat::Kind::kNumeric, "%2.2z", "", ""};
  EXPECT_THAT([&] { compiled->Expand(spanish, bad); },
              ThrowsMessage<ExpressionError>(
                  StrEq("Formato '%2.2z' no válido o incompatible con el argumento en [Cab.\"TOTAL\"]")));
  // An unknown field compiles without complaint and fails only on Expand, because FieldNode asks
  // the context at evaluation time.
  auto unknown = TextTemplate::Compile("Cliente: [Cab.\"CLIENTE\"]");
  EXPECT_THAT([&] { unknown->Expand(spanish, DisplayFormat{}); },
              ThrowsMessage<ExpressionError>(
                  StrEq("Campo desconocido Cab.\"CLIENTE\" en la expresión \"Cab.\"CLIENTE\"\"")));
}

TEST_F(TextTemplateTest, ListsItsAggregates) {
  // Aggregates are listed in the order they appear in the text. The context keys their values by
  // the exact source text inside the brackets, so SetAggregate must use that same text.
  auto compiled = TextTemplate::Compile("[SUM(<Lin.\"IMPORTE\">, MasterData1)] de [COUNT(MasterData1)] líneas");
  ASSERT_EQ(compiled->Aggregates().size(), 2u);
  EXPECT_EQ(compiled->Aggregates()[0]->function, "SUM");
  EXPECT_EQ(compiled->Aggregates()[1]->function, "COUNT");
  spanish.SetAggregate("SUM(<Lin.\"IMPORTE\">, MasterData1)", 10.5);
  spanish.SetAggregate("COUNT(MasterData1)", int64_t{2});
  EXPECT_EQ(compiled->Expand(spanish, DisplayFormat{}), "10,5 de 2 líneas");
}

// The functions scripts use are the library's, so memo texts call them too.
TEST_F(TextTemplateTest, MemoTextsCallTheSharedFunctionLibrary) {
  struct Case {
    const char* text;
    const char* expanded;
  };
  const Case cases[] = {
      {"[Power(2, 10)] [IntPower(2, -1)] [Power(-8, 0.5)]", "1024 0,5 "},
      {"[Sqrt(2.25)] [Sqrt(-1)]", "1,5 "},
      {"[Odd(3)] [Odd(<Cab.\"NUMERO\">)]", "True False"},
      {"[Ord('é')] [Ord('A')] [Ord(True)]", "233 65 1"},
      {"[StrToIntDef('12x', -1)] [StrToIntDef('42', 0)]", "-1 42"},
      {"[IntToHex(255, 4)] [IntToHex(<Cab.\"NUMERO\">)]", "00FF 412"},
      {"[QuotedStr('it''s')]", "'it''s'"},
      {"[BoolToStr(<Cab.\"PAGADO\">, True)] [BoolToStr(<Cab.\"PAGADO\">)] [BoolToStr(False)]", "True -1 0"},
      {"[CurrToStr(<Cab.\"TOTAL\">)] [AnsiPos('b', 'abc')] [DayOfTheMonth(<Cab.\"FECHA\">)]", "1234,5 2 13"},
      {"[DaysInMonth(2024, 2)] [DaysInMonth(2023, 2)]", "29 28"},
      {"[FormatDateTime('hh:nn:ss', EncodeTime(10, 20, 30, 0))]", "10:20:30"},
      {"[IncMonth(EncodeDate(2024, 1, 31))] [IncMonth(<Cab.\"FECHA\">, -13)]", "29/02/2024 13/11/2025"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextTemplate::Compile(c.text)->Expand(spanish, DisplayFormat{}), c.expanded);
  }
  // These calls compile and fail during Expand. The message is the function's own text followed by
  // the expression that raised it.
  const Case faults[] = {
      {"[DaysInMonth(2024, 13)]", "mes no válido en la expresión \"DaysInMonth(2024, 13)\""},
      {"[EncodeTime(24, 0, 0, 0)]", "hora no válida en la expresión \"EncodeTime(24, 0, 0, 0)\""},
      {"[IncMonth(0, 200000)]", "número de meses fuera de rango en la expresión \"IncMonth(0, 200000)\""},
  };
  for (const Case& c : faults) {
    SCOPED_TRACE(c.text);
    auto compiled = TextTemplate::Compile(c.text);
    EXPECT_THAT([&] { compiled->Expand(spanish, DisplayFormat{}); },
                ThrowsMessage<ExpressionError>(StrEq(c.expanded)));
  }
  // The argument count is checked against the function's allowed range at Compile, so this throws
  // before any Expand.
  EXPECT_THAT([&] { TextTemplate::Compile("[IntToHex(1, 2, 3)]"); },
              ThrowsMessage<ExpressionError>(StrEq(
                  "Número de argumentos incorrecto para IntToHex (admite de 1 a 2) en la posición 18 de la "
                  "expresión \"IntToHex(1, 2, 3)\"")));
}

}  // namespace
}  // namespace report
