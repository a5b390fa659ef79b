#include "report/expr/expression.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "report/expr/expr_test_context.h"

namespace report {
namespace {

using ::testing::HasSubstr;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

class ExpressionTest : public ::testing::Test {
 protected:
  ExpressionTest() {
    context.SetField("Cab", "NUMERO", int64_t{1042});
    context.SetField("Cab", "TOTAL", 1234.5);
    context.SetField("Cab", "CLIENTE", std::string("Construcciones Pérez"));
    context.SetField("Cab", "FECHA", DateTime{46369});  // 13/12/2026
    context.SetField("Cab", "OBSERVACIONES", Value());
    context.SetField("Cab", "IMPORTE_TEXTO", std::string("12,5"));
    context.SetField("Lin", "Unidades", 3.0);
    context.SetSystem("Page", int64_t{2});
    context.SetSystem("Page#", int64_t{2});
    context.SetSystem("TotalPages#", int64_t{5});
    context.SetSystem("Date", DateTime{46369});
    context.SetProperty("Memo1", "Text", std::string("hola"));
    context.SetProperty("Memo1", "Font.Name", std::string("Arial"));
    context.variables.Set("Titulo", "'Factura ' + IntToStr(<Cab.\"NUMERO\">)");
    context.variables.Set("Doble", "<Cab.\"TOTAL\"> * 2");
    context.variables.Set("Vacia", "");
  }

  std::string Text(const std::string& source) {
    return ValueToText(Expression::Compile(source)->Evaluate(context), context.Regional());
  }

  MemoryContext context;
};

TEST_F(ExpressionTest, EvaluatesToTheLanguagesValues) {
  struct Case {
    const char* source;
    const char* text;
  };
  const Case cases[] = {
      // Literals.
      {"'it''s'", "it's"},
      {"'a'#13#10'b'", "a\r\nb"},
      {"#$41'B'", "AB"},
      {"42", "42"},
      {"1.5", "1,5"},
      {"1.5E3", "1500"},
      {"$FF", "255"},
      {"True", "True"},
      {"false", "False"},
      // Precedence as in Pascal: relational weakest, and binds like *.
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"-2 * -3", "6"},
      {"10 - 4 - 3", "3"},
      {"7 div 2", "3"},
      {"-7 div 2", "-3"},
      {"7 mod 3", "1"},
      {"7 / 2", "3,5"},
      {"6 / 3", "2"},
      {"1 + 2 = 3", "True"},
      {"(1 < 2) and (3 > 4)", "False"},
      {"(1 < 2) or (3 > 4)", "True"},
      {"True xor True", "False"},
      {"not (1 = 1)", "False"},
      {"not 0", "-1"},
      {"6 and 3", "2"},
      {"6 or 3", "7"},
      {"1 shl 4", "16"},
      {"'abc' < 'abd'", "True"},
      {"'b' >= 'a'", "True"},
      {"2 <> 2.0", "False"},
      {"<Page#> in [1, 2, 3]", "True"},
      {"'b' in ['a', 'c']", "False"},
      {"(1 in [1]) and not (4 in [])", "True"},
      // Text that an arithmetic operator needs as a number.
      {"'2' + 3", "5"},
      {"'2' + '3'", "23"},
      {"<Cab.\"IMPORTE_TEXTO\"> * 2", "25"},
      {"'10' > 9", "True"},
      // Dates count days.
      {"<Cab.\"FECHA\"> + 1", "14/12/2026"},
      {"<Cab.\"FECHA\"> - EncodeDate(2026, 12, 1)", "12"},
      {"<Cab.\"FECHA\"> > '01/12/2026'", "True"},
      // References.
      {"Cab.\"NUMERO\"", "1042"},
      {"<cab.\"numero\">", "1042"},
      {"<Cab.NUMERO>", "1042"},
      {"<Lin.\"Unidades\"> * 2", "6"},
      {"<Titulo>", "Factura 1042"},
      {"Titulo", "Factura 1042"},
      {"Doble + 1", "2470"},
      {"<Page#> + 1", "3"},
      {"Page# + 1", "3"},
      {"[Page#] + [TotalPages#]", "7"},
      {"Memo1.Text", "hola"},
      {"Memo1.Font.Name", "Arial"},
      // Null: empty text, null through arithmetic, equal only to null.
      {"<Cab.\"OBSERVACIONES\">", ""},
      {"<Cab.\"OBSERVACIONES\"> + 1", ""},
      {"'Obs: ' + <Cab.\"OBSERVACIONES\">", ""},
      {"<Cab.\"OBSERVACIONES\"> = Null", "True"},
      {"<Cab.\"OBSERVACIONES\"> = 0", "False"},
      {"<Cab.\"OBSERVACIONES\"> < 1", "False"},
      {"IsNull(<Cab.\"OBSERVACIONES\">)", "True"},
      {"Vacia", ""},
      // Division by zero is a data fault: empty.
      {"1 / 0", ""},
      {"5 div 0", ""},
      {"5 mod 0", ""},
      // Integer overflow moves to floating point.
      {"9223372036854775807 + 1", "9,22337203685478E18"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(Text(c.source), c.text);
  }
}

TEST_F(ExpressionTest, FunctionLibraryFollowsDelphi) {
  struct Case {
    const char* source;
    const char* text;
  };
  const Case cases[] = {
      {"Copy('Factura', 1, 3)", "Fac"},
      {"Copy('Factura', 0, 3)", "Fac"},
      {"Copy('Factura', 5, 100)", "ura"},
      {"Copy('Factura', 9, 1)", ""},
      {"Copy('Factura', 2, -1)", ""},
      {"Copy('Peñíscola', 3, 3)", "ñís"},
      {"Pos('ura', 'Factura')", "5"},
      {"Pos('x', 'Factura')", "0"},
      {"Pos('a', 'ñandú a')", "2"},
      {"Length('Pérez')", "5"},
      {"Trim('  a b  ')", "a b"},
      {"TrimLeft('  a ')", "a "},
      {"TrimRight('  a ')", "  a"},
      {"UpperCase('año Ünico')", "AÑO ÜNICO"},
      {"LowerCase('ÁRBOL')", "árbol"},
      {"IntToStr(42)", "42"},
      {"IntToStr(2.5)", "2"},
      {"FloatToStr(1234.5)", "1234,5"},
      {"FloatToStr(0.1 + 0.2)", "0,3"},
      {"FloatToStr(1E15)", "1E15"},
      {"FloatToStr(0.00001)", "1E-5"},
      {"FloatToStr(0.0001)", "0,0001"},
      {"StrToInt('  17')", "17"},
      {"StrToFloat('2,5') * 2", "5"},
      {"StrToFloat('2.5') * 2", "5"},
      // Round goes to even at exactly halfway; FormatFloat away from zero.
      {"Round(2.5)", "2"},
      {"Round(3.5)", "4"},
      {"Round(-2.5)", "-2"},
      {"Round(2.51)", "3"},
      {"FormatFloat('0', 2.5)", "3"},
      {"FormatFloat('0.00', 0.125)", "0,13"},
      {"FormatFloat('0.00', -0.125)", "-0,13"},
      {"FormatFloat('0.00', 2.675)", "2,68"},
      {"Format('%.2f', [0.125])", "0,13"},
      {"Trunc(-2.7)", "-2"},
      {"Int(2.7)", "2"},
      {"Frac(2.75)", "0,75"},
      {"Abs(-3)", "3"},
      {"Max(3, 7)", "7"},
      {"Min(3, 7)", "3"},
      {"Max('a', 'b')", "b"},
      {"IIF(<Cab.\"TOTAL\"> > 1000, 'alto', 'bajo')", "alto"},
      {"IIF(<Cab.\"OBSERVACIONES\">, 'sí', 'no')", "no"},
      {"IIF(True, 1, 1 / 0)", "1"},
      {"VarToStr(<Cab.\"OBSERVACIONES\">)", ""},
      {"VarToStr(1.5)", "1,5"},
      {"DateToStr(<Cab.\"FECHA\">)", "13/12/2026"},
      {"DateTimeToStr(<Cab.\"FECHA\"> + 0.75)", "13/12/2026 18:00:00"},
      {"TimeToStr(0.5 + 1 / 86400)", "12:00:01"},
      {"FormatDateTime('dddd d mmmm yyyy', <Cab.\"FECHA\">)", "domingo 13 diciembre 2026"},
      {"Format('%s nº %d', ['Factura', <Cab.\"NUMERO\">])", "Factura nº 1042"},
      {"Format('%5d|%-5d|%.4d', [42, 42, 42])", "   42|42   |0042"},
      {"DateToStr(Date)", "13/12/2026"},
      {"YearOf(<Cab.\"FECHA\">) * 100 + MonthOf(<Cab.\"FECHA\">)", "202612"},
      {"DayOfWeek(<Cab.\"FECHA\">)", "1"},
      {"Chr(65) + Chr(241)", "Añ"},
      {"StringReplace('a-b-c', '-', '/')", "a/b/c"},
      // Null arguments: text functions read empty text, number functions give null.
      {"Length(<Cab.\"OBSERVACIONES\">)", "0"},
      {"Trim(<Cab.\"OBSERVACIONES\">)", ""},
      {"FormatFloat('0.00', <Cab.\"OBSERVACIONES\">)", ""},
      {"IntToStr(<Cab.\"OBSERVACIONES\">)", ""},
      {"Round(<Cab.\"OBSERVACIONES\">)", ""},
      {"DateToStr(<Cab.\"OBSERVACIONES\">)", ""},
      {"Format('[%s]', [<Cab.\"OBSERVACIONES\">])", "[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(Text(c.source), c.text);
  }
}

TEST_F(ExpressionTest, ParsesAggregatesIntoReferences) {
  struct Case {
    const char* source;
    const char* function;
    const char* argument;
    const char* band;
    int flags;
  };
  const Case cases[] = {
      {"SUM(<Lin.\"IMPORTE\">, MasterData1)", "SUM", "<Lin.\"IMPORTE\">", "MasterData1", 0},
      {"sum(<Lin.\"IMPORTE\"> * 2,DetailData1,2)", "SUM", "<Lin.\"IMPORTE\"> * 2", "DetailData1", 2},
      {"SUM(<Lin.\"IMPORTE\">)", "SUM", "<Lin.\"IMPORTE\">", "", 0},
      {"COUNT(MasterData1)", "COUNT", "", "MasterData1", 0},
      {"COUNT(MasterData1, 1)", "COUNT", "", "MasterData1", 1},
      {"AVG(<Lin.\"PRECIO\">, MasterData1)", "AVG", "<Lin.\"PRECIO\">", "MasterData1", 0},
      {"MIN(<Lin.\"PRECIO\">, MasterData1)", "MIN", "<Lin.\"PRECIO\">", "MasterData1", 0},
      {"MAX(<Lin.\"PRECIO\">)", "MAX", "<Lin.\"PRECIO\">", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    auto expression = Expression::Compile(c.source);
    auto refs = expression->Aggregates();
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0]->function, c.function);
    EXPECT_EQ(refs[0]->argument ? refs[0]->argument->source() : "", c.argument);
    EXPECT_EQ(refs[0]->band, c.band);
    EXPECT_EQ(refs[0]->flags, c.flags);
    EXPECT_EQ(refs[0]->source, c.source);
  }
}

TEST_F(ExpressionTest, AggregatesTakeTheirValueFromTheContext) {
  auto expression = Expression::Compile("'Total: ' + FormatFloat('#,##0.00', SUM(<Lin.\"IMPORTE\">, MasterData1)) + "
                                        "IIF(COUNT(MasterData1) > 1, ' (varias)', '')");
  ASSERT_EQ(expression->Aggregates().size(), 2u);
  context.SetAggregate("SUM(<Lin.\"IMPORTE\">, MasterData1)", 12345.678);
  context.SetAggregate("COUNT(MasterData1)", int64_t{3});
  EXPECT_EQ(ValueToText(expression->Evaluate(context), context.Regional()), "Total: 12.345,68 (varias)");
  // Min and Max of two values stay functions.
  EXPECT_TRUE(Expression::Compile("Max(<Lin.\"A\">, 3)")->Aggregates().empty());
}

TEST_F(ExpressionTest, TemplateFaultsNameTheExpression) {
  struct Case {
    const char* source;
    const char* message;
  };
  const Case cases[] = {
      {"1 +", "Missing operand at position 4 in expression \"1 +\""},
      {"(1 + 2", "Missing ')' at position 7 in expression \"(1 + 2\""},
      {"'abc", "Unterminated string at position 5 in expression \"'abc\""},
      {"1 2", "Unexpected \"2\" at position 3 in expression \"1 2\""},
      {"<Cab.\"NUMERO\"", "Missing '>' at position 14 in expression \"<Cab.\"NUMERO\"\""},
      {"Copy('a', 1)", "Wrong number of arguments for Copy at position 13 in expression \"Copy('a', 1)\""},
      {"COUNT(1 + 2)", "COUNT needs a band name at position 7 in expression \"COUNT(1 + 2)\""},
      {"SUM(<a>, MasterData1, 9)", "Aggregate flags must be 0 to 3 at position 24 in expression \"SUM(<a>, MasterData1, 9)\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_THAT([&] { Expression::Compile(c.source); }, ThrowsMessage<ExpressionError>(StrEq(c.message)));
  }
}

TEST_F(ExpressionTest, EvaluationFaultsNameTheExpression) {
  struct Case {
    const char* source;
    const char* message;
  };
  const Case cases[] = {
      {"Foo(1)", "Unknown function \"Foo\" in expression \"Foo(1)\""},
      {"Sin_Definir + 1", "Unknown variable \"Sin_Definir\" in expression \"Sin_Definir + 1\""},
      {"<Cab.\"NO_EXISTE\">", "Unknown field Cab.\"NO_EXISTE\" in expression \"<Cab.\"NO_EXISTE\">\""},
      {"<Otro.\"NUMERO\">", "Unknown field Otro.\"NUMERO\" in expression \"<Otro.\"NUMERO\">\""},
      {"Memo9.Text", "Unknown object property \"Memo9.Text\" in expression \"Memo9.Text\""},
      {"'Total: ' + 5", "'Total: ' is not a valid number in expression \"'Total: ' + 5\""},
      {"<Cab.\"CLIENTE\"> * 2",
       "'Construcciones Pérez' is not a valid number in expression \"<Cab.\"CLIENTE\"> * 2\""},
      {"StrToInt('12a')", "'12a' is not a valid integer value in expression \"StrToInt('12a')\""},
      {"Format('%d', ['x'])", "Format '%d' invalid or incompatible with argument in expression \"Format('%d', ['x'])\""},
      {"Format('%d %d', [1])",
       "Format '%d %d' invalid or incompatible with argument in expression \"Format('%d %d', [1])\""},
      {"Format('%q', [1])", "Format '%q' invalid or incompatible with argument in expression \"Format('%q', [1])\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    auto expression = Expression::Compile(c.source);
    EXPECT_THAT([&] { expression->Evaluate(context); }, ThrowsMessage<ExpressionError>(StrEq(c.message)));
  }
}

TEST_F(ExpressionTest, VariablesThatReferToThemselvesAreRefused) {
  context.variables.Set("A", "B + 1");
  context.variables.Set("B", "<A> * 2");
  auto expression = Expression::Compile("A");
  EXPECT_THAT([&] { expression->Evaluate(context); },
              ThrowsMessage<ExpressionError>(HasSubstr("Variable \"A\" refers to itself")));
  context.variables.Set("Mala", "1 +");
  EXPECT_THAT([&] { Expression::Compile("Mala")->Evaluate(context); },
              ThrowsMessage<ExpressionError>(StrEq(
                  "Variable \"Mala\": Missing operand at position 4 in expression \"1 +\" in expression \"Mala\"")));
}

TEST_F(ExpressionTest, ConditionsReadAsBooleans) {
  struct Case {
    const char* source;
    bool value;
  };
  const Case cases[] = {
      {"<Cab.\"TOTAL\"> > 1000", true}, {"<Cab.\"OBSERVACIONES\">", false}, {"0", false},
      {"<Page#> mod 2", false},         {"'True'", true},                    {"''", false},
      {"'1'", true},                    {"'0'", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(EvaluateCondition(*Expression::Compile(c.source), context), c.value);
  }
  EXPECT_THAT([&] { EvaluateCondition(*Expression::Compile("'quizá'"), context); },
              ThrowsMessage<ExpressionError>(StrEq("'quizá' is not a valid boolean value in expression \"'quizá'\"")));
}

TEST_F(ExpressionTest, RefusesTreesTooDeepForTheStack) {
  std::string deep(5000, '(');
  deep += "1";
  deep += std::string(5000, ')');
  EXPECT_THROW(Expression::Compile(deep), ExpressionError);
  std::string chain = "1";
  for (int i = 0; i < 5000; ++i) chain += "+1";
  EXPECT_THROW(Expression::Compile(chain), ExpressionError);
  std::string fine = "1";
  for (int i = 0; i < 100; ++i) fine += "+1";
  EXPECT_EQ(Text(fine), "101");
}

}  // namespace
}  // namespace report
