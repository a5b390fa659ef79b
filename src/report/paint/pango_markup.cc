/*
 * Turns a memo's small HTML subset into plain text plus pango attributes. AppendHtmlText walks the
 * bytes once, sending each '<' to ParseTag and each '&' to ParseEntity, and copies anything they
 * do not recognise through unchanged. An opening tag pushes an OpenTag that records the byte
 * offset the output has reached. A closing tag finds the most recent open tag of the same kind,
 * and Apply turns that range into attributes. Tags still open at the end run to the end of the
 * text.
 */
#include "report/paint/pango_markup.h"

#include <glib.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace report {
namespace {

// kBreak never opens a range; it only puts a newline into the text.
enum class Tag { kBold, kItalic, kUnderline, kStrike, kSub, kSup, kFont, kBreak };

struct ParsedTag {
  Tag tag;
  bool closing = false;
  std::string color;  // <font color=...>
  size_t length = 0;  // bytes of the whole tag in the source
};

// Only ASCII letters change, so the bytes of multibyte UTF-8 characters pass through untouched.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads a tag at the start of `s` (which begins with '<'); nullopt when it
// is not one of ours, so that the '<' stays text.
std::optional<ParsedTag> ParseTag(std::string_view s) {
  // With no '>' anywhere after the '<', the '<' stays text. For "<b>x", end is 2, body is "b" and
  // length is 3.
  const size_t end = s.find('>');
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view body = s.substr(1, end - 1);
  ParsedTag parsed;
  parsed.length = end + 1;
  if (!body.empty() && body.front() == '/') {
    parsed.closing = true;
    body.remove_prefix(1);
  }
  // The name ends at the first blank or '/', so "<br/>" and "<BR >" both give "br".
  size_t name_end = 0;
  while (name_end < body.size() && !IsSpace(body[name_end]) && body[name_end] != '/') ++name_end;
  std::string name;
  for (char c : body.substr(0, name_end)) name += Lower(c);
  std::string_view rest = body.substr(name_end);

  // An unknown name makes the whole tag literal text. Attributes after the name are read only for
  // an opening font tag.
  if (name == "b") parsed.tag = Tag::kBold;
  else if (name == "i") parsed.tag = Tag::kItalic;
  else if (name == "u") parsed.tag = Tag::kUnderline;
  else if (name == "s" || name == "strike") parsed.tag = Tag::kStrike;
  else if (name == "sub") parsed.tag = Tag::kSub;
  else if (name == "sup") parsed.tag = Tag::kSup;
  else if (name == "br") parsed.tag = Tag::kBreak;
  else if (name == "font") parsed.tag = Tag::kFont;
  else return std::nullopt;

  if (parsed.tag == Tag::kFont && !parsed.closing) {
    // color=value, color="value" or color='value'; other attributes ignored.
    std::string lowered;
    for (char c : rest) lowered += Lower(c);
    // Offsets found in `lowered` are used in `rest`, which works because Lower maps each byte to
    // exactly one byte.
    const size_t at = lowered.find("color");
    if (at != std::string::npos) {
      size_t i = at + 5;
      while (i < rest.size() && IsSpace(rest[i])) ++i;
      if (i < rest.size() && rest[i] == '=') {
        ++i;
        while (i < rest.size() && IsSpace(rest[i])) ++i;
        char quote = 0;
        // `<font color="#ff0000">` gives "#ff0000". A quoted value runs to the matching quote, or
        // to the end of the tag if that quote is missing. An unquoted value stops at a blank or
        // '/'.
        if (i < rest.size() && (rest[i] == '"' || rest[i] == '\'')) quote = rest[i++];
        size_t j = i;
        while (j < rest.size() && (quote ? rest[j] != quote : !IsSpace(rest[j]) && rest[j] != '/')) ++j;
        parsed.color = std::string(rest.substr(i, j - i));
      }
    }
  }
  return parsed;
}

// Reads an entity at the start of `s` (which begins with '&') into `out`;
// returns its length, 0 when it is not one we know.
size_t ParseEntity(std::string_view s, std::string& out) {
  const size_t end = s.find(';');
  // The ';' must lie within the first 11 bytes; "&#x10FFFF;" has it at 9. A longer run stays
  // literal.
  if (end == std::string_view::npos || end > 10) return 0;
  const std::string_view name = s.substr(1, end - 1);
  if (name == "amp") out += '&';
  else if (name == "lt") out += '<';
  else if (name == "gt") out += '>';
  else if (name == "quot") out += '"';
  else if (name == "apos") out += '\'';
  else if (name == "nbsp") out += "\xC2\xA0";
  else if (name.size() > 1 && name[0] == '#') {
    const std::string digits(name.substr(1));
    char* parse_end = nullptr;
    const bool hex = digits[0] == 'x' || digits[0] == 'X';
    const unsigned long code = std::strtoul(digits.c_str() + (hex ? 1 : 0), &parse_end, hex ? 16 : 10);
    // The whole digit string must parse. Zero, values past U+10FFFF and non-characters such as
    // surrogates are rejected, so the entity stays literal text. "&#233;" appends the two UTF-8
    // bytes of é.
    if (*parse_end != '\0' || code == 0 || code > 0x10FFFF || !g_unichar_validate(code)) return 0;
    char buffer[8];
    out.append(buffer, g_unichar_to_utf8(static_cast<gunichar>(code), buffer));
  } else {
    return 0;
  }
  // The length counts '&' through ';', so "&amp;" consumes 5 bytes.
  return end + 1;
}

// A colour as HTML or Delphi writes it: "#RRGGBB", "red", "clRed".
std::optional<PangoColor> ParseColor(std::string value) {
  // "clRed" becomes "Red" before pango parses it. A value pango cannot parse leaves the font tag
  // with no colour.
  if (value.size() > 2 && Lower(value[0]) == 'c' && Lower(value[1]) == 'l') value = value.substr(2);
  PangoColor color;
  if (pango_color_parse(&color, value.c_str())) return color;
  return std::nullopt;
}

struct OpenTag {
  Tag tag;
  // This is a byte offset into the output text, not into the HTML.
  size_t start;
  std::optional<PangoColor> color;
};

void Apply(const OpenTag& open, size_t end, double font_px, PangoAttrList* attributes) {
  // An empty range such as "<b></b>" adds nothing.
  if (end <= open.start) return;
  std::vector<PangoAttribute*> attrs;
  switch (open.tag) {
    case Tag::kBold: attrs.push_back(pango_attr_weight_new(PANGO_WEIGHT_BOLD)); break;
    case Tag::kItalic: attrs.push_back(pango_attr_style_new(PANGO_STYLE_ITALIC)); break;
    case Tag::kUnderline: attrs.push_back(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE)); break;
    case Tag::kStrike: attrs.push_back(pango_attr_strikethrough_new(TRUE)); break;
    case Tag::kSub:
    case Tag::kSup: {
      // At 12 px the rise is 12 × 0.33 × 1024 = 4055 pango units, about 4 px. It is raised for sup
      // and lowered for sub.
      const int rise = static_cast<int>(font_px * 0.33 * PANGO_SCALE);
      attrs.push_back(pango_attr_rise_new(open.tag == Tag::kSup ? rise : -rise));
      attrs.push_back(pango_attr_scale_new(PANGO_SCALE_SMALL));
      break;
    }
    case Tag::kFont:
      if (open.color) {
        attrs.push_back(pango_attr_foreground_new(open.color->red, open.color->green, open.color->blue));
      }
      break;
    case Tag::kBreak: break;
  }
  for (PangoAttribute* attr : attrs) {
    attr->start_index = static_cast<guint>(open.start);
    attr->end_index = static_cast<guint>(end);
    pango_attr_list_insert(attributes, attr);
  }
}

}  // namespace

// Offsets come from text.size() as the text grows, so they stay right even when `text` already
// holds earlier content.
void AppendHtmlText(std::string_view html, double font_px, std::string& text,
                    PangoAttrList* attributes) {
  std::vector<OpenTag> open;
  size_t i = 0;
  while (i < html.size()) {
    const char c = html[i];
    if (c == '<') {
      if (std::optional<ParsedTag> tag = ParseTag(html.substr(i))) {
        i += tag->length;
        if (tag->tag == Tag::kBreak) {
          text += '\n';
        } else if (!tag->closing) {
          open.push_back({tag->tag, text.size(),
                          tag->tag == Tag::kFont ? ParseColor(tag->color) : std::nullopt});
        } else {
          // For "<b><i>x</b>y</i>", </b> closes b over "x" while i stays open and later covers
          // "xy". A closing tag with no match is consumed and ignored.
          for (auto it = open.rbegin(); it != open.rend(); ++it) {
            if (it->tag == tag->tag) {
              Apply(*it, text.size(), font_px, attributes);
              // std::next(it).base() is the forward iterator to the same element that `it` points
              // at.
              open.erase(std::next(it).base());
              break;
            }
          }
        }
        continue;
      }
    } else if (c == '&') {
      if (const size_t length = ParseEntity(html.substr(i), text)) {
        i += length;
        continue;
      }
    }
    // An unrecognised '<' or '&' is kept as a literal byte.
    text += c;
    ++i;
  }
  for (const OpenTag& tag : open) Apply(tag, text.size(), font_px, attributes);
}

}  // namespace report
