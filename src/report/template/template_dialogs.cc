/*
 * Turns a dialog page element into a DialogPage record: the page's name and decoded attributes,
 * then every named control beneath it, flattened depth-first into one list.
 */
#include "report/template/template_dialogs.h"

#include <string_view>

#include "report/template/template_element.h"

namespace report::reader {
namespace {

bool IsDatabaseComponent(std::string_view name) {
  return EndsWith(name, "Query") || EndsWith(name, "Database") || EndsWith(name, "Table") ||
         EndsWith(name, "DataSet") || EndsWith(name, "Connection") || EndsWith(name, "Transaction");
}

// Skipping a child also skips its subtree, so nothing nested in a database component or in an
// element without Name is read; each kept control comes before the controls it holds.
void ReadControls(pugi::xml_node node, CodePage code_page, std::vector<DialogControl>& out) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element || !child.attribute("Name")) continue;
    if (IsDatabaseComponent(child.name())) continue;
    Element e(child, code_page);
    DialogControl control;
    control.class_name = e.class_name();
    control.name = e.name();
    control.attributes = std::move(e.attributes());
    out.push_back(std::move(control));
    ReadControls(child, code_page, out);
  }
}

}  // namespace

DialogPage ReadDialogPage(pugi::xml_node node, CodePage code_page) {
  Element e(node, code_page);
  DialogPage page;
  page.name = e.name();
  page.attributes = std::move(e.attributes());
  ReadControls(node, code_page, page.controls);
  return page;
}

}  // namespace report::reader
