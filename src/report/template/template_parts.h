#pragma once

// Readers for the parts that pages, bands and views share: pictures,
// frames, fills, fonts, display formats, highlights. Each reads the
// attributes under `prefix` ("Frame.", "Highlight.", "" for the element's
// own) and throws TemplateError for a value that is present but wrong.
// Part of the template reader.

#include <string>
#include <string_view>

#include "report/base/display_format.h"
#include "report/template/model.h"
#include "report/template/template_element.h"

namespace report::reader {

// The bytes of a hex-encoded property (`hex`, the value of `key`); throws
// TemplateError naming the attribute for an odd length or a non-hex digit.
std::string HexDecode(const Element& e, std::string_view key, const std::string& hex);

// The image inside a picture's property data (`hex`, the value of `key`):
// a Delphi property stream holding a graphic class name and the image. The
// format comes from the image's signature, never from the class name.
// Empty when there is no data.
Picture ExtractPicture(const Element& e, std::string_view key, const std::string& hex);

Frame ReadFrame(const Element& e, const std::string& prefix, const Frame& fallback = Frame{});
Fill ReadFill(const Element& e, const std::string& prefix);
// Font.Name, Font.Height (negative pixels) or Font.Size (points),
// Font.Style, Font.Color, Font.Charset over `parent`.
Font ReadFont(const Element& e, const std::string& prefix, const Font& parent);
DisplayFormat ReadDisplayFormat(const Element& e, const std::string& prefix, DisplayFormat format);
// Font, fill and frame start from the view's own.
Highlight ReadHighlight(const Element& e, const std::string& prefix, const View& view);

}  // namespace report::reader
