#pragma once

// The dot-matrix output: a report laid out on a character grid, written as
// the bytes a dot-matrix printer takes. The printer is reset (ESC @), the
// report's initialisation string follows, then each page's text rows in the
// printer's code page with ESC/P codes for the memos' font styles and the
// template's printer commands, CR LF after each row and a form feed after
// each page.

#include <memory>
#include <string>

#include "report/export/exporter.h"

namespace report {

// One character cell of a dot-matrix page, in px at 96 dpi: a memo of 23
// characters is 220.8 wide and one line is 17 high.
inline constexpr double kDotMatrixCellWidth = 9.6;
inline constexpr double kDotMatrixCellHeight = 17;

// The dot-matrix font styles (a memo's FontStyle, a set of these bits).
enum DotMatrixStyleBits : int {
  kDmpBold = 1 << 0,
  kDmpItalic = 1 << 1,
  kDmpUnderline = 1 << 2,
  kDmpSuperscript = 1 << 3,
  kDmpSubscript = 1 << 4,
  kDmpCondensed = 1 << 5,
  kDmpWide = 1 << 6,
  kDmp12Cpi = 1 << 7,
  kDmp15Cpi = 1 << 8,
};

struct DotMatrixOptions {
  // Where the bytes go: appended to `output` when set, else written to
  // `file_name` (replaced only once complete); with neither, nowhere.
  std::string* output = nullptr;
  std::string file_name;
  // The printer's code page, as iconv names it. Characters it cannot hold
  // print as "?".
  std::string code_page = "WINDOWS-1252";
};

// Throws ExportError for a code page iconv does not know or a file that
// cannot be written.
std::unique_ptr<Exporter> MakeDotMatrixExporter(const DotMatrixOptions& options);

// A template's printer command text ("#27#69", "#27'E'"...) as bytes: "#n"
// is the character with code n, anything else stands for itself.
std::string DotMatrixCommandBytes(const std::string& command);

}  // namespace report
