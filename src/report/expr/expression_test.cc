/*
 * Exercises the expression language end to end against an in-memory context: literals, operators,
 * references and null handling, the function library, aggregate parsing, and the exact text of
 * compile-time and run-time faults, including how messages gain expression and variable names as
 * they pass outward. Most tests are tables of source and expected text rendered through
 * ValueToText, so results show a decimal comma and day/month/year dates as the context's regional
 * formats give them. A final test checks the parser's nesting limit.
 */
#include "report/expr/expression.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "report/expr/expr_test_context.h"

namespace report {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Property;
using ::testing::StrEq;
using ::testing::Throws;
using ::testing::ThrowsMessage;

// Each test gets a fresh fixture, so variables set inside one test do not leak into another.
class ExpressionTest : public ::testing::Test {
 protected:
  // One header row in Cab with a null OBSERVACIONES and a text IMPORTE_TEXTO holding a decimal
  // comma, one line in Lin, page counters, a fixed Date, two object properties and three
  // variables, one of them empty.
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

  // Compiles, evaluates and renders in one step, so each case compares only the printed text; a
  // fault at any stage throws out of the test.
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
  // "not 0" giving -1 and "6 and 3" giving 2 show the logical operators working bitwise on
  // integers; "'2' + 3" adds while "'2' + '3'" joins, so text turns numeric only beside a number;
  // Doble + 1 is 1234.5 * 2 + 1 = 2470; null absorbs even text joining; the int64 maximum plus one
  // prints as a double with 15 significant digits.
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
    // EXPECT rather than ASSERT keeps going after a mismatch, so one run reports every failing
    // source.
    EXPECT_EQ(Text(c.source), c.text);
  }
}

TEST_F(ExpressionTest, FunctionLibraryFollowsDelphi) {
  struct Case {
    const char* source;
    const char* text;
  };
  // Copy counts characters from 1, treats start 0 as 1, clamps a length past the end and gives
  // empty text for a start past the end or a negative length, counting characters rather than
  // bytes as "ñís" shows. Round(2.5) is 2 but FormatFloat('0', 2.5) is 3, and 2.675 formats to
  // 2,68 although it has no exact binary form. FloatToStr switches to an exponent at 1E15 and
  // below 0.0001.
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
  // The argument keeps its own source as written inside the call, and source keeps the whole call
  // verbatim, lower-case "sum" and missing spaces included; an omitted band is empty and omitted
  // flags are 0.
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
    // The returned pointer lives only as long as expression, which holds for this loop body.
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(refs[0]->function, c.function);
    // COUNT has no argument expression, so its null pointer is compared as empty text.
    EXPECT_EQ(refs[0]->argument ? refs[0]->argument->source() : "", c.argument);
    EXPECT_EQ(refs[0]->band, c.band);
    EXPECT_EQ(refs[0]->flags, c.flags);
    EXPECT_EQ(refs[0]->source, c.source);
  }
}

TEST_F(ExpressionTest, AggregatesTakeTheirValueFromTheContext) {
  // SetAggregate is given each call's exact source text, the same text AggregateRef::source holds.
  auto expression = Expression::Compile("'Total: ' + FormatFloat('#,##0.00', SUM(<Lin.\"IMPORTE\">, MasterData1)) + "
                                        "IIF(COUNT(MasterData1) > 1, ' (varias)', '')");
  ASSERT_EQ(expression->Aggregates().size(), 2u);
  context.SetAggregate("SUM(<Lin.\"IMPORTE\">, MasterData1)", 12345.678);
  context.SetAggregate("COUNT(MasterData1)", int64_t{3});
  // 12345.678 under "#,##0.00" rounds to two places and groups thousands with the regional
  // separator, giving 12.345,68; the count 3 is above 1, so the suffix is added.
  EXPECT_EQ(ValueToText(expression->Evaluate(context), context.Regional()), "Total: 12.345,68 (varias)");
  // Min and Max of two values stay functions.
  EXPECT_TRUE(Expression::Compile("Max(<Lin.\"A\">, 3)")->Aggregates().empty());
}

TEST_F(ExpressionTest, TemplateFaultsNameTheExpression) {
  struct Case {
    const char* source;
    const char* message;
  };
  // Positions count from 1. A missing operand or bracket is reported just past the end, so "1 +",
  // three characters long, fails at 4, and argument-count faults point past the closing
  // parenthesis; an unexpected token or a bad aggregate argument is reported where it starts, as
  // the 2 at the tenth character of "SUM(<a>, 2)".
  const Case cases[] = {
      {"1 +", "Falta un operando en la posición 4 de la expresión \"1 +\""},
      {"(1 + 2", "Falta \")\" en la posición 7 de la expresión \"(1 + 2\""},
      {"(1 + 2 3", "Se esperaba \")\" en lugar de \"3\" en la posición 8 de la expresión \"(1 + 2 3\""},
      {"'abc", "Texto sin comilla de cierre en la posición 5 de la expresión \"'abc\""},
      {"1 2", "Carácter inesperado \"2\" en la posición 3 de la expresión \"1 2\""},
      {"1 ñ", "Carácter inesperado \"ñ\" en la posición 3 de la expresión \"1 ñ\""},
      {"<Cab.\"NUMERO\"", "Falta \">\" en la posición 14 de la expresión \"<Cab.\"NUMERO\"\""},
      {"<>", "Referencia vacía \"<>\" en la posición 3 de la expresión \"<>\""},
      {"'a'#", "Se esperaba un código de carácter después de \"#\" en la posición 5 de la expresión \"'a'#\""},
      {"Copy('a', 1)", "Número de argumentos incorrecto para Copy (admite 3) en la posición 13 de la expresión \"Copy('a', 1)\""},
      {"StringReplace('a')",
       "Número de argumentos incorrecto para StringReplace (admite de 3 a 4) en la posición 19 de la expresión "
       "\"StringReplace('a')\""},
      {"IIF(1, 2)", "Número de argumentos incorrecto para IIF (admite 3) en la posición 10 de la expresión \"IIF(1, 2)\""},
      {"COUNT(1 + 2)",
       "COUNT necesita el nombre de una banda de datos como primer argumento en la posición 7 de la expresión "
       "\"COUNT(1 + 2)\""},
      {"SUM(<a>, 2)",
       "SUM necesita el nombre de una banda de datos como segundo argumento en la posición 10 de la expresión "
       "\"SUM(<a>, 2)\""},
      {"SUM(<a>, MasterData1, 9)",
       "Las opciones de SUM deben ser un número de 0 a 3 en la posición 24 de la expresión \"SUM(<a>, MasterData1, 9)\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // StrEq compares the whole message, so any change to wording, quoting or position breaks these
    // cases.
    EXPECT_THAT([&] { Expression::Compile(c.source); }, ThrowsMessage<ExpressionError>(StrEq(c.message)));
  }
}

TEST_F(ExpressionTest, EvaluationFaultsNameTheExpression) {
  struct Case {
    const char* source;
    const char* message;
  };
  // These compile and fail only when evaluated, so they carry no position; unknown functions,
  // fields and objects, bad conversions and bad format strings are found at run time.
  const Case cases[] = {
      {"Foo(1)", "Función desconocida \"Foo\" en la expresión \"Foo(1)\""},
      {"Sin_Definir + 1", "Variable desconocida \"Sin_Definir\" en la expresión \"Sin_Definir + 1\""},
      {"<Cab.\"NO_EXISTE\">", "Campo desconocido Cab.\"NO_EXISTE\" en la expresión \"<Cab.\"NO_EXISTE\">\""},
      {"<Otro.\"NUMERO\">", "Campo desconocido Otro.\"NUMERO\" en la expresión \"<Otro.\"NUMERO\">\""},
      {"Memo9.Text", "Propiedad de objeto desconocida \"Memo9.Text\" en la expresión \"Memo9.Text\""},
      {"'Total: ' + 5", "'Total: ' no es un número válido en la expresión \"'Total: ' + 5\""},
      {"<Cab.\"CLIENTE\"> * 2",
       "'Construcciones Pérez' no es un número válido en la expresión \"<Cab.\"CLIENTE\"> * 2\""},
      {"StrToInt('12a')", "'12a' no es un número entero válido en la expresión \"StrToInt('12a')\""},
      {"StrToFloat('1,5x')", "'1,5x' no es un número válido en la expresión \"StrToFloat('1,5x')\""},
      {"DateToStr('30/02/2026')", "'30/02/2026' no es una fecha válida en la expresión \"DateToStr('30/02/2026')\""},
      {"EncodeDate(2026, 2, 30)", "EncodeDate(2026, 2, 30) no es una fecha válida en la expresión \"EncodeDate(2026, 2, 30)\""},
      {"Chr(-1)", "Código de carácter fuera de rango: -1 en la expresión \"Chr(-1)\""},
      {"[1, 2]", "Una lista de valores solo puede ser argumento de una función en la expresión \"[1, 2]\""},
      {"Format('%d', ['x'])", "Formato '%d' no válido o incompatible con el argumento en la expresión \"Format('%d', ['x'])\""},
      {"Format('%d %d', [1])",
       "Formato '%d %d' no válido o incompatible con el argumento en la expresión \"Format('%d %d', [1])\""},
      {"Format('%q', [1])", "Formato '%q' no válido o incompatible con el argumento en la expresión \"Format('%q', [1])\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // Compiled outside the checked lambda, so a compile fault fails the test instead of satisfying
    // the expectation.
    auto expression = Expression::Compile(c.source);
    EXPECT_THAT([&] { expression->Evaluate(context); }, ThrowsMessage<ExpressionError>(StrEq(c.message)));
  }
}

// A fault inside a variable's value names that value and the variable, the
// innermost one when variables use each other, and not again every
// expression on the way out.
TEST_F(ExpressionTest, FaultsInVariablesNameTheVariable) {
  // A and B use each other: evaluating A enters B, whose <A> finds A's mark still set, so the
  // message names B's expression and B, the innermost variable, not A.
  context.variables.Set("A", "B + 1");
  context.variables.Set("B", "<A> * 2");
  // Mala fails to parse only when first evaluated, since variables compile lazily; Usa_Mala shows
  // the fault passing through another variable with only Mala named.
  context.variables.Set("Mala", "1 +");
  context.variables.Set("Usa_Mala", "Mala * 2");
  context.variables.Set("Texto", "'x' * 2");
  context.variables.Set("Sin_Valor", "Nadie + 1");
  struct Case {
    const char* source;
    const char* message;
  };
  // Sin_Valor's unknown Nadie is first tagged with its expression, so the variable follows with
  // "de"; the outer expressions add nothing more.
  const Case cases[] = {
      {"A", "La variable \"A\" se refiere a sí misma en la expresión \"<A> * 2\" de la variable \"B\""},
      {"Mala", "Falta un operando en la posición 4 de la expresión \"1 +\" de la variable \"Mala\""},
      {"Usa_Mala + 1", "Falta un operando en la posición 4 de la expresión \"1 +\" de la variable \"Mala\""},
      {"<Texto>", "'x' no es un número válido en la expresión \"'x' * 2\" de la variable \"Texto\""},
      {"Sin_Valor", "Variable desconocida \"Nadie\" en la expresión \"Nadie + 1\" de la variable \"Sin_Valor\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    auto expression = Expression::Compile(c.source);
    EXPECT_THAT([&] { expression->Evaluate(context); }, ThrowsMessage<ExpressionError>(StrEq(c.message)));
  }
}

// The name a caller may supply a value for survives the variables and the
// object's name on the way up.
TEST_F(ExpressionTest, UnknownVariablesKeepTheirName) {
  context.variables.Set("Sin_Valor", "Nadie + 1");
  // Prefixes the object's name as the layout does; Wrapped keeps the unknown name and the place.
  auto evaluate_in_memo = [&](const char* source) {
    try {
      Expression::Compile(source)->Evaluate(context);
    } catch (const ExpressionError& e) {
      throw e.Wrapped("Memo1: ");
    }
  };
  EXPECT_THAT([&] { evaluate_in_memo("Sin_Valor"); },
              ThrowsMessage<ExpressionError>(StrEq("Memo1: Variable desconocida \"Nadie\" en la expresión "
                                                   "\"Nadie + 1\" de la variable \"Sin_Valor\"")));
  // Both InVariable and Wrapped copy the unknown name, so the innermost missing variable reaches
  // the top.
  EXPECT_THAT([&] { evaluate_in_memo("Sin_Valor"); },
              Throws<ExpressionError>(Property(&ExpressionError::unknown_variable, StrEq("Nadie"))));
  // A conversion fault sets no unknown name, so the field stays empty.
  EXPECT_THAT([&] { evaluate_in_memo("'x' * 2"); },
              Throws<ExpressionError>(Property(&ExpressionError::unknown_variable, IsEmpty())));
}

TEST_F(ExpressionTest, ConditionsReadAsBooleans) {
  struct Case {
    const char* source;
    bool value;
  };
  // "<Page#> mod 2" is 2 mod 2 = 0, so false; "'1'" and "'0'" are read as numbers, "'True'" by
  // name and "''" as empty text.
  const Case cases[] = {
      {"<Cab.\"TOTAL\"> > 1000", true}, {"<Cab.\"OBSERVACIONES\">", false}, {"0", false},
      {"<Page#> mod 2", false},         {"'True'", true},                    {"''", false},
      {"'1'", true},                    {"'0'", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(EvaluateCondition(*Expression::Compile(c.source), context), c.value);
  }
  // "quizá" is neither empty, True, False nor a number, so IsTrue throws and EvaluateCondition
  // adds the expression.
  EXPECT_THAT([&] { EvaluateCondition(*Expression::Compile("'quizá'"), context); },
              ThrowsMessage<ExpressionError>(StrEq("'quizá' no es un valor lógico válido en la expresión \"'quizá'\"")));
}

TEST_F(ExpressionTest, RefusesTreesTooDeepForTheStack) {
  // Nesting, calls and sign chains stop at the same depth, naming the place;
  // a long flat sum stops once its tree is as tall.
  const auto nested = [](const std::string& open, const std::string& close) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += open;
    text += "1";
    for (int i = 0; i < 5000; ++i) text += close;
    return text;
  };
  std::string chain = "1";
  for (int i = 0; i < 5000; ++i) chain += "+1";
  struct Case {
    std::string source;
    size_t position;
  };
  // Position 101 for parentheses and brackets means 100 levels are accepted and the 101st opening
  // is refused; "Abs(" takes four characters per level, so 401 is again the 101st.
  const Case cases[] = {
      {nested("(", ")"), 101},
      {nested("Abs(", ")"), 401},
      {nested("-", ""), 200},
      {nested("[", "]"), 101},
      {chain, 402},
  };
  for (const Case& c : cases) {
    // The message quotes the full source of about ten thousand characters; the trace shows only
    // its first 12 to keep failure output short.
    SCOPED_TRACE(c.source.substr(0, 12));
    EXPECT_THAT([&] { Expression::Compile(c.source); },
                ThrowsMessage<ExpressionError>(StrEq("Demasiados niveles de anidamiento en la posición " +
                                                     std::to_string(c.position) + " de la expresión \"" +
                                                     c.source + "\"")));
  }
  // Below the limits a 101-term sum and 90 nested parentheses still evaluate, to 101 and 2.
  std::string fine = "1";
  for (int i = 0; i < 100; ++i) fine += "+1";
  EXPECT_EQ(Text(fine), "101");
  std::string parenthesised = std::string(90, '(') + "2" + std::string(90, ')');
  EXPECT_EQ(Text(parenthesised), "2");
}

}  // namespace
}  // namespace report
