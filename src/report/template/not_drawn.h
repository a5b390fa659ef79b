#pragma once

// Properties a template may set that change its printout but that this
// engine does not honour. Each object, band and page that sets one is named
// with them, so that no run drops them silently. A chart names the parts of
// its own look that are not drawn when it is painted.

#include <string>
#include <vector>

#include "report/template/model.h"

namespace report {

// One line per page, band or object (objects inside tables included) that
// sets such a property, in template order, its properties in a fixed order:
//   la página "Page1" tiene propiedades que no se dibujan: MirrorMargins
//   la banda "Overlay1" tiene propiedades que no se dibujan: PrintOnTop
//   el objeto "Memo1" tiene propiedades que no se dibujan: Visibility, Duplicates
// A property at the value that prints as the engine prints anyway (False,
// dmShow, a visibility that includes printing and export) is not named.
std::vector<std::string> NotDrawnProperties(const ReportModel& model);

}  // namespace report
