#pragma once

// Test support: the texts a laid-out document prints, page after page, in
// the order of their items.

#include <string>
#include <variant>
#include <vector>

#include "report/document/document.h"

namespace report {

inline std::vector<std::string> DocumentTexts(const Document& doc) {
  std::vector<std::string> out;
  for (const DocumentPage& page : doc.pages) {
    for (const Item& item : page.items) {
      if (const auto* text = std::get_if<TextItem>(&item.content)) out.push_back(text->text);
    }
  }
  return out;
}

}  // namespace report
