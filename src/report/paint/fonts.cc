#include "report/paint/fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>

#include "platform/text_case.h"
#include "report/paint/pango_handles.h"

namespace report {
namespace {

// Windows families with an installed replacement whose widths match, so
// that lines break where the designer saw them break.
bool IsMetricCompatible(const std::string& requested, const std::string& family) {
  // Table entries are lower case because both names are folded before comparing; a row counts only
  // when the requested name and the chosen family both match it.
  static const struct {
    const char* requested;
    const char* family;
  } kPairs[] = {
      {"arial", "liberation sans"},        {"helvetica", "liberation sans"},
      {"arial narrow", "liberation sans narrow"},
      {"times new roman", "liberation serif"}, {"times", "liberation serif"},
      {"courier new", "liberation mono"},  {"courier", "liberation mono"},
  };
  const std::string r = platform::AsciiLower(requested), f = platform::AsciiLower(family);
  return std::any_of(std::begin(kPairs), std::end(kPairs),
                     [&](const auto& p) { return r == p.requested && f == p.family; });
}

// Stand-ins for Windows families fontconfig knows no alias for, where its
// generic fallback (DejaVu Sans) would be a poorer match: fixed-pitch fonts
// must stay fixed-pitch, serif fonts serif, and Arial's relatives are closer
// to Liberation Sans. Arial Narrow has its metric-compatible face.
const char* StandIn(const std::string& requested) {
  static const struct {
    const char* requested;
    const char* family;
  } kStandIns[] = {
      {"arial narrow", "Liberation Sans Narrow"}, {"arial black", "Liberation Sans"},
      {"arial rounded mt bold", "Liberation Sans"},
      {"lucida console", "Liberation Mono"},      {"consolas", "Liberation Mono"},
      {"courier", "Liberation Mono"},             {"fixedsys", "Liberation Mono"},
      {"terminal", "Liberation Mono"},            {"ms serif", "Liberation Serif"},
      {"georgia", "Liberation Serif"},            {"book antiqua", "Liberation Serif"},
      {"garamond", "Liberation Serif"},           {"bookman old style", "Liberation Serif"},
      {"cambria", "Liberation Serif"},            {"palatino linotype", "Liberation Serif"},
      {"century schoolbook", "Liberation Serif"}, {"constantia", "Liberation Serif"},
  };
  const std::string r = platform::AsciiLower(requested);
  for (const auto& s : kStandIns) {
    if (r == s.requested) return s.family;
  }
  return nullptr;
}

// Older Windows named a font's character-set variants as families of their
// own ("Times New Roman Cyr", "Arial CE"); they are the same faces.
std::string WithoutCharsetSuffix(const std::string& family) {
  // Only the first matching suffix is removed, and only from a name longer than the suffix; the
  // rest keeps its letter case, so "Arial CE" gives "Arial".
  static const char* const kSuffixes[] = {" cyr", " ce", " greek", " tur", " baltic"};
  const std::string lower = platform::AsciiLower(family);
  for (const char* suffix : kSuffixes) {
    const size_t n = std::strlen(suffix);
    if (lower.size() > n && lower.compare(lower.size() - n, n, suffix) == 0) return family.substr(0, family.size() - n);
  }
  return family;
}

// Both fields stay empty when fontconfig returns no font.
struct MatchResult {
  std::vector<std::string> families;  // every family name of the matched font
  std::string file;
};

// FcFontMatch returns the best available font even when its family differs from the request, which
// is how Resolve detects a substitution.
MatchResult Match(const std::string& family) {
  MatchResult result;
  FcPatternPtr pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult fc_result = FcResultNoMatch;
  FcPatternPtr match(FcFontMatch(nullptr, pattern.get(), &fc_result));
  if (!match) return result;
  FcChar8* value = nullptr;
  // A font can carry several family names; all are collected so the exact check can test each one.
  for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &value) == FcResultMatch; ++i) {
    result.families.emplace_back(reinterpret_cast<const char*>(value));
  }
  if (FcPatternGetString(match.get(), FC_FILE, 0, &value) == FcResultMatch) {
    result.file = reinterpret_cast<const char*>(value);
  }
  return result;
}

}  // namespace

const FontChoice& FontMapper::Resolve(const std::string& requested_family) {
  const std::string requested = requested_family.empty() ? "Arial" : requested_family;
  const std::string key = platform::AsciiLower(requested);
  // The returned reference points into a std::map, whose elements stay in place when later
  // families are inserted.
  if (auto it = choices_.find(key); it != choices_.end()) return it->second;

  FontChoice choice;
  choice.requested = requested;
  MatchResult match = Match(requested);
  // An alias such as Arial to Liberation Sans is not exact, because the matched font's family
  // names do not include the request.
  const bool exact = std::any_of(match.families.begin(), match.families.end(),
                                 [&](const std::string& f) { return platform::AsciiLower(f) == key; });
  const std::string face = WithoutCharsetSuffix(requested);
  if (!exact) {
    if (const char* stand_in = StandIn(face)) {
      match = Match(stand_in);
    } else if (face != requested) {
      match = Match(face);
    }
  }
  // With no font found even after the retry, the family is the generic "Sans" and file stays
  // empty.
  choice.family = match.families.empty() ? "Sans" : match.families.front();
  choice.file = match.file;
  choice.substituted = !exact;
  // Checked against the stripped face, so "Arial CE" resolved to Liberation Sans counts as metric
  // compatible.
  choice.metric_compatible = !exact && IsMetricCompatible(face, choice.family);
  // This is reached only on a cache miss, so order_ holds each key once.
  order_.push_back(key);
  return choices_.emplace(key, std::move(choice)).first->second;
}

std::vector<FontChoice> FontMapper::Substitutions() const {
  std::vector<FontChoice> result;
  for (const std::string& key : order_) {
    // at() finds every key, because each key in order_ is inserted into choices_ in the same call.
    const FontChoice& choice = choices_.at(key);
    if (choice.substituted) result.push_back(choice);
  }
  return result;
}

std::string DescribeSubstitution(const FontChoice& choice) {
  std::string text = "Fuente \"" + choice.requested + "\" sustituida por \"" + choice.family + "\"";
  if (choice.metric_compatible) text += " (métricas compatibles)";
  return text;
}

}  // namespace report
