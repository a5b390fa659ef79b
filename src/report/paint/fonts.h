#pragma once

// Maps the font families templates name (Windows fonts: "Arial", "Times New
// Roman", "Tahoma"...) to the fonts installed here, through fontconfig, and
// remembers every substitution so that the people who design templates can
// be told which fonts did not print as designed.

#include <map>
#include <string>
#include <vector>

namespace report {

struct FontChoice {
  std::string requested;  // as the template names it
  std::string family;     // the installed family fontconfig chose
  std::string file;       // the font file, for diagnostics
  // True when `family` is not the requested family itself (an alias such
  // as Arial -> Liberation Sans counts: the outlines differ).
  bool substituted = false;
  // A known metric-compatible replacement: line breaks and widths match
  // the original font's.
  bool metric_compatible = false;
};

class FontMapper {
 public:
  // The choice for `family`; asks fontconfig once per family (letter case
  // ignored) and caches the answer. An empty family is taken as "Arial".
  const FontChoice& Resolve(const std::string& family);

  // Every substitution made so far, in the order the families were first
  // asked for.
  std::vector<FontChoice> Substitutions() const;

 private:
  std::map<std::string, FontChoice> choices_;  // key: family folded to lower case
  std::vector<std::string> order_;
};

// One line for a person reading a diagnostic: "Fuente "Tahoma" sustituida por
// "DejaVu Sans"".
std::string DescribeSubstitution(const FontChoice& choice);

}  // namespace report
