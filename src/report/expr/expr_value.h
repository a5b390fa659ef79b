#pragma once

// Conversions between the value kinds of the expression language, as the
// template language's variants convert: texts become numbers where an
// arithmetic operator needs one (with the regional decimal separator or a
// point), booleans count as -1 and 0, dates are numbers of days.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/calendar.h"
#include "platform/regional.h"
#include "report/base/value.h"

namespace report {

bool IsNumber(const Value& value);  // int64 or double

// The number a text holds ("12", "-1,5", "1.5", "3E2", surrounding blanks
// allowed); nullopt when it holds none.
std::optional<double> TextToNumber(std::string_view text, const platform::RegionalFormats& regional);
std::optional<int64_t> TextToInteger(std::string_view text);

// Throws ExpressionError naming the value when it has no number form.
// Null is not accepted: callers test for null first.
double ToDouble(const Value& value, const platform::RegionalFormats& regional);
int64_t ToInteger(const Value& value, const platform::RegionalFormats& regional);  // doubles round to even

// Delphi's Round: halfway values go to the even neighbour.
int64_t RoundHalfEven(double value);

// Calendar parts of a DateTime (proleptic Gregorian, local time).
using DateParts = platform::DateTimeParts;
DateParts DecodeDateTime(DateTime value);
DateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                        int second = 0, int millisecond = 0);
DateTime NowDateTime();  // the system clock, local time

// A date and/or time written in the regional short date order ("13/12/2026",
// "13/12/2026 10:30", "10:30:15"); nullopt when the text is not one.
std::optional<DateTime> TextToDateTime(std::string_view text, const platform::RegionalFormats& regional);

}  // namespace report
