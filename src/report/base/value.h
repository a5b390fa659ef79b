#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace report {

// A date and time as the template language counts it: days since
// 1899-12-30, the fraction being the time of day.
struct DateTime {
  double days = 0;
  bool operator==(const DateTime&) const = default;
};

// A value inside the engine: what a dataset field, a variable or an
// expression yields. Null is std::monostate (a null field shows as empty
// text). Exact decimals from the database arrive as double here.
using Value = std::variant<std::monostate, bool, int64_t, double, std::string, DateTime>;

inline bool IsNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

}  // namespace report
