// Runs arbitrary format strings through FormatFloat, Format, FormatDateTime
// and the display formats, and arbitrary texts through the number and date
// readers. Bad specifiers must come out as ExpressionError.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "report/expr/expr_value.h"
#include "report/expr/expression.h"
#include "report/expr/format_datetime.h"
#include "report/expr/format_number.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One mode byte plus the eight bytes of a double; with exactly 9 bytes the format is empty.
  if (size < 9) return 0;
  static const platform::RegionalFormats spanish = platform::RegionalFormatsFor("es_ES");
  static const platform::RegionalFormats english = platform::RegionalFormatsFor("en_US");
  const platform::RegionalFormats& regional = (data[0] & 1) ? english : spanish;
  double number;
  // The raw bytes become the double through memcpy, which has no alignment demand and reaches NaN,
  // infinities and denormals.
  std::memcpy(&number, data + 1, sizeof number);
  std::string_view format(reinterpret_cast<const char*>(data + 9), size - 9);
  // NaN, or any magnitude beyond 9e18, gives 0, which keeps the conversion inside int64's range.
  // Other values truncate, so 3.7 gives 3.
  report::Value values[] = {number, static_cast<int64_t>(number == number ? (number > 9e18 || number < -9e18 ? 0 : number) : 0),
                            std::string(format), report::DateTime{number}, report::Value(), true};
  // For example, data[0] = 11 picks English (bit 0), value 5 (true, since 5 % 6 is 5) and display
  // kind 0 ((11 >> 4) & 3).
  const report::Value& value = values[(data[0] >> 1) % 6];
  // All five calls share one try, so a throw skips the calls after it.
  try {
    report::FormatFloat(format, number, regional);
    report::FormatDateTime(format, report::DateTime{number}, regional);
    report::TextToNumber(format, regional);
    report::TextToDateTime(format, regional);
    report::FloatToStr(number, regional);
  } catch (const report::ExpressionError&) {
  }
  try {
    // Two copies of the chosen value and the raw double are the arguments.
    report::FormatDelphi(format, {value, value, number}, regional);
  } catch (const report::ExpressionError&) {
  }
  try {
    report::DisplayFormat display;
    display.kind = static_cast<report::DisplayFormat::Kind>((data[0] >> 4) & 3);
    display.format = std::string(format);
    report::FormatValue(value, display, regional);
  } catch (const report::ExpressionError&) {
  }
  return 0;
}
