/*
 * Checks the calendar against fixed dates whose day numbers and weekdays are known, covering day
 * 0, the century leap rules, years 1 and 9999, and years outside chrono's range. Each table test
 * prints through Text, so a failing row shows the whole date. Encoding and decoding are checked
 * both ways on the same rows.
 */
#include "platform/calendar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace platform {
namespace {

// No zero padding and a leading minus for negative years, so expected strings read as "2024-2-29"
// or "-2-12-31".
std::string Text(const CivilDate& d) {
  return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
}

std::string Text(const DateTimeParts& p) {
  return std::to_string(p.year) + "-" + std::to_string(p.month) + "-" + std::to_string(p.day) + " " +
         std::to_string(p.hour) + ":" + std::to_string(p.minute) + ":" + std::to_string(p.second) + "." +
         std::to_string(p.millisecond) + " w" + std::to_string(p.day_of_week);
}

TEST(CalendarTest, DayNumbersCountFrom30December1899) {
  struct Case {
    CivilDate date;
    int64_t serial_day;
    int day_of_week;  // 1 = Sunday
  };
  // 1900-02-28 is 60 and 1900-03-01 is 61 because the proleptic Gregorian 1900 has no February 29;
  // 2100 behaves the same, while 1600 and 2000 have one.
  const Case cases[] = {
      {{1899, 12, 30}, 0, 7},         {{1899, 12, 29}, -1, 6},      {{1900, 1, 1}, 2, 2},
      {{1900, 2, 28}, 60, 4},         {{1900, 3, 1}, 61, 5},        {{2000, 2, 29}, 36585, 3},
      {{2100, 2, 28}, 73109, 1},      {{2100, 3, 1}, 73110, 2},     {{2024, 3, 5}, 45356, 3},
      {{1600, 2, 29}, -109512, 3},    {{1, 1, 1}, -693593, 2},      {{9999, 12, 31}, 2958465, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.date));
    EXPECT_EQ(DateToSerialDay(c.date.year, c.date.month, c.date.day), c.serial_day);
    EXPECT_EQ(Text(SerialDayToDate(c.serial_day)), Text(c.date));
    EXPECT_EQ(DayOfWeek(c.serial_day), c.day_of_week);
  }
  // A day past the month's end counts on; years past chrono's range stay exact.
  EXPECT_EQ(DateToSerialDay(2024, 4, 31), DateToSerialDay(2024, 5, 1));
  EXPECT_EQ(DateToSerialDay(2024, 13, 1), DateToSerialDay(2025, 1, 1));
  // Both years are far beyond chrono's range, and 400 years between them must be exactly one cycle
  // of days.
  EXPECT_EQ(DateToSerialDay(40000, 3, 1) - DateToSerialDay(39600, 3, 1), 146097);
  // -40000 is divisible by 400, so its February 29 exists and must come back unchanged.
  EXPECT_EQ(Text(SerialDayToDate(DateToSerialDay(-40000, 2, 29))), "-40000-2-29");
}

TEST(CalendarTest, MonthLengthsAndValidDates) {
  struct Case {
    int64_t year;
    int month;
    int days;
  };
  // Year 0 is a leap year because it is divisible by 400; -100 is divisible by 100 only, so it is
  // not.
  const Case cases[] = {{1900, 2, 28}, {2000, 2, 29}, {2100, 2, 28}, {2024, 2, 29}, {2023, 2, 28},
                        {0, 2, 29},    {-100, 2, 28}, {2023, 4, 30}, {2023, 12, 31}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
    EXPECT_EQ(DaysInMonth(c.year, c.month), c.days);
    // Rows for months other than February use common years, so the expected false holds for them
    // too.
    EXPECT_EQ(IsLeapYear(c.year), c.month == 2 && c.days == 29);
    EXPECT_TRUE(IsValidDate(c.year, c.month, c.days));
    EXPECT_FALSE(IsValidDate(c.year, c.month, c.days + 1));
  }
  EXPECT_FALSE(IsValidDate(2024, 0, 1));
  EXPECT_FALSE(IsValidDate(2024, 13, 1));
  EXPECT_FALSE(IsValidDate(2024, 1, 0));
}

TEST(CalendarTest, AddMonthsKeepsTheDayOrTheMonthsEnd) {
  struct Case {
    CivilDate from;
    int64_t months;
    const char* to;
  };
  // Examples: 0001-01-31 minus one month crosses into year 0; 0001-03-31 minus 27 gives month
  // count -13, FloorDiv year -2 and month 12.
  const Case cases[] = {
      {{2024, 1, 31}, 1, "2024-2-29"},  {{2023, 1, 31}, 1, "2023-2-28"},   {{2024, 3, 31}, -1, "2024-2-29"},
      {{2024, 5, 31}, 1, "2024-6-30"},  {{2024, 12, 15}, 1, "2025-1-15"},  {{2024, 1, 15}, -1, "2023-12-15"},
      {{2000, 2, 29}, 12, "2001-2-28"}, {{2000, 2, 29}, 48, "2004-2-29"},  {{1, 1, 31}, -1, "0-12-31"},
      {{1, 3, 31}, -27, "-2-12-31"},    {{2024, 6, 10}, 0, "2024-6-10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.from) + " + " + std::to_string(c.months));
    EXPECT_EQ(Text(AddMonths(c.from, c.months)), c.to);
  }
}

TEST(CalendarTest, DateTimesCarryTheTimeAwayFromDayZero) {
  struct Case {
    CivilDate date;
    int hour, minute, second, millisecond;
    double value;
  };
  // -2.75 splits into day -2 (1899-12-28) and 0.75 of a day counted below it, giving 18:00.
  const Case cases[] = {
      {{1899, 12, 30}, 0, 0, 0, 0, 0.0},     {{1899, 12, 30}, 12, 0, 0, 0, 0.5},
      {{1899, 12, 29}, 6, 0, 0, 0, -1.25},   {{1899, 12, 28}, 18, 0, 0, 0, -2.75},
      {{2024, 3, 5}, 18, 0, 0, 0, 45356.75}, {{1, 1, 1}, 0, 0, 0, 0, -693593.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.date));
    EXPECT_EQ(EncodeSerialDateTime(c.date.year, c.date.month, c.date.day, c.hour, c.minute, c.second,
                                   c.millisecond),
              c.value);
    const DateTimeParts parts = DecodeSerialDateTime(c.value);
    EXPECT_EQ(Text(CivilDate{parts.year, parts.month, parts.day}), Text(c.date));
    // Comparing total milliseconds shows any error in splitting the time into its fields.
    EXPECT_EQ(parts.hour * 3600000 + parts.minute * 60000 + parts.second * 1000 + parts.millisecond,
              c.hour * 3600000 + c.minute * 60000 + c.second * 1000 + c.millisecond);
  }
  EXPECT_EQ(DayFraction(10, 30, 15, 500), (10 * 3600 + 30 * 60 + 15.5) / 86400);
}

TEST(CalendarTest, DecodingRoundsToTheMillisecond) {
  struct Case {
    double value;
    const char* parts;
  };
  // NaN and 4.0e6 both fall back to day 0, a Saturday (w7); 2958465.5 is noon of 9999-12-31, the
  // last date callers normally accept.
  const Case cases[] = {
      {45356.0 + DayFraction(13, 45, 30, 250), "2024-3-5 13:45:30.250 w3"},
      {45356.99999999999, "2024-3-6 0:0:0.0 w4"},  // rounds up to the next midnight
      {-1.99999999999, "1899-12-28 0:0:0.0 w5"},   // and away from day 0 before it
      {std::numeric_limits<double>::quiet_NaN(), "1899-12-30 0:0:0.0 w7"},
      {4.0e6, "1899-12-30 0:0:0.0 w7"},
      {2958465.5, "9999-12-31 12:0:0.0 w6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parts);
    EXPECT_EQ(Text(DecodeSerialDateTime(c.value)), c.parts);
  }
}

}  // namespace
}  // namespace platform
