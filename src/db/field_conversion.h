#pragma once

#include <string>

#include "db/value.h"

namespace db {

// The text form of a value (Field::AsString): strings as they are, integers
// in decimal, decimals with a point and all their scale digits, dates
// "YYYY-MM-DD", times "HH:MM:SS" (with ".ffff" when there is a fraction),
// timestamps "YYYY-MM-DD HH:MM:SS", doubles in their shortest exact form,
// booleans "True"/"False", bytes as they are, null as "".
std::string FormatValue(const Value& value);

}  // namespace db
