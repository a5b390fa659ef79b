#pragma once

// Dialog pages: the parameter forms a template carries, read into plain
// records for the script.

#include <pugixml.hpp>

#include "report/template/model.h"
#include "report/template/template_text.h"

namespace report::reader {

// The dialog page `node` (a TfrxDialogPage) with its controls, those inside
// panels and group boxes included. Database components placed on the page
// are not controls and are left out.
DialogPage ReadDialogPage(pugi::xml_node node, CodePage code_page);

}  // namespace report::reader
