/*
 * Table-driven tests that pin down how numbers, dates, booleans and Delphi-style format strings
 * become text under several regional settings. Each table row holds one input and the text
 * expected per locale. A loop feeds each row to FormatFloat, FormatDelphi, FormatDateTime or
 * FormatValue and compares the result, with SCOPED_TRACE naming the row that fails. The regional
 * settings and the fixed moment kEvening are built once at namespace scope and shared by all
 * tests. Bad specifiers are checked against ExpressionError's exact Spanish message, and the
 * DisplayFormat tests show that separator overrides beat the regional separators.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>
#include <optional>

#include "platform/regional.h"
#include "report/expr/expression.h"
#include "report/expr/format_datetime.h"
#include "report/expr/format_number.h"

namespace report {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Built from locale names before any test runs; Spanish and English fill the two columns of every
// table, while British and German appear only in single checks.
const platform::RegionalFormats kSpanish = platform::RegionalFormatsFor("es_ES.UTF-8");
const platform::RegionalFormats kEnglish = platform::RegionalFormatsFor("en_US.UTF-8");
const platform::RegionalFormats kBritish = platform::RegionalFormatsFor("en_GB.UTF-8");
const platform::RegionalFormats kGerman = platform::RegionalFormatsFor("de_DE.UTF-8");

// Sunday 13 December 2026, 18:05:09.
const DateTime kEvening{46369 + (18 * 3600 + 5 * 60 + 9) / 86400.0};

// The two columns differ only in separators, which shows that the mask's ',' and '.' stand for the
// regional thousands and decimal separators, not for literal characters.
TEST(FormatFloatTest, MasksUnderSpanishAndEnglish) {
  struct Case {
    const char* mask;
    double value;
    const char* spanish;
    const char* english;
  };
  // 999.995 rounds up and carries into a new thousands group. 2.675 and 1.005 round up because
  // halfway is judged on 15 significant digits. -0.001 loses its minus once it rounds to zero.
  // With '0.00;;cero', 0.001 takes the zero section because it rounds to zero, and -3 falls back
  // to the first section with a minus because the negative section is empty.
  const Case cases[] = {
      {"#,##0.00", 1234.56, "1.234,56", "1,234.56"},
      {"#,##0.00", 0, "0,00", "0.00"},
      {"#,##0.00", -1234567.891, "-1.234.567,89", "-1,234,567.89"},
      {"#,##0.00", 999.995, "1.000,00", "1,000.00"},
      {"000000", 42, "000042", "000042"},
      {",0.00##", 1234.5, "1.234,50", "1,234.50"},
      {",0.00##", 1234.56789, "1.234,5679", "1,234.5679"},
      {"#.##", 0.5, ",5", ".5"},
      {"0.##", 1, "1", "1"},
      {"0", 2.5, "3", "3"},
      {"0", -2.5, "-3", "-3"},
      {"0.00", 0.125, "0,13", "0.13"},
      {"0.00", 2.675, "2,68", "2.68"},
      {"0.00", 1.005, "1,01", "1.01"},
      {"0.00", -0.001, "0,00", "0.00"},
      {"#,##0.00;(#,##0.00)", -5, "(5,00)", "(5.00)"},
      {"#,##0.00;(#,##0.00);\"cero\"", 0, "cero", "cero"},
      {"0.00;;cero", 0.001, "cero", "cero"},
      {"0.00;;cero", -3, "-3,00", "-3.00"},
      {"0.00E+00", 1234.5, "1,23E+03", "1.23E+03"},
      {"0.0E-0", 0.00012, "1,2E-4", "1.2E-4"},
      {"000-000", 123456, "123-456", "123-456"},
      {"\"Ref. \"0", 7, "Ref. 7", "Ref. 7"},
      {"#,##0 '€'", 1234, "1.234 €", "1,234 €"},
      {"0", 1e20, "100000000000000000000", "100000000000000000000"},
      {"", 1.5, "1,5", "1.5"},
      {"#", 0, "", ""},
      {"### ### ###.##", 1234567.5, "1 234 567,5", "1 234 567.5"},
      {"### ### ###.##", 1234, "1 234", "1 234"},
      {"00000#", 42, "000042", "000042"},
  };
  // std::to_string prints the double with six decimals, enough to tell the rows apart in a
  // failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mask) + " " + std::to_string(c.value));
    EXPECT_EQ(FormatFloat(c.mask, c.value, kSpanish), c.spanish);
    EXPECT_EQ(FormatFloat(c.mask, c.value, kEnglish), c.english);
  }
}

// %f prints no thousands separator while %n and %m do. %m adds the locale's currency sign and
// negative layout. %d takes 41.5 as 42, the even neighbour at halfway.
TEST(FormatDelphiTest, SpecifiersUnderSpanishAndEnglish) {
  struct Case {
    const char* format;
    Value value;
    const char* spanish;
    const char* english;
  };
  // '%2,2n' prints the same as '%2.2n'. A null value under '%8.2f' still fills its width of 8 with
  // blanks. '%6s' pads 'Peña' to six characters, counting ñ as one, and '%.3s' keeps three whole
  // characters.
  const Case cases[] = {
      {"%2.2f", 1234.5, "1234,50", "1234.50"},
      {"%2.2n", 1234.5, "1.234,50", "1,234.50"},
      {"%2,2n", 1234.5, "1.234,50", "1,234.50"},
      {"%2.2m", 1234.5, "1.234,50 €", "$1,234.50"},
      {"%m", -1234.5, "-1.234,50 €", "($1,234.50)"},
      {"%n", 0.125, "0,13", "0.13"},
      {"%.0n", 2.5, "3", "3"},
      {"%g", 1234.5, "1234,5", "1234.5"},
      {"%d", int64_t{42}, "42", "42"},
      {"%d", 41.5, "42", "42"},
      {"%.5d", int64_t{-42}, "-00042", "-00042"},
      {"%8.2f|", 3.14159, "    3,14|", "    3.14|"},
      {"%-8.2f|", 3.14159, "3,14    |", "3.14    |"},
      {"%e", 1234.5, "1,23450000000000E+003", "1.23450000000000E+003"},
      {"%x", int64_t{255}, "FF", "FF"},
      {"%5s|%.2s", std::string("abc"), "  abc|ab", "  abc|ab"},
      {"%6s|%.3s", std::string("Peña"), "  Peña|Peñ", "  Peña|Peñ"},
      {"100%% %s", std::string("ok"), "100% ok", "100% ok"},
      {"[%8.2f]", Value(), "[        ]", "[        ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // Only these two formats have a second specifier: 'abcdef' feeds the %.2s, and a second 'Peña'
    // feeds the %.3s.
    std::vector<Value> arguments{c.value};
    if (std::string(c.format) == "%5s|%.2s") arguments.push_back(std::string("abcdef"));
    if (std::string(c.format) == "%6s|%.3s") arguments.push_back(c.value);
    EXPECT_EQ(FormatDelphi(c.format, arguments, kSpanish), c.spanish);
    EXPECT_EQ(FormatDelphi(c.format, arguments, kEnglish), c.english);
  }
  // The British layout puts the minus before the pound sign, where the US row above uses
  // parentheses.
  EXPECT_EQ(FormatDelphi("%m", {-5.0}, kBritish), "-£5.00");
}

// Covers unknown types (%q, %p), text that holds no number under %d and %f, more specifiers than
// arguments, a lone '%' and a precision dot with no digits.
TEST(FormatDelphiTest, RefusesBadSpecifiers) {
  struct Case {
    const char* format;
    std::vector<Value> arguments;
  };
  const Case cases[] = {
      {"%q", {int64_t{1}}},
      {"%d", {std::string("x")}},
      {"%f", {std::string("x")}},
      {"%d %d", {int64_t{1}}},
      {"%", {int64_t{1}}},
      {"%5.", {int64_t{1}}},
      {"%p", {int64_t{1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_THAT([&] { FormatDelphi(c.format, c.arguments, kSpanish); },
                ThrowsMessage<ExpressionError>(
                    StrEq("Formato '" + std::string(c.format) + "' no válido o incompatible con el argumento")));
  }
}

// After 'hh', 'mm' means minutes, as 'nn' does. Text quoted with '' or "" is literal. Only month
// and day names, 'ampm' and the locale formats 'ddddd', 'dddddd', 'c', 't' and 'tt' differ between
// the columns.
TEST(FormatDateTimeTest, MasksUnderSpanishAndEnglish) {
  struct Case {
    const char* mask;
    const char* spanish;
    const char* english;
  };
  const Case cases[] = {
      {"dd/mm/yyyy", "13/12/2026", "13/12/2026"},
      {"DD/MM/YYYY", "13/12/2026", "13/12/2026"},
      {"d/m/yy", "13/12/26", "13/12/26"},
      {"dd 'de' mmmm 'de' yyyy", "13 de diciembre de 2026", "13 de December de 2026"},
      {"dddd, d \"de\" mmmm", "domingo, 13 de diciembre", "Sunday, 13 de December"},
      {"ddd d mmm", "dom 13 dic", "Sun 13 Dec"},
      {"hh:nn:ss", "18:05:09", "18:05:09"},
      {"hh:mm", "18:05", "18:05"},
      {"h:nn am/pm", "6:05 pm", "6:05 pm"},
      {"h:nn AM/PM", "6:05 PM", "6:05 PM"},
      {"h:nn a/p", "6:05 p", "6:05 p"},
      {"hh:nn ampm", "06:05 p. m.", "06:05 PM"},
      {"ddddd", "13/12/2026", "12/13/2026"},
      {"dddddd", "domingo, 13 de diciembre de 2026", "Sunday, December 13, 2026"},
      {"c", "13/12/2026 18:05:09", "12/13/2026 6:05:09 PM"},
      {"t", "18:05", "6:05 PM"},
      {"tt", "18:05:09", "6:05:09 PM"},
      {"yyyy-mm-dd\"T\"hh:nn", "2026-12-13T18:05", "2026-12-13T18:05"},
      {"zzz", "000", "000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(FormatDateTime(c.mask, kEvening, kSpanish), c.spanish);
    EXPECT_EQ(FormatDateTime(c.mask, kEvening, kEnglish), c.english);
  }
  // '/' in a mask prints the regional date separator, '.' for German. Day 0 is 30/12/1899. In
  // -1.25, the .25 is read as 06:00 on day -1, not counted back from midnight. Day 60 is
  // 28/02/1900.
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy", kEvening, kGerman), "13.12.2026");
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy", DateTime{0}, kSpanish), "30/12/1899");
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", DateTime{-1.25}, kSpanish), "29/12/1899 06:00");
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy", DateTime{60.0}, kSpanish), "28/02/1900");
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy", DateTime{46447}, kSpanish), "01/03/2027");
}

// What each locale the tools offer prints for one moment and one amount:
// date and time order and separators, month and day names, decimal and
// thousands separators and the currency.
TEST(FormatDateTimeTest, EachListedLocalePrintsItsOwnFormats) {
  // The ASSERT below needs one row per entry of platform::ListedLocales, so a newly listed locale
  // fails here until it gets a row.
  struct Case {
    const char* locale;
    const char* short_date;  // "ddddd"
    const char* long_date;   // "dddddd"
    const char* time;        // "t"
    const char* month;       // "mmmm yyyy": the name standing alone
    const char* amount;      // "%.2n"
    const char* money;       // "%m", then of the negative amount
    const char* negative_money;
  };
  // fr_FR, pt_PT and ru_RU group thousands with U+00A0 no-break spaces. ru_RU's long date uses a
  // different month form from the standalone 'mmmm yyyy'.
  const Case cases[] = {
      {"es_ES", "13/12/2026", "domingo, 13 de diciembre de 2026", "18:05", "diciembre 2026", "1.234.567,89",
       "1.234.567,89 €", "-1.234.567,89 €"},
      {"ca_ES", "13/12/2026", "diumenge, 13 de desembre de 2026", "18:05", "desembre 2026", "1.234.567,89",
       "1.234.567,89 €", "-1.234.567,89 €"},
      {"en_US", "12/13/2026", "Sunday, December 13, 2026", "6:05 PM", "December 2026", "1,234,567.89",
       "$1,234,567.89", "($1,234,567.89)"},
      {"en_GB", "13/12/2026", "13 December 2026", "18:05", "December 2026", "1,234,567.89", "£1,234,567.89",
       "-£1,234,567.89"},
      {"fr_FR", "13/12/2026", "dimanche 13 décembre 2026", "18:05", "décembre 2026", "1\u00A0234\u00A0567,89",
       "1\u00A0234\u00A0567,89 €", "-1\u00A0234\u00A0567,89 €"},
      {"de_DE", "13.12.2026", "Sonntag, 13. Dezember 2026", "18:05", "Dezember 2026", "1.234.567,89",
       "1.234.567,89 €", "-1.234.567,89 €"},
      {"it_IT", "13/12/2026", "domenica 13 dicembre 2026", "18:05", "dicembre 2026", "1.234.567,89",
       "1.234.567,89 €", "-1.234.567,89 €"},
      {"pt_PT", "13/12/2026", "domingo, 13 de dezembro de 2026", "18:05", "dezembro 2026",
       "1\u00A0234\u00A0567,89", "1\u00A0234\u00A0567,89 €", "-1\u00A0234\u00A0567,89 €"},
      {"pt_BR", "13/12/2026", "domingo, 13 de dezembro de 2026", "18:05", "dezembro 2026", "1.234.567,89",
       "R$ 1.234.567,89", "-R$ 1.234.567,89"},
      {"ru_RU", "13.12.2026", "13 декабря 2026 г.", "18:05", "декабрь 2026", "1\u00A0234\u00A0567,89",
       "1\u00A0234\u00A0567,89 ₽", "-1\u00A0234\u00A0567,89 ₽"},
  };
  ASSERT_EQ(platform::ListedLocales().size(), std::size(cases));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    // ASSERT_TRUE ends the whole test before *f is dereferenced when the locale is not known.
    const std::optional<platform::RegionalFormats> f = platform::ListedRegionalFormats(c.locale);
    ASSERT_TRUE(f);
    EXPECT_EQ(FormatDateTime("ddddd", kEvening, *f), c.short_date);
    EXPECT_EQ(FormatDateTime("dddddd", kEvening, *f), c.long_date);
    EXPECT_EQ(FormatDateTime("t", kEvening, *f), c.time);
    EXPECT_EQ(FormatDateTime("mmmm yyyy", kEvening, *f), c.month);
    EXPECT_EQ(FormatDelphi("%.2n", {1234567.891}, *f), c.amount);
    EXPECT_EQ(FormatDelphi("%m", {1234567.891}, *f), c.money);
    EXPECT_EQ(FormatDelphi("%m", {-1234567.891}, *f), c.negative_money);
  }
}

// kText ignores the format string. kNumeric and kDateTime read a text value with the regional
// settings and print it unchanged when it does not parse: '12,5' becomes 12,50 in Spanish but
// stays '12,5' in English. kBoolean's 'false,true' list also maps 0 and 1, and null prints empty.
TEST(DisplayFormatTest, FormatsValuesAsTheMemoSays) {
  using Kind = DisplayFormat::Kind;
  struct Case {
    Kind kind;
    const char* format;
    Value value;
    const char* spanish;
    const char* english;
  };
  const Case cases[] = {
      {Kind::kText, "", 1234.5, "1234,5", "1234.5"},
      {Kind::kText, "", DateTime{46369}, "13/12/2026", "12/13/2026"},
      {Kind::kText, "", DateTime{0.75}, "18:00:00", "6:00:00 PM"},
      {Kind::kText, "", true, "True", "True"},
      {Kind::kNumeric, "%2.2n", 1234.5, "1.234,50", "1,234.50"},
      {Kind::kNumeric, "#,##0.00", int64_t{1234}, "1.234,00", "1,234.00"},
      {Kind::kNumeric, "%2.2f", std::string("12,5"), "12,50", "12,5"},
      {Kind::kNumeric, "%2.2f", std::string("sin precio"), "sin precio", "sin precio"},
      {Kind::kNumeric, "%d", 42.5, "42", "42"},
      {Kind::kNumeric, "", 1.5, "1,5", "1.5"},
      {Kind::kDateTime, "dd/mm/yyyy", DateTime{46369}, "13/12/2026", "13/12/2026"},
      {Kind::kDateTime, "dd mmmm yyyy", std::string("13/12/2026"), "13 diciembre 2026", "13/12/2026"},
      {Kind::kDateTime, "dd/mm/yy", 46369.0, "13/12/26", "13/12/26"},
      {Kind::kBoolean, "No,Sí", true, "Sí", "Sí"},
      {Kind::kBoolean, "No,Sí", false, "No", "No"},
      {Kind::kBoolean, "No,Sí", int64_t{1}, "Sí", "Sí"},
      {Kind::kBoolean, "No,Sí", int64_t{0}, "No", "No"},
      {Kind::kBoolean, "No,Sí", std::string("tal vez"), "tal vez", "tal vez"},
      {Kind::kNumeric, "%2.2n", Value(), "", ""},
      {Kind::kBoolean, "No,Sí", Value(), "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " / " + ValueToText(c.value, kSpanish));
    DisplayFormat format{c.kind, c.format, "", ""};
    EXPECT_EQ(FormatValue(c.value, format, kSpanish), c.spanish);
    EXPECT_EQ(FormatValue(c.value, format, kEnglish), c.english);
  }
}

// A DisplayFormat with '.' and ',' makes Spanish print English-style text. A thousands override on
// its own keeps each locale's decimal separator.
TEST(DisplayFormatTest, SeparatorOverridesWinOverTheRegionalOnes) {
  DisplayFormat format{DisplayFormat::Kind::kNumeric, "#,##0.00", ".", ","};
  EXPECT_EQ(FormatValue(1234.5, format, kSpanish), "1,234.50");
  format = {DisplayFormat::Kind::kNumeric, "%2.2n", "", " "};
  EXPECT_EQ(FormatValue(1234.5, format, kSpanish), "1 234,50");
  EXPECT_EQ(FormatValue(1234.5, format, kEnglish), "1 234.50");
}

}  // namespace
}  // namespace report
