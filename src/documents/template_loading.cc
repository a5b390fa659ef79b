#include "documents/template_loading.h"

namespace documents {

std::optional<std::string> DotMatrixInitString(int dotmatrix) {
  switch (dotmatrix) {
    case 1: return std::string("\x1b@\x1bP");
    case 2: return std::string("\x1b@\x1bP\x1bp000");
    case 3: return std::string("\x1b@\x1bP\x1bp\nd");
    case 4: return std::string("\x1b@\x1bP\x1bm");
    case 5: return std::string("\x1b@\x1bP\x1bp000\x1bm");
    case 6: return std::string("\x1b@\x1bP\x1bp\nd\x1bm");
    default: return std::nullopt;
  }
}
}  // namespace documents
