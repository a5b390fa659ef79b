#pragma once

// The general and scientific text forms of a number, which FloatToStr,
// FormatFloat and Format share (format_number.cc). Internal to the
// expression module.

#include <string>

#include "platform/regional.h"

namespace report::number_text {

// Digits a double is trusted to: values are rounded on their 15 significant
// decimal digits before any other rounding.
constexpr int kSignificantDigits = 15;

// Delphi's general format: up to `precision` significant digits (1 to 15),
// trailing zeros dropped, scientific below 0.00001 or beyond `precision`
// integer digits: "1234,5", "1E15", "1E-6".
std::string General(double value, int precision, const platform::RegionalFormats& regional);

// `precision` significant digits as d.dddE+xx, the exponent written with at
// least `exponent_digits` digits and a '+' when `plus_sign`.
std::string Scientific(double value, int precision, int exponent_digits, bool plus_sign,
                       const platform::RegionalFormats& regional);

}  // namespace report::number_text
