#pragma once

// A view of the band being built, shared by the files that build views
// (layout_band.cc and the object kinds that lay out their own content).

#include <string>
#include <vector>

#include "report/layout/layout_engine.h"

namespace report::layout {

// A view of the band being built, evaluated, then stretched and shifted.
struct Engine::Entry {
  const View* view = nullptr;
  Item item;
  double top = 0, height = 0;  // after stretching and shifting
  double dx = 0;               // moved right of the view's place (vertical band columns)
  // A memo that widened to its text (AutoWidth): px added to its width, and
  // how far its left edge moved left to keep its alignment anchor.
  double widened = 0, moved_left = 0;
  bool emit = true;
  bool max_height = false;
  // Content laid out by the view itself (a subreport's bands, a table's
  // cells), relative to the view's top left corner.
  std::vector<Item> sub_items;
  std::vector<RowBlock> blocks;  // where the band may split, relative as sub_items
  bool suppressed = false;  // a repeated value left out
  std::string suppressed_text;
};

}  // namespace report::layout
