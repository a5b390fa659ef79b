#include "report/paint/barcode_painter.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_case.h"
#include "report/paint/painter.h"

namespace report {
namespace {

// What a symbology accepts, checked before zint so that the message says
// it in the template's terms.
enum class Data {
  kAny,          // whatever zint takes
  kDigits,       // 0-9, any length
  kEvenDigits,   // Code 128 subset C: pairs of digits
  kCode128A,     // ASCII 0-95: capitals, digits, punctuation, control codes
  kCode128B,     // ASCII 32-127
  kEan8,         // 7 digits, or 8 with the check digit
  kEan13,        // 12, or 13
  kUpcA,         // 11, or 12
  kUpcE,         // 6, 7 or 8
};

struct Symbology {
  const char* bar_type;  // as the template writes it
  int zint;
  const char* name;      // in messages
  Data data;
  bool two_d = false;
};

constexpr Symbology kSymbologies[] = {
    {"bcCode_2_5_interleaved", BARCODE_C25INTER, "2 de 5 intercalado", Data::kDigits},
    {"bcCode_2_5_industrial", BARCODE_C25IND, "2 de 5 industrial", Data::kDigits},
    {"bcCode_2_5_matrix", BARCODE_C25STANDARD, "2 de 5 matricial", Data::kDigits},
    {"bcCode39", BARCODE_CODE39, "Code 39", Data::kAny},
    {"bcCode39Extended", BARCODE_EXCODE39, "Code 39 extendido", Data::kAny},
    {"bcCode128", BARCODE_CODE128, "Code 128", Data::kAny},
    {"bcCode128A", BARCODE_CODE128, "Code 128 A", Data::kCode128A},
    {"bcCode128B", BARCODE_CODE128B, "Code 128 B", Data::kCode128B},
    {"bcCode128C", BARCODE_CODE128, "Code 128 C", Data::kEvenDigits},
    {"bcCode93", BARCODE_CODE93, "Code 93", Data::kAny},
    {"bcCode93Extended", BARCODE_CODE93, "Code 93 extendido", Data::kAny},
    {"bcCodeMSI", BARCODE_MSI_PLESSEY, "MSI", Data::kDigits},
    {"bcCodePostNet", BARCODE_POSTNET, "PostNet", Data::kDigits},
    {"bcCodeCodabar", BARCODE_CODABAR, "Codabar", Data::kAny},
    {"bcCodeEAN8", BARCODE_EANX, "EAN-8", Data::kEan8},
    {"bcCodeEAN13", BARCODE_EANX, "EAN-13", Data::kEan13},
    {"bcCodeUPC_A", BARCODE_UPCA, "UPC-A", Data::kUpcA},
    {"bcCodeUPC_E0", BARCODE_UPCE, "UPC-E", Data::kUpcE},
    {"bcCodeUPC_E1", BARCODE_UPCE, "UPC-E", Data::kUpcE},
    {"bcCodeEAN128", BARCODE_GS1_128, "EAN-128", Data::kAny},
    {"bcCodeEAN128A", BARCODE_GS1_128, "EAN-128 A", Data::kAny},
    {"bcCodeEAN128B", BARCODE_GS1_128, "EAN-128 B", Data::kAny},
    {"bcCodeEAN128C", BARCODE_GS1_128, "EAN-128 C", Data::kAny},
    {"bcCodeQR", BARCODE_QRCODE, "QR", Data::kAny, true},
    {"bcCodeDataMatrix", BARCODE_DATAMATRIX, "DataMatrix", Data::kAny, true},
    {"bcCodePDF417", BARCODE_PDF417, "PDF417", Data::kAny, true},
    {"bcCodeAztec", BARCODE_AZTEC, "Aztec", Data::kAny, true},
};

[[noreturn]] void Fail(const std::string& object, const std::string& data, const char* name, const std::string& why) {
  throw BarcodeError("El código de barras \"" + object + "\" no puede codificar \"" + data + "\" como " + name +
                     ": " + why);
}

const Symbology& Find(const std::string& object, const BarcodeStyle& style) {
  for (const Symbology& s : kSymbologies) {
    if (platform::SameTextAsciiIgnoringCase(style.type, s.bar_type)) return s;
  }
  throw BarcodeError("El código de barras \"" + object + "\" es de un tipo que no se puede dibujar: \"" +
                     style.type + "\"");
}

bool AllDigits(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void Check(const std::string& object, const std::string& data, const Symbology& s) {
  const auto digits_of = [&](std::initializer_list<size_t> lengths, const char* which) {
    if (!AllDigits(data)) Fail(object, data, s.name, "solo admite dígitos");
    if (std::find(lengths.begin(), lengths.end(), data.size()) == lengths.end()) {
      Fail(object, data, s.name, std::string("necesita ") + which + " dígitos");
    }
  };
  switch (s.data) {
    case Data::kAny:
      return;
    case Data::kDigits:
      if (!AllDigits(data)) Fail(object, data, s.name, "solo admite dígitos");
      return;
    case Data::kEvenDigits:
      if (!AllDigits(data)) Fail(object, data, s.name, "solo admite dígitos");
      if (data.size() % 2 != 0) Fail(object, data, s.name, "necesita un número par de dígitos");
      return;
    case Data::kCode128A:
      for (unsigned char c : data) {
        if (c > 95) Fail(object, data, s.name, "no admite minúsculas ni letras acentuadas");
      }
      return;
    case Data::kCode128B:
      for (unsigned char c : data) {
        if (c < 32 || c > 127) Fail(object, data, s.name, "solo admite caracteres ASCII imprimibles");
      }
      return;
    case Data::kEan8: digits_of({7, 8}, "7 u 8"); return;
    case Data::kEan13: digits_of({12, 13}, "12 o 13"); return;
    case Data::kUpcA: digits_of({11, 12}, "11 o 12"); return;
    case Data::kUpcE: digits_of({6, 7, 8}, "6, 7 u 8"); return;
  }
}

// The check digit of an EAN or UPC number given without it: weights 3 and 1
// from the right, what makes the sum a multiple of 10.
char CheckDigit(std::string_view digits) {
  int sum = 0;
  bool three = true;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it, three = !three) sum += (*it - '0') * (three ? 3 : 1);
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// The length of an EAN or UPC number with its check digit; 0 for other codes
// (UPC-E's check digit is zint's to verify).
size_t LengthWithCheckDigit(const Symbology& s) {
  switch (s.data) {
    case Data::kEan8: return 8;
    case Data::kEan13: return 13;
    case Data::kUpcA: return 12;
    default: return 0;
  }
}

bool Ascii(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}


struct ZintDeleter {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using ZintPtr = std::unique_ptr<zint_symbol, ZintDeleter>;

// The symbol encoded and laid out as vectors, or throws BarcodeError.
ZintPtr Encode(const std::string& object, const std::string& data, const BarcodeStyle& style,
               const Symbology& s) {
  Check(object, data, s);
  ZintPtr symbol(ZBarcode_Create());
  zint_symbol* z = symbol.get();
  z->symbology = s.zint;
  z->scale = 1;
  z->show_hrt = 0;
  z->input_mode = UNICODE_MODE;
  std::string input = data;
  // A number given with a wrong check digit: the template that asks for
  // the check digit gets the right one; else the code cannot be printed,
  // since readers refuse it.
  if (const size_t full = LengthWithCheckDigit(s); full && data.size() == full) {
    const char expected = CheckDigit(std::string_view(data).substr(0, full - 1));
    if (data.back() != expected) {
      if (!style.calc_checksum) {
        Fail(object, data, s.name,
             std::string("el dígito de control es ") + data.back() + " y debería ser " + expected);
      }
      input = data.substr(0, full - 1);
    }
  }
  if (s.two_d) {
    // Text beyond ASCII goes as UTF-8 and says so (ECI 26), whichever
    // encoding the template names: as Latin-1 without it readers take it
    // for another code page, and a byte-order mark before text that zint
    // splits into segments is misread by readers.
    if (!Ascii(data)) z->eci = 26;
    if (s.zint == BARCODE_QRCODE) z->option_1 = std::clamp(style.error_level, 0, 3) + 1;
    if (style.quiet_zone >= 0) {
      z->output_options |= BARCODE_NO_QUIET_ZONES;
      z->whitespace_width = z->whitespace_height = style.quiet_zone;
    } else {
      z->output_options |= BARCODE_QUIET_ZONES;
    }
  } else {
    // The painter keeps the quiet zones itself where the box has room.
    z->output_options |= BARCODE_NO_QUIET_ZONES;
    z->height = 50;
    switch (s.zint) {
      case BARCODE_CODE39:
      case BARCODE_EXCODE39:
      case BARCODE_C25INTER:
      case BARCODE_C25IND:
      case BARCODE_C25STANDARD:
        if (style.calc_checksum) z->option_2 = 1;
        break;
      case BARCODE_MSI_PLESSEY:
        if (style.calc_checksum) z->option_2 = 1;  // modulo 10
        break;
      case BARCODE_CODABAR:
        // Start and stop characters A-D are part of the data; add them when
        // the value has none.
        if (!data.empty() && !std::strchr("ABCDabcd", data.front())) input = "A" + input + "B";
        if (style.calc_checksum) z->option_2 = 1;
        break;
      case BARCODE_GS1_128:
        // Application identifiers in brackets or parentheses make a GS1
        // code; other data is printed as the Code 128 it is read as.
        if (!data.empty() && data.front() == '(') {
          z->input_mode = GS1_MODE | GS1PARENS_MODE;
        } else if (!data.empty() && data.front() == '[') {
          z->input_mode = GS1_MODE;
        } else {
          z->symbology = BARCODE_CODE128;
        }
        break;
      default:
        break;
    }
  }
  const int status = ZBarcode_Encode_and_Buffer_Vector(z, reinterpret_cast<const unsigned char*>(input.data()),
                                                        static_cast<int>(input.size()), 0);
  if (status >= ZINT_ERROR || !z->vector) Fail(object, data, s.name, z->errtxt);
  return symbol;
}

// Shows `value` with its left edge at `x` (anchor 0), its centre (0.5) or
// its right edge (1).
void ShowText(cairo_t* cr, PangoText& text, const std::string& value, const Font& font, double x, double top,
              double anchor = 0.5) {
  TextStyle style;
  style.font = font;
  style.word_wrap = false;
  style.gap_x = style.gap_y = 0;
  PangoLayoutPtr layout = text.Layout(value, style, 0);
  const PangoText::Extents extents = PangoText::Measure(layout.get());
  SetSourceColor(cr, font.color.none ? Color{} : font.color);
  cairo_move_to(cr, x - extents.width * anchor, top);
  pango_cairo_show_layout(cr, layout.get());
}

// One bar of a 1D code, in modules from the code's left edge and in zint's
// units down.
struct Bar {
  double x, width, y, height;
};

// Codes of narrow and wide elements, which zint draws 3 modules wide.
bool HasWideElements(int symbology) {
  switch (symbology) {
    case BARCODE_C25INTER:
    case BARCODE_C25IND:
    case BARCODE_C25STANDARD:
    case BARCODE_CODE39:
    case BARCODE_EXCODE39:
    case BARCODE_CODABAR:
      return true;
    default:
      return false;
  }
}

// The bars of a 1D symbol, left to right from x = 0, wide bars and spaces
// `ratio` modules wide where the code has such elements.
std::vector<Bar> BarsOf(const zint_symbol& symbol, double ratio) {
  constexpr double kUnitsPerModule = 2;
  std::vector<Bar> bars;
  for (const zint_vector_rect* r = symbol.vector->rectangles; r; r = r->next) {
    if (r->colour > 0 && r->colour != 7) continue;  // white (or coloured) rectangles are background
    bars.push_back({r->x / kUnitsPerModule, r->width / kUnitsPerModule, r->y, r->height});
  }
  std::sort(bars.begin(), bars.end(), [](const Bar& a, const Bar& b) { return a.x < b.x; });
  if (bars.empty()) return bars;
  const bool remap = HasWideElements(symbol.symbology) && std::abs(ratio - 3) > 0.01;
  const auto element = [&](double modules) { return remap && modules > 1.5 ? ratio : modules; };
  double cursor = 0, previous_end = bars.front().x;
  for (Bar& bar : bars) {
    cursor += element(bar.x - previous_end);
    previous_end = bar.x + bar.width;
    bar.x = cursor;
    bar.width = element(bar.width);
    cursor += bar.width;
  }
  return bars;
}

// The human-readable digits of an EAN or UPC code as printed codes show
// them: under each half of the bars, with the first digit (and UPC's check
// digit) outside them. In modules from the code's left edge.
struct DigitGroup {
  std::string digits;
  double x;
  double anchor;
};

std::vector<DigitGroup> DigitGroups(const Symbology& s, const std::string& text) {
  constexpr double kGap = 2;  // modules between an outside digit and the bars
  if (!AllDigits(text)) return {};
  const auto part = [&](size_t from, size_t count) { return text.substr(from, count); };
  switch (s.data) {
    case Data::kEan13:
      if (text.size() != 13) return {};
      return {{part(0, 1), -kGap, 1}, {part(1, 6), 3 + 21, 0.5}, {part(7, 6), 50 + 21, 0.5}};
    case Data::kEan8:
      if (text.size() != 8) return {};
      return {{part(0, 4), 3 + 14, 0.5}, {part(4, 4), 36 + 14, 0.5}};
    case Data::kUpcA:
      if (text.size() != 12) return {};
      return {{part(0, 1), -kGap, 1}, {part(1, 5), 10 + 17.5, 0.5}, {part(6, 5), 50 + 17.5, 0.5},
              {part(11, 1), 95 + kGap, 0}};
    case Data::kUpcE:
      if (text.size() != 8) return {};
      return {{part(0, 1), -kGap, 1}, {part(1, 6), 3 + 21, 0.5}, {part(7, 1), 51 + kGap, 0}};
    default:
      return {};
  }
}

// A code that cannot be drawn as the template asks: its box outlined with
// the value inside and a warning, so that the rest of the document prints.
void PaintUndrawable(cairo_t* cr, const Box& box, const BarcodeStyle& style, const std::string& value,
                     const std::string& why, PangoText& text) {
  text.Note(why);
  cairo_save(cr);
  cairo_rectangle(cr, box.x, box.y, box.width, box.height);
  cairo_clip_preserve(cr);
  SetSourceColor(cr, Color{});
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  const double line = FontPixels(style.font.size > 0 ? style.font.size : 10) * 1.2;
  ShowText(cr, text, value, style.font, box.x + box.width / 2, box.y + std::max(0.0, (box.height - line) / 2));
  cairo_restore(cr);
}

}  // namespace

std::string BarcodeText(const std::string& object, const std::string& data, const BarcodeStyle& style) {
  const Symbology& s = Find(object, style);
  ZintPtr symbol = Encode(object, data, style, s);
  return symbol->text[0] ? std::string(reinterpret_cast<const char*>(symbol->text)) : data;
}

void PaintBarcode(cairo_t* cr, const Item& item, const BarcodeItem& barcode, PangoText& text) {
  const Box& box = item.box;
  const BarcodeStyle& style = barcode.style;
  if (barcode.data.empty() || box.width <= 0 || box.height <= 0) return;
  const Symbology* found = nullptr;
  ZintPtr symbol;
  try {
    found = &Find(item.name, style);
    symbol = Encode(item.name, barcode.data, style, *found);
  } catch (const BarcodeError& error) {
    PaintUndrawable(cr, box, style, barcode.data, error.what(), text);
    return;
  }
  const Symbology& s = *found;
  const zint_vector* vector = symbol->vector;

  // Into the code's own frame: origin at the box's top left corner in
  // reading direction, x along the bars' row.
  const int rotation = ((style.rotation % 360) + 360) % 360;
  const bool sideways = rotation == 90 || rotation == 270;
  const double along = sideways ? box.height : box.width;
  const double across = sideways ? box.width : box.height;
  const bool pixels = cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;

  cairo_save(cr);
  cairo_rectangle(cr, box.x, box.y, box.width, box.height);
  cairo_clip(cr);
  cairo_translate(cr, box.x + box.width / 2, box.y + box.height / 2);
  if (rotation != 0) cairo_rotate(cr, -rotation * std::numbers::pi / 180);
  cairo_translate(cr, -along / 2, -across / 2);
  // Bars fall on whole pixels of an image rather than blurring at their edges.
  if (pixels) cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  SetSourceColor(cr, style.color.none ? Color{} : style.color);

  if (style.two_d) {
    // Square modules (zint draws one as 2 units), quiet zone included.
    const double modules_wide = vector->width / 2, modules_high = vector->height / 2;
    if (modules_wide > 0 && modules_high > 0) {
      const double room = std::min(along / modules_wide, across / modules_high);
      double module = (style.pixel_size > 0 ? style.pixel_size : 4) * style.zoom;
      if (!style.auto_size || module > room) module = room;
      if (pixels && module >= 1) module = std::floor(module);
      double x0 = 0;
      if (style.halign == HAlign::kCenter) x0 = (along - module * modules_wide) / 2;
      if (style.halign == HAlign::kRight) x0 = along - module * modules_wide;
      if (pixels) x0 = std::round(x0);
      const double unit = module / 2;
      for (const zint_vector_rect* r = vector->rectangles; r; r = r->next) {
        if (r->colour > 0 && r->colour != 7) continue;
        cairo_rectangle(cr, x0 + r->x * unit, r->y * unit, r->width * unit, r->height * unit);
      }
      cairo_fill(cr);
    }
    cairo_restore(cr);
    return;
  }

  const std::vector<Bar> bars = BarsOf(*symbol, style.wide_bar_ratio);
  if (bars.empty()) {
    cairo_restore(cr);
    return;
  }
  const double modules = bars.back().x + bars.back().width;
  // Quiet zones of 10 modules stay inside the box where it has room for
  // them at the code's size; else the code takes the box and the paper
  // around it is the quiet zone.
  constexpr double kQuietZone = 10;
  double module = style.zoom, quiet = kQuietZone;
  if (!style.auto_size) {
    module = along / (modules + 2 * quiet);
  } else if (module * (modules + 2 * quiet) > along) {
    quiet = 0;
    if (module * modules > along) module = along / modules;
  }
  const double code_width = module * modules;
  double x0 = quiet * module;
  if (style.halign == HAlign::kCenter) x0 = (along - code_width) / 2;
  if (style.halign == HAlign::kRight) x0 = along - code_width - quiet * module;
  if (pixels) x0 = std::round(x0);

  // Bars stretch to the height left above the text; zint's own heights
  // (guard bars reach lower) keep their proportions.
  const bool show_text = style.show_text;
  const double text_height = show_text ? FontPixels(style.font.size > 0 ? style.font.size : 10) * 1.2 : 0;
  const double bars_height = std::max(1.0, across - text_height);
  double top = bars.front().y, bottom = bars.front().y + bars.front().height;
  for (const Bar& bar : bars) {
    top = std::min(top, bar.y);
    bottom = std::max(bottom, bar.y + bar.height);
  }
  const double unit_y = bars_height / std::max(1e-6, bottom - top);
  for (const Bar& bar : bars) {
    cairo_rectangle(cr, x0 + bar.x * module, (bar.y - top) * unit_y, bar.width * module, bar.height * unit_y);
  }
  cairo_fill(cr);
  if (show_text) {
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    const std::string shown = symbol->text[0] ? reinterpret_cast<const char*>(symbol->text) : barcode.data;
    const std::vector<DigitGroup> groups = DigitGroups(s, shown);
    if (groups.empty()) ShowText(cr, text, shown, style.font, x0 + code_width / 2, bars_height);
    for (const DigitGroup& g : groups) ShowText(cr, text, g.digits, style.font, x0 + g.x * module, bars_height, g.anchor);
  }
  cairo_restore(cr);
}

}  // namespace report
