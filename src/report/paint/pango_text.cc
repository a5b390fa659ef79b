/*
 * Builds pango layouts for memos from one font map and one context, both configured once in the
 * constructor. Layout resolves the font through FontMapper, strips a final line break and repairs
 * invalid UTF-8. It then either converts HTML into attributes or uses the text as is, adds the
 * attributes that cover the whole text, and sets alignment and wrapping. Measure reads a layout's
 * logical size in pixels. Note keeps the list of warnings without duplicates and echoes each new
 * one.
 */
#include "report/paint/pango_text.h"

#include <glib.h>

#include <algorithm>
#include <iostream>

#include "report/paint/pango_markup.h"

namespace report {
namespace {

// Only one break is removed: "a\n\n" becomes "a\n", and "\r\n" counts as a single break.
std::string_view DropFinalLineBreak(std::string_view text) {
  if (text.ends_with("\r\n")) {
    text.remove_suffix(2);
  } else if (text.ends_with('\n') || text.ends_with('\r')) {
    text.remove_suffix(1);
  }
  return text;
}

PangoAlignment AlignmentOf(HAlign align) {
  switch (align) {
    case HAlign::kRight: return PANGO_ALIGN_RIGHT;
    case HAlign::kCenter: return PANGO_ALIGN_CENTER;
    case HAlign::kLeft:
    // Block text is drawn left-aligned here. Layout adds justification separately, and only when
    // the text wraps.
    case HAlign::kBlock: return PANGO_ALIGN_LEFT;
  }
  // This is reached only for a value outside the enumerators.
  return PANGO_ALIGN_LEFT;
}

}  // namespace

std::string ValidUtf8(std::string_view text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    return std::string(text);
  }
  // g_utf8_make_valid returns a newly allocated copy, which is copied into the result and then
  // freed.
  gchar* repaired = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string result(repaired);
  g_free(repaired);
  return result;
}

// A 100×40 box at rotation 90 with gaps 2 and 1 gives along = 40 and across = 100, so the area is
// 36 wide and 98 high. Negative results clamp to 0.
TextArea TextAreaOf(double box_width, double box_height, const TextStyle& style) {
  const bool sideways = style.rotation == 90 || style.rotation == 270;
  const double along = sideways ? box_height : box_width;
  const double across = sideways ? box_width : box_height;
  return TextArea{std::max(0.0, along - 2 * style.gap_x), std::max(0.0, across - 2 * style.gap_y)};
}

// font_map_ is declared before context_, so it is built first and is available here. For the same
// reason the context is destroyed before the map.
PangoText::PangoText() : font_map_(pango_cairo_font_map_new()) {
  context_.reset(pango_font_map_create_context(font_map_.get()));
  // Glyph advances must not depend on the output resolution: no hinting of
  // metrics or outlines, no rounding of positions to whole pixels.
  CairoFontOptionsPtr options(cairo_font_options_create());
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(context_.get(), options.get());
  // 96 dpi matches FontPixels, so absolute pixel sizes and the context agree.
  pango_cairo_context_set_resolution(context_.get(), 96);
  pango_context_set_round_glyph_positions(context_.get(), FALSE);
  PangoLanguage* spanish = pango_language_from_string("es-es");
  pango_context_set_language(context_.get(), spanish);
}

PangoLayoutPtr PangoText::Layout(std::string_view raw_text, const TextStyle& style,
                                 double area_width) {
  PangoLayoutPtr layout(pango_layout_new(context_.get()));
  const FontChoice& font = fonts_.Resolve(style.font.name);
  // A size of zero or less falls back to 10 pt, which is 13.33 px.
  const double font_px = FontPixels(style.font.size > 0 ? style.font.size : 10);

  PangoFontDescriptionPtr description(pango_font_description_new());
  pango_font_description_set_family(description.get(), font.family.c_str());
  pango_font_description_set_absolute_size(description.get(), font_px * PANGO_SCALE);
  pango_font_description_set_weight(description.get(),
                                    (style.font.style & kBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description.get(),
                                   (style.font.style & kItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout.get(), description.get());

  // The break is stripped before the HTML is parsed, so a trailing "<br>" still yields a newline.
  const std::string source = ValidUtf8(DropFinalLineBreak(raw_text));
  PangoAttrListPtr attributes(pango_attr_list_new());
  std::string text;
  if (style.html) {
    AppendHtmlText(source, font_px, text, attributes.get());
  } else {
    text = source;
  }
  const auto whole = [&](PangoAttribute* attr) {
    attr->start_index = 0;
    attr->end_index = PANGO_ATTR_INDEX_TO_TEXT_END;
    // These ranges span the whole text and go ahead of any markup attribute that starts at offset
    // 0.
    pango_attr_list_insert_before(attributes.get(), attr);
  };
  // A word broken across lines gets no hyphen, as the designer shows it.
  whole(pango_attr_insert_hyphens_new(FALSE));
  if (style.font.style & kUnderline) whole(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (style.font.style & kStrikeOut) whole(pango_attr_strikethrough_new(TRUE));
  if (style.char_spacing != 0) {
    // Pixels become pango units, so 0.5 px gives 512.
    whole(pango_attr_letter_spacing_new(static_cast<int>(style.char_spacing * PANGO_SCALE)));
  }
  pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
  pango_layout_set_attributes(layout.get(), attributes.get());

  pango_layout_set_alignment(layout.get(), AlignmentOf(style.halign));
  pango_layout_set_spacing(layout.get(), static_cast<int>(style.line_spacing * PANGO_SCALE));
  // The first line of every paragraph is indented by the paragraph gap.
  if (style.paragraph_gap != 0) {
    pango_layout_set_indent(layout.get(), static_cast<int>(style.paragraph_gap * PANGO_SCALE));
  }
  if (style.word_wrap) {
    // A negative width clamps to 0. WORD_CHAR splits a word by characters when it alone is wider
    // than the line.
    pango_layout_set_width(layout.get(), static_cast<int>(std::max(0.0, area_width) * PANGO_SCALE));
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    pango_layout_set_justify(layout.get(), style.halign == HAlign::kBlock);
  } else {
    // Lines are aligned against the widest one; the painter places the
    // block inside the area.
    pango_layout_set_width(layout.get(), -1);
  }
  return layout;
}

void PangoText::Note(const std::string& line) {
  constexpr size_t kMaxNotes = 200;
  // The cap is checked first. Once 200 distinct lines are held, new ones are neither stored,
  // printed nor logged. A repeated line stops at the insert, which returns false.
  if (noted_.size() >= kMaxNotes || !noted_.insert(line).second) return;
  notes_.push_back(line);
  std::cerr << "aviso: " << line << "\n";
  if (log_) log_("aviso: " + line);
}

PangoText::Extents PangoText::Measure(PangoLayout* layout) {
  // Empty text returns 0 × 0 without asking pango for extents.
  if (pango_layout_get_character_count(layout) == 0) return {};
  PangoRectangle logical;
  // Logical extents include line spacing and advances, not the ink.
  pango_layout_get_extents(layout, nullptr, &logical);
  return Extents{static_cast<double>(logical.width) / PANGO_SCALE,
                 static_cast<double>(logical.height) / PANGO_SCALE};
}

}  // namespace report
