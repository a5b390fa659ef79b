#pragma once

#include <cstdint>

namespace platform {

// The program's one calendar. Dates are serial day numbers: days since
// 1899-12-30 (day 0) in the proleptic Gregorian calendar, as the template
// language, the registry and the report values count them. A date and time
// is a double: the day number plus the time of day as a fraction of a day,
// except before day 0, where the time counts below the day (-1.25 is
// 1899-12-29 06:00, not 1899-12-28 18:00).
//
// Every function takes any year: the arithmetic moves whole 400-year cycles
// (146,097 days, a whole number of weeks) out of the way, so results stay
// exact far beyond the years 1-9999 that callers normally accept.

struct CivilDate {
  int year = 1899, month = 12, day = 30;
};

// The calendar parts of a date and time.
struct DateTimeParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int day_of_week = 0;  // 1 = Sunday ... 7 = Saturday
};

bool IsLeapYear(int64_t year);

// 28 to 31; `month` must be 1 to 12.
int DaysInMonth(int64_t year, int month);

// True for a month of 1 to 12 and a day that exists in it. The year is not
// checked: each caller has its own range.
bool IsValidDate(int64_t year, int64_t month, int64_t day);

// The day number of a date. A day past the month's end counts on into the
// next months (April 31 is May 1) and a month past 12 into the next years,
// so callers that need a real date check it with IsValidDate first.
int64_t DateToSerialDay(int year, int month, int day);

CivilDate SerialDayToDate(int64_t serial_day);

// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(int64_t serial_day);

// `months` months later (earlier when negative); a day the target month
// lacks becomes its last day (January 31 plus one month is February 28 or 29).
CivilDate AddMonths(const CivilDate& date, int64_t months);

// The time of day as a fraction of a day (12:00 is 0.5).
double DayFraction(int64_t hour, int64_t minute, int64_t second, int64_t millisecond);

// A day number and a time of day (0 <= fraction < 1) as one date and time.
double SerialDateTime(int64_t serial_day, double day_fraction);

double EncodeSerialDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                            int millisecond = 0);

// The parts of a date and time, its time rounded to the millisecond (a time
// that rounds to 24:00 is 00:00 of the next day). A value that is not finite
// or lies beyond 3,000,000 days either way reads as day 0.
DateTimeParts DecodeSerialDateTime(double value);

// The day number of 1970-01-01, the system clock's epoch.
inline constexpr int64_t kSerialDayOfUnixEpoch = 25569;

}  // namespace platform
