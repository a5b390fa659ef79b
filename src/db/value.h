#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace db {

// An exact NUMERIC/DECIMAL value: `unscaled` * 10^`scale` (scale <= 0).
struct Decimal {
  int64_t unscaled = 0;
  int scale = 0;
  std::string ToString() const;  // "-12.50": point separator, all scale digits
  double ToDouble() const;
  bool operator==(const Decimal&) const = default;
};

struct Date {
  int year = 0, month = 0, day = 0;
  bool operator==(const Date&) const = default;
};

struct Time {
  int hour = 0, minute = 0, second = 0, fraction = 0;  // fraction in 1/10000 s
  bool operator==(const Time&) const = default;
};

struct Timestamp {
  Date date;
  Time time;
  bool operator==(const Timestamp&) const = default;
};

// Bytes of a binary blob (BLOB SUB_TYPE 0, or any blob read as bytes).
struct Bytes {
  std::string data;
  bool operator==(const Bytes&) const = default;
};

// One column value of a fetched row. Text is UTF-8 (converted from the
// connection's WIN1252 at the boundary); text blobs arrive as std::string.
using Value = std::variant<std::monostate, int64_t, Decimal, double, std::string, Date, Time,
                           Timestamp, Bytes, bool>;

}  // namespace db
