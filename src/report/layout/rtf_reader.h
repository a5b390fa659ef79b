#pragma once

// Reads RTF (as rich text objects store it) into paragraphs of formatted
// runs. Only what a report prints is kept: paragraphs, alignment, indents,
// spacing, tab stops, fonts, sizes, styles, colours, line breaks, bullets
// as their text, and table rows with their cells. Pictures, objects, style
// sheets, headers and unknown control words are skipped.

#include <string>
#include <string_view>
#include <vector>

#include "report/base/rich_text.h"

namespace report::layout {

// The paragraphs of `rtf`. Text that does not start with "{\rtf" is read as
// plain text in `base_font`, one paragraph per line. Malformed RTF (groups
// left open, stray braces) gives what could be read; it never throws.
std::vector<RichParagraph> ReadRtf(std::string_view rtf, const Font& base_font);

// The RTF a rich text object stores: its RichEdit stream inside PropData
// (hex of a Delphi property stream), or its RTF text as written. Empty when
// there is none.
std::string RtfOfRichView(const std::string* prop_data, const std::string* text);

}  // namespace report::layout
