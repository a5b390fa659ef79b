#pragma once

// The small HTML subset memos allow when AllowHTMLTags is set: <b> <i> <u>
// <s> (and <strike>) <sub> <sup> <font color=...> <br>, plus the entities
// &amp; &lt; &gt; &quot; &apos; &nbsp; and &#N;. Anything else is text, as
// written. Tags may be left open or closed out of order: each closing tag
// ends the nearest open tag of its kind.

#include <pango/pango.h>

#include <string>
#include <string_view>

namespace report {

// Appends the visible text of `html` to `text` and the styling of its tags
// to `attributes`, with byte offsets into `text`. `font_px` is the memo's
// font size in pixels, for the rise of sub- and superscripts.
void AppendHtmlText(std::string_view html, double font_px, std::string& text,
                    PangoAttrList* attributes);

}  // namespace report
