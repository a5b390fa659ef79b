#pragma once

#include <string>

namespace report {

// How a value becomes text in a memo (DisplayFormat.* and the inline "#n"
// suffixes). Kind "" means no format: the value's own text form.
struct DisplayFormat {
  enum class Kind { kText, kNumeric, kDateTime, kBoolean };
  Kind kind = Kind::kText;
  std::string format;              // FormatStr
  std::string decimal_separator;   // empty: the regional one
  std::string thousand_separator;  // empty: the regional one
};

}  // namespace report
