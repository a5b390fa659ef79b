#pragma once

// Dates and times to text with Delphi FormatDateTime masks, following the
// regional formats (separators, names, the short and long formats).

#include <string>
#include <string_view>

#include "platform/regional.h"
#include "report/base/value.h"

namespace report {

// Specifiers, in any letter case: c d dd ddd dddd ddddd dddddd m mm mmm
// mmmm yy yyyy h hh n nn s ss z zzz t tt am/pm a/p ampm, "/" and ":" as the
// regional separators, text in '...' or "..." as is; "m" right after an
// hour means minutes. Other characters print as they are, so no mask is
// invalid.
std::string FormatDateTime(std::string_view mask, DateTime value,
                           const platform::RegionalFormats& regional);

std::string DateToStr(DateTime value, const platform::RegionalFormats& regional);
std::string TimeToStr(DateTime value, const platform::RegionalFormats& regional);
// The date, and the time when it is not midnight.
std::string DateTimeToStr(DateTime value, const platform::RegionalFormats& regional);

}  // namespace report
