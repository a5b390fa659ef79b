/*
 * Walks every report page of the model and tests the raw attributes of the page, of each band and
 * of each view (down through nested children) against fixed rule tables. A rule pairs a property
 * name with a predicate over the value as written, or null when the attribute is absent. An object
 * for which at least one predicate fires gets one line naming all such properties, in the table's
 * order rather than the file's. Lines come page by page: the page line, then the views placed on
 * the page, then each band followed by its own views.
 */
#include "report/template/not_drawn.h"

#include <cstddef>
#include <string_view>
#include <utility>

#include "platform/text_case.h"

namespace report {
namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Exact, case-sensitive match on the key; if a key appears twice, the first one wins.
const std::string* Find(const Attributes& attributes, std::string_view name) {
  for (const auto& [key, value] : attributes) {
    if (key == name) return &value;
  }
  return nullptr;
}

// Null (not written) counts as false, so leaving a property out never reports it; only "1" or
// "True" in any ASCII case counts as set.
bool IsTrue(const std::string* value) {
  return value && (*value == "1" || platform::SameTextAsciiIgnoringCase(*value, "True"));
}

// A property and the test that tells a value (null: not written) this
// engine does not honour.
struct Rule {
  const char* name;
  bool (*ignored)(const std::string* value);
};

// An object is shown on screen, printed and exported as its Visibility set
// says; this engine prints and exports every object, and has no screen.
bool HiddenFromOutput(const std::string* value) {
  // Plain substring search, so order and separators do not matter: "[vsPreview, vsExport,
  // vsPrint]" has both flags and passes, while "vsPreview,vsPrint" lacks vsExport and is reported.
  return value && (value->find("vsPrint") == std::string::npos || value->find("vsExport") == std::string::npos);
}

bool NotShown(const std::string* value) {
  // Any value other than dmShow, such as dmClear or dmMerge, is reported; null is not.
  return value && !platform::SameTextAsciiIgnoringCase(*value, "dmShow");
}

// The order of entries here is the order in which names appear on a line, whatever their order in
// the template.
constexpr Rule kPageRules[] = {{"MirrorMargins", IsTrue}, {"EndlessWidth", IsTrue}};
constexpr Rule kBandRules[] = {{"PrintOnTop", IsTrue}, {"KeepWithData", IsTrue}};
constexpr Rule kViewRules[] = {{"Visibility", HiddenFromOutput}, {"Duplicates", NotShown}};

// Collects the names whose predicate fires into a comma-separated list and adds one line only when
// that list is non-empty, so an object with nothing to report adds nothing.
template <size_t N>
void Check(const Attributes& attributes, const Rule (&rules)[N], const std::string& what,
           std::vector<std::string>& lines) {
  std::string list;
  for (const Rule& rule : rules) {
    if (rule.ignored(Find(attributes, rule.name))) list += (list.empty() ? "" : ", ") + std::string(rule.name);
  }
  if (!list.empty()) lines.push_back(what + " tiene propiedades que no se dibujan: " + list);
}

// Pre-order recursion: a table's line comes before its rows' lines, and a row's line before its
// cells', because cells are children of rows.
void CheckView(const View& view, std::vector<std::string>& lines) {
  Check(view.attributes, kViewRules, "el objeto \"" + view.name + "\"", lines);
  for (const View& child : view.children) CheckView(child, lines);
}

}  // namespace

// Walks the pages in model order, which holds report pages only, so no dialog or data page is ever
// checked.
std::vector<std::string> NotDrawnProperties(const ReportModel& model) {
  std::vector<std::string> lines;
  for (const Page& page : model.pages) {
    Check(page.attributes, kPageRules, "la página \"" + page.name + "\"", lines);
    for (const View& view : page.views) CheckView(view, lines);
    for (const Band& band : page.bands) {
      Check(band.attributes, kBandRules, "la banda \"" + band.name + "\"", lines);
      for (const View& view : band.views) CheckView(view, lines);
    }
  }
  return lines;
}

}  // namespace report
