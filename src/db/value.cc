#include "db/value.h"

#include <cmath>
#include <string>

namespace db {

std::string Decimal::ToString() const {
  const bool negative = unscaled < 0;
  // Magnitude in unsigned arithmetic so that the smallest int64 survives.
  const uint64_t magnitude =
      negative ? uint64_t{0} - static_cast<uint64_t>(unscaled) : static_cast<uint64_t>(unscaled);
  std::string digits = std::to_string(magnitude);
  const size_t decimals = scale < 0 ? static_cast<size_t>(-scale) : 0;
  if (digits.size() <= decimals) digits.insert(0, decimals - digits.size() + 1, '0');
  if (decimals > 0) digits.insert(digits.size() - decimals, 1, '.');
  return negative ? "-" + digits : digits;
}

double Decimal::ToDouble() const {
  // Dividing by an exact power of ten rounds once: 1250 / 100 is 12.5.
  return static_cast<double>(unscaled) / std::pow(10.0, static_cast<double>(-scale));
}

}  // namespace db
