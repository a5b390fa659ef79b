/*
 * Implements the serial-day calendar on top of std::chrono's civil dates. chrono only holds a
 * limited range of years, so every date function first folds the year into 0-399 with CycleYear,
 * or folds the day number into one cycle with kDaysPerCycle, and then adds the cycles it moved out
 * back as 400 years or 146,097 days each. A date and time is split into a whole day and a count of
 * milliseconds, so encoding and decoding both end in DateToSerialDay and SerialDayToDate. The
 * functions keep no state between calls.
 */
#include "platform/calendar.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace platform {
namespace {

namespace chr = std::chrono;

constexpr int64_t kDaysPerCycle = 146097;  // 400 Gregorian years
constexpr chr::sys_days kDayZero{chr::year{1899} / chr::December / 30};

// Rounds toward negative infinity, where plain division rounds toward zero: FloorDiv(-1, 400) is
// -1, not 0, so year -1 folds to 399 rather than staying negative.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// A year of the cycle 0-399 that behaves as `year` does (leap years, week
// days), which chrono's year range holds; the cycles moved away go to `cycles`.
chr::year CycleYear(int64_t year, int64_t& cycles) {
  // Example: year -100 gives cycles -1 and cycle year 300, which is a common year just as -100 is,
  // so February has 28 days.
  cycles = FloorDiv(year, 400);
  return chr::year{static_cast<int>(year - cycles * 400)};
}

}  // namespace

bool IsLeapYear(int64_t year) {
  int64_t cycles;
  return CycleYear(year, cycles).is_leap();
}

int DaysInMonth(int64_t year, int month) {
  int64_t cycles;
  const chr::year_month_day_last last{CycleYear(year, cycles) / chr::month{static_cast<unsigned>(month)} / chr::last};
  return static_cast<int>(static_cast<unsigned>(last.day()));
}

bool IsValidDate(int64_t year, int64_t month, int64_t day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, static_cast<int>(month));
}

int64_t DateToSerialDay(int year, int month, int day) {
  // Month and year merge into one month count so that a month past 12 carries into the year: 2024
  // and 13 give 24300, whole year 2025, month 1.
  const int64_t month_index = int64_t{year} * 12 + (month - 1);
  const int64_t whole_year = FloorDiv(month_index, 12);
  int64_t cycles;
  const chr::year y = CycleYear(whole_year, cycles);
  const chr::month m{static_cast<unsigned>(month_index - whole_year * 12 + 1)};
  const chr::sys_days first{y / m / 1};
  // The day is added as an offset from the month's first day rather than given to chrono, which is
  // why April 31 lands on May 1; each folded cycle adds 146,097 days back.
  return (first - kDayZero).count() + cycles * kDaysPerCycle + (int64_t{day} - 1);
}

CivilDate SerialDayToDate(int64_t serial_day) {
  // Example: day -693593 gives cycles -5 and in-cycle day 36892, which chrono reads as 2001-01-01;
  // subtracting 2000 years gives 0001-01-01.
  const int64_t cycles = FloorDiv(serial_day, kDaysPerCycle);
  const chr::year_month_day date{kDayZero + chr::days{serial_day - cycles * kDaysPerCycle}};
  return CivilDate{static_cast<int>(static_cast<int>(date.year()) + cycles * 400),
                   static_cast<int>(static_cast<unsigned>(date.month())),
                   static_cast<int>(static_cast<unsigned>(date.day()))};
}

int DayOfWeek(int64_t serial_day) {
  // Folding into one cycle keeps the weekday because 146,097 days are exactly 20,871 weeks;
  // c_encoding counts Sunday as 0, so adding 1 gives 1 to 7 (day 0, a Saturday, is 7).
  const int64_t in_cycle = serial_day - FloorDiv(serial_day, kDaysPerCycle) * kDaysPerCycle;
  return static_cast<int>(chr::weekday{kDayZero + chr::days{in_cycle}}.c_encoding()) + 1;
}

CivilDate AddMonths(const CivilDate& date, int64_t months) {
  // Example: 2024-01-31 plus one month is index 24289, year 2024, month 2, and the day is clamped
  // to min(31, 29) = 29.
  const int64_t month_index = int64_t{date.year} * 12 + (date.month - 1) + months;
  const int64_t year = FloorDiv(month_index, 12);
  const int month = static_cast<int>(month_index - year * 12 + 1);
  return CivilDate{static_cast<int>(year), month, std::min(date.day, DaysInMonth(year, month))};
}

double DayFraction(int64_t hour, int64_t minute, int64_t second, int64_t millisecond) {
  return (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) / 86400000.0;
}

double SerialDateTime(int64_t serial_day, double day_fraction) {
  const double days = static_cast<double>(serial_day);
  // Below day 0 the fraction is subtracted: day -1 with fraction 0.25 gives -1.25, which
  // DecodeSerialDateTime reads back as day -1 at 06:00.
  return days < 0 ? days - day_fraction : days + day_fraction;
}

double EncodeSerialDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  return SerialDateTime(DateToSerialDay(year, month, day), DayFraction(hour, minute, second, millisecond));
}

DateTimeParts DecodeSerialDateTime(double value) {
  if (!std::isfinite(value) || std::fabs(value) > 3.0e6) value = 0;
  // Truncating toward zero matches SerialDateTime's sign rule: -1.25 splits into day -1 and 0.25
  // of a day, 21,600,000 ms, which is 06:00.
  const double whole = std::trunc(value);
  int64_t day = static_cast<int64_t>(whole);
  int64_t ms = std::llround(std::fabs(value - whole) * 86400000.0);
  // Rounding can reach a whole day: 45356.99999999999 rounds to 86,400,000 ms, so the time becomes
  // 0 and the day moves one step away from zero, to 45357 (for -1.99999999999, to -2).
  if (ms >= 86400000) {
    ms -= 86400000;
    day += value < 0 ? -1 : 1;
  }
  const CivilDate date = SerialDayToDate(day);
  DateTimeParts parts;
  parts.year = date.year;
  parts.month = date.month;
  parts.day = date.day;
  parts.hour = static_cast<int>(ms / 3600000);
  parts.minute = static_cast<int>(ms / 60000 % 60);
  parts.second = static_cast<int>(ms / 1000 % 60);
  parts.millisecond = static_cast<int>(ms % 1000);
  // The weekday comes from the day after that carry, so it matches the returned date.
  parts.day_of_week = DayOfWeek(day);
  return parts;
}

}  // namespace platform
