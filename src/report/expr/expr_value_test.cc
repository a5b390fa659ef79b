/*
 * Checks the value conversions as tables of cases: reading numbers and dates from text under
 * Spanish and English regional formats, half-to-even rounding, and encoding a date into a day
 * count and decoding it back. Each table is looped with SCOPED_TRACE, so a failure names the input
 * that caused it.
 */
#include "report/expr/expr_value.h"

#include <gtest/gtest.h>

namespace report {
namespace {

// Built once at load from locale names; every case below holds a pointer to one of these two, so
// they must outlive the tables.
const platform::RegionalFormats kSpanish = platform::RegionalFormatsFor("es_ES");
const platform::RegionalFormats kEnglish = platform::RegionalFormatsFor("en_US");

TEST(ValueConversionTest, ReadsNumbersFromText) {
  struct Case {
    const char* text;
    const platform::RegionalFormats* regional;
    std::optional<double> number;
  };
  // "1.234,5" fails under Spanish although its comma is the decimal one, so group separators are
  // refused; "1.5" reads under both settings, while "1,5" reads only where the comma is the
  // regional decimal separator.
  const Case cases[] = {
      {"1,5", &kSpanish, 1.5},        {"1.5", &kSpanish, 1.5},     {" -3 ", &kSpanish, -3},
      {"+2", &kSpanish, 2},           {"3E2", &kSpanish, 300},     {"1.234,5", &kSpanish, std::nullopt},
      {"abc", &kSpanish, std::nullopt}, {"", &kSpanish, std::nullopt}, {"0x1A", &kSpanish, std::nullopt},
      {"1,5", &kEnglish, std::nullopt}, {"1.5", &kEnglish, 1.5},   {"inf", &kSpanish, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Comparing optionals makes a refused text count only when it gives nullopt; a zero would not
    // match.
    EXPECT_EQ(TextToNumber(c.text, *c.regional), c.number);
  }
}

TEST(ValueConversionTest, ReadsDatesInTheRegionalOrder) {
  struct Case {
    const char* text;
    const platform::RegionalFormats* regional;
    std::optional<double> days;
  };
  // The fraction counts the day: 18:00 is 18/24 = 0.75, so a bare time gives 0.75 and a dated one
  // adds it to 46369; "26" reads as 2026, 29/02 exists in 2024 but 31/02 does not.
  const Case cases[] = {
      {"13/12/2026", &kSpanish, 46369},
      {"13-12-26", &kSpanish, 46369},
      {"12/13/2026", &kEnglish, 46369},
      {"13/12/2026 18:00", &kSpanish, 46369.75},
      {"12/13/2026 6:00 PM", &kEnglish, 46369.75},
      {"18:00", &kSpanish, 0.75},
      {"31/02/2026", &kSpanish, std::nullopt},
      {"29/02/2024", &kSpanish, 45351},
      {"13/12/2026 25:00", &kSpanish, std::nullopt},
      {"13/13/2026", &kSpanish, std::nullopt},
      {"mañana", &kSpanish, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto date = TextToDateTime(c.text, *c.regional);
    // ASSERT stops the test when only one side has a value, so *c.days below is never read from an
    // empty expectation.
    ASSERT_EQ(date.has_value(), c.days.has_value());
    if (date) {
      EXPECT_DOUBLE_EQ(date->days, *c.days);
    }
  }
}

TEST(ValueConversionTest, RoundsHalfwayToEven) {
  struct Case {
    double value;
    int64_t rounded;
  };
  // Exact halves go to the even neighbour (0.5 to 0, 2.5 to 2, -1.5 to -2), while 2.4999 and -2.6
  // round to the nearest as usual.
  const Case cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {-2.6, -3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(RoundHalfEven(c.value), c.rounded);
  }
}

TEST(ValueConversionTest, DecodesDatesBothWays) {
  DateParts parts = DecodeDateTime(EncodeDateTime(2026, 12, 13, 18, 5, 9, 250));
  EXPECT_EQ(parts.year, 2026);
  EXPECT_EQ(parts.month, 12);
  EXPECT_EQ(parts.day, 13);
  EXPECT_EQ(parts.hour, 18);
  EXPECT_EQ(parts.minute, 5);
  EXPECT_EQ(parts.second, 9);
  EXPECT_EQ(parts.millisecond, 250);
  EXPECT_EQ(parts.day_of_week, 1);  // Sunday
  EXPECT_EQ(DecodeDateTime(DateTime{0}).day_of_week, 7);  // 30/12/1899, a Saturday
  // 23:59:59.9996 rounds into the next day.
  parts = DecodeDateTime(DateTime{46369 + 86399.9996 / 86400});
  EXPECT_EQ(parts.day, 14);
  EXPECT_EQ(parts.hour, 0);
}

}  // namespace
}  // namespace report
