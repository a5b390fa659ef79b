#pragma once

// Number to text as the template language's Delphi heritage does it:
// FloatToStr, FormatFloat masks and the Format function. All of them follow
// the regional separators given.
//
// Rounding: a value exactly halfway between two printable results rounds
// away from zero ("0.125" with two decimals gives "0.13"). "Exactly" is
// judged on the value's 15 significant decimal digits, so 2.675 (stored in
// binary as 2.67499999...) prints as "2.68", as a reader of the document
// expects.

#include <string>
#include <string_view>
#include <vector>

#include "platform/regional.h"
#include "report/base/value.h"

namespace report {

// Shortest text of up to 15 significant digits: "1234,5", "0,1", "1E15",
// "1E-6".
std::string FloatToStr(double value, const platform::RegionalFormats& regional);

// Delphi FormatFloat: "0", "#", ".", ",", "E+00", quoted literals and up to
// three sections "positive;negative;zero". Never throws: every mask means
// something.
std::string FormatFloat(std::string_view mask, double value,
                        const platform::RegionalFormats& regional);

// Delphi Format: "%[index:][-][width][.precision]type" with types d u x e f g
// n m s and "%%". Throws ExpressionError for a bad specifier or an argument
// it cannot take (a text under %f that holds no number, too few arguments).
// A null argument prints as empty text. %d, %u and %x take a number with
// decimals as the template language's variants convert it (rounded to the
// even neighbour at halfway) instead of refusing it.
std::string FormatDelphi(std::string_view format, const std::vector<Value>& arguments,
                         const platform::RegionalFormats& regional);

// Fixed notation with `decimals` digits after the separator, optionally with
// thousands separators (Delphi's ffFixed / ffNumber).
std::string FormatFixed(double value, int decimals, bool thousands,
                        const platform::RegionalFormats& regional);

}  // namespace report
