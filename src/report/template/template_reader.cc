#include "report/template/template_reader.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <pugixml.hpp>
#include <strings.h>

#include "platform/codepage.h"
#include "report/base/image_format.h"

namespace report {
namespace {

// Limits that keep a hostile template from exhausting memory or time.
constexpr size_t kMaxTemplateBytes = size_t{256} << 20;  // inflated XML
constexpr double kMaxCoordinate = 1e6;                   // px (about 260 m)
constexpr double kMaxPaper = 100000;                     // mm
constexpr int kMaxRowCount = 1000000;
constexpr int kMaxColumns = 1000;

[[noreturn]] void Fail(const std::string& message) {
  throw TemplateError("Plantilla no válida: " + message);
}

bool IEquals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// ---- Container --------------------------------------------------------------

std::string Gunzip(std::string_view bytes) {
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) Fail("no se puede descomprimir (gzip)");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(std::min<size_t>(bytes.size(), UINT32_MAX));
  std::string out;
  char buffer[64 * 1024];
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) {
      inflateEnd(&stream);
      Fail(status == Z_BUF_ERROR ? "los datos comprimidos (gzip) están truncados"
                                 : "los datos comprimidos (gzip) están dañados");
    }
    out.append(buffer, sizeof buffer - stream.avail_out);
    if (out.size() > kMaxTemplateBytes) {
      inflateEnd(&stream);
      Fail("la plantilla descomprimida supera los 256 MB");
    }
  }
  inflateEnd(&stream);
  return out;
}

// Drops whatever follows the root element's closing tag (designers append
// their own settings there).
void DropTrailingContent(std::string& xml, const std::string& root) {
  const std::string closing = "</" + root;
  size_t at = xml.rfind(closing);
  if (at == std::string::npos) return;
  size_t end = xml.find('>', at);
  if (end == std::string::npos) return;
  xml.resize(end + 1);
}

// The name of the first element, or "" when there is none.
std::string RootName(const std::string& xml) {
  size_t pos = 0;
  while ((pos = xml.find('<', pos)) != std::string::npos) {
    if (pos + 1 >= xml.size()) return "";
    char next = xml[pos + 1];
    if (next == '?' || next == '!') {
      ++pos;
      continue;
    }
    size_t end = pos + 1;
    while (end < xml.size() && !std::isspace(static_cast<unsigned char>(xml[end])) &&
           xml[end] != '>' && xml[end] != '/')
      ++end;
    return xml.substr(pos + 1, end - pos - 1);
  }
  return "";
}

// What the XML parser found wrong, in the words of the reader's messages.
const char* ParseStatusText(pugi::xml_parse_status status) {
  switch (status) {
    case pugi::status_out_of_memory: return "memoria insuficiente";
    case pugi::status_unrecognized_tag: return "etiqueta no reconocida";
    case pugi::status_bad_pi: return "instrucción de procesamiento mal formada";
    case pugi::status_bad_comment: return "comentario mal formado";
    case pugi::status_bad_cdata: return "sección CDATA mal formada";
    case pugi::status_bad_doctype: return "declaración DOCTYPE mal formada";
    case pugi::status_bad_pcdata: return "texto mal formado";
    case pugi::status_bad_start_element: return "etiqueta de apertura mal formada";
    case pugi::status_bad_attribute: return "atributo mal formado";
    case pugi::status_bad_end_element: return "etiqueta de cierre mal formada";
    case pugi::status_end_element_mismatch: return "la etiqueta de cierre no corresponde a la de apertura";
    case pugi::status_no_document_element: return "no contiene ningún elemento";
    default: return "error de sintaxis";
  }
}

// ---- Text decoding ----------------------------------------------------------

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Windows-1251 (Cyrillic), bytes 0x80 to 0xBF; 0xC0 to 0xFF are U+0410 to U+044F.
constexpr uint16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

std::string Cp1251ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) out += ch;
    else if (c < 0xC0) AppendUtf8(out, kCp1251High[c - 0x80]);
    else AppendUtf8(out, 0x0410 + (c - 0xC0));
  }
  return out;
}

// Expands character and entity references. A "&" that starts no valid
// reference stays as it is (real files carry raw ampersands).
std::string Unescape(std::string_view raw) {
  if (raw.find('&') == std::string_view::npos) return std::string(raw);
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      out += raw[i];
      continue;
    }
    size_t semi = raw.find(';', i + 1);
    if (semi != std::string_view::npos && semi - i <= 12) {
      std::string_view ref = raw.substr(i + 1, semi - i - 1);
      bool done = true;
      if (ref == "amp") out += '&';
      else if (ref == "lt") out += '<';
      else if (ref == "gt") out += '>';
      else if (ref == "quot") out += '"';
      else if (ref == "apos") out += '\'';
      else if (ref.size() >= 2 && ref[0] == '#') {
        bool hex = ref[1] == 'x' || ref[1] == 'X';
        std::string_view digits = ref.substr(hex ? 2 : 1);
        uint32_t cp = 0;
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
        if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) {
          done = false;
        } else {
          AppendUtf8(out, cp);
        }
      } else {
        done = false;
      }
      if (done) {
        i = semi;
        continue;
      }
    }
    out += '&';
  }
  return out;
}

// How attribute bytes that are not UTF-8 are read.
enum class CodePage { k1252, k1251 };

std::string Decode(std::string_view raw, CodePage code_page) {
  if (platform::IsValidUtf8(raw)) return Unescape(raw);
  return Unescape(code_page == CodePage::k1251 ? Cp1251ToUtf8(raw) : platform::Cp1252ToUtf8(raw));
}

// Files written by Cyrillic designers carry Windows-1251 bytes even in
// objects whose charset says nothing: a file with Cyrillic fonts or Cyrillic
// UTF-8 text elsewhere reads its undeclared bytes as Windows-1251.
CodePage GuessFileCodePage(const std::string& xml) {
  if (xml.find("Font.Charset=\"204\"") != std::string::npos) return CodePage::k1251;
  size_t cyrillic = 0;
  for (char lead : {'\xD0', '\xD1'}) {
    for (size_t i = xml.find(lead); i != std::string::npos && i + 1 < xml.size(); i = xml.find(lead, i + 1)) {
      unsigned char next = static_cast<unsigned char>(xml[i + 1]);
      if (next >= 0x80 && next <= 0xBF && ++cyrillic >= 8) return CodePage::k1251;
    }
  }
  return CodePage::k1252;
}

// ---- Values -----------------------------------------------------------------

std::optional<double> ParseNumber(std::string_view text) {
  std::string s(text);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t start = 0;
  while (start < s.size() && std::isspace(static_cast<unsigned char>(s[start]))) ++start;
  s.erase(0, start);
  std::replace(s.begin(), s.end(), ',', '.');
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  if (s.empty()) return std::nullopt;
  double value = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Windows' default system colours, by COLOR_* index.
constexpr uint32_t kSystemColors[31] = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x3399FF, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0xB5B5B5, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0};

struct Context;

// One element's attributes, decoded to UTF-8, with typed readers whose
// errors name the object and the attribute.
class Element {
 public:
  Element(pugi::xml_node node, CodePage file_code_page, const std::string* inherited_name = nullptr)
      : node_(node) {
    class_name_ = node.name();
    CodePage code_page = file_code_page;
    if (pugi::xml_attribute charset = node.attribute("Font.Charset")) {
      std::string_view value = charset.value();
      if (value == "204") code_page = CodePage::k1251;
      else if (value == "0" || value == "238" || value == "186" || value == "161" || value == "162")
        code_page = CodePage::k1252;
    }
    for (pugi::xml_attribute a : node.attributes()) {
      attributes_.emplace_back(a.name(), Decode(a.value(), code_page));
    }
    if (const std::string* n = Get("Name")) name_ = *n;
    else if (inherited_name) name_ = *inherited_name;
  }

  const std::string& class_name() const { return class_name_; }
  const std::string& name() const { return name_; }
  std::vector<std::pair<std::string, std::string>>& attributes() { return attributes_; }
  pugi::xml_node node() const { return node_; }

  const std::string* Get(std::string_view key) const {
    for (const auto& [k, v] : attributes_) {
      if (k == key) return &v;
    }
    return nullptr;
  }
  bool Has(std::string_view key) const { return Get(key) != nullptr; }

  std::string Text(std::string_view key, const std::string& fallback = "") const {
    const std::string* v = Get(key);
    return v ? *v : fallback;
  }

  [[noreturn]] void Bad(std::string_view key, const std::string& value, const std::string& what) const {
    std::string shown = value.size() > 40 ? value.substr(0, 40) + "..." : value;
    std::string object = name_.empty() ? "<" + class_name_ + ">"
                                       : "objeto \"" + name_ + "\" (" + class_name_ + ")";
    Fail(object + ", atributo \"" + std::string(key) + "\": \"" + shown + "\" " + what);
  }

  double Number(std::string_view key, double fallback, double min = -kMaxCoordinate,
                double max = kMaxCoordinate) const {
    const std::string* v = Get(key);
    if (!v) return fallback;
    std::optional<double> n = ParseNumber(*v);
    if (!n) Bad(key, *v, "no es un número");
    if (*n < min || *n > max) Bad(key, *v, "está fuera de rango");
    return *n;
  }

  int Integer(std::string_view key, int fallback, int min, int max) const {
    const std::string* v = Get(key);
    if (!v) return fallback;
    std::optional<double> n = ParseNumber(*v);
    if (!n) Bad(key, *v, "no es un número");
    if (*n < min || *n > max) Bad(key, *v, "está fuera de rango");
    return static_cast<int>(std::lround(*n));
  }

  bool Bool(std::string_view key, bool fallback) const {
    const std::string* v = Get(key);
    if (!v) return fallback;
    if (IEquals(*v, "True") || *v == "1") return true;
    if (IEquals(*v, "False") || *v == "0") return false;
    Bad(key, *v, "no es True ni False");
  }

  // Delphi TColor: 0x00BBGGRR; clNone and clDefault are transparent;
  // negative values (0xFF0000nn, 0x800000nn) are system colours.
  Color ColorValue(std::string_view key, Color fallback) const {
    const std::string* v = Get(key);
    if (!v) return fallback;
    int64_t n = 0;
    std::string_view s = *v;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc() || ptr != s.data() + s.size()) {
      if (IEquals(s, "clNone")) return Color::None();
      Bad(key, *v, "no es un color");
    }
    if (n < INT32_MIN || n > UINT32_MAX) Bad(key, *v, "no es un color");
    uint32_t c = static_cast<uint32_t>(n);
    if (c == 0x1FFFFFFF || c == 0x20000000) return Color::None();
    if ((c & 0xFF000000) == 0xFF000000 || (c & 0xFF000000) == 0x80000000) {
      uint32_t index = c & 0xFF;
      uint32_t rgb = index < std::size(kSystemColors) ? kSystemColors[index] : 0;
      return Color::Rgb(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
    return Color::Rgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  }

  // An enumeration written as its identifier ("haCenter"); unknown
  // identifiers keep the default so that newer designers' values load.
  template <typename E, size_t N>
  E Enum(std::string_view key, E fallback, const std::pair<const char*, E> (&names)[N]) const {
    const std::string* v = Get(key);
    if (!v) return fallback;
    for (const auto& [n, e] : names) {
      if (IEquals(*v, n)) return e;
    }
    return fallback;
  }

 private:
  pugi::xml_node node_;
  std::string class_name_;
  std::string name_;
  std::vector<std::pair<std::string, std::string>> attributes_;
};

// ---- Pictures ---------------------------------------------------------------

std::string HexDecode(const Element& e, std::string_view key, const std::string& hex) {
  std::string out;
  std::string_view s = hex;
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  if (s.size() % 2 != 0) e.Bad(key, hex, "no son datos hexadecimales válidos (longitud impar)");
  out.reserve(s.size() / 2);
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < s.size(); i += 2) {
    int hi = nibble(s[i]), lo = nibble(s[i + 1]);
    if (hi < 0 || lo < 0) e.Bad(key, hex, "no son datos hexadecimales válidos");
    out += static_cast<char>(hi << 4 | lo);
  }
  return out;
}

// The image inside a picture's property data: a Delphi property stream
// ("Data", binary, length) holding a graphic class name and the image, the
// image sometimes preceded by its own length. The format comes from the
// image's signature, never from the class name. Empty when there is no data.
Picture ExtractPicture(const Element& e, std::string_view key, const std::string& hex) {
  std::string data = HexDecode(e, key, hex);
  std::string_view payload = data;
  // Property header: length byte, "Data", vaBinary (0x0A), 32-bit length.
  if (payload.size() >= 10 && payload[0] == 4 && payload.substr(1, 4) == "Data" && payload[5] == 0x0A) {
    uint32_t length = ReadLe32(payload, 6);
    payload = payload.substr(10, std::min<size_t>(length, payload.size() - 10));
  }
  Picture picture;
  if (payload.empty()) return picture;
  // The graphic class name as a short string, then the image.
  size_t name_length = static_cast<unsigned char>(payload[0]);
  size_t start = 0;
  if (name_length > 0 && name_length < 64 && 1 + name_length <= payload.size() &&
      payload[1] == 'T') {
    start = 1 + name_length;
  }
  if (start == payload.size()) return picture;
  for (size_t skip : {size_t{0}, size_t{4}}) {
    if (start + skip >= payload.size()) break;
    ImageFormat format = DetectImageFormat(payload.substr(start + skip));
    if (format != ImageFormat::kUnknown) {
      picture.format = format;
      picture.bytes = std::make_shared<const std::string>(payload.substr(start + skip));
      return picture;
    }
  }
  e.Bad(key, hex, "no contiene una imagen PNG, JPEG, BMP, GIF ni EMF");
}

// ---- Model parts ------------------------------------------------------------

constexpr std::pair<const char*, LineStyle> kLineStyles[] = {
    {"fsSolid", LineStyle::kSolid},     {"fsDash", LineStyle::kDash},
    {"fsDot", LineStyle::kDot},         {"fsDashDot", LineStyle::kDashDot},
    {"fsDashDotDot", LineStyle::kDashDotDot}, {"fsDouble", LineStyle::kDouble},
    {"fsAltDot", LineStyle::kDot},      {"fsSquare", LineStyle::kDot}};

int FrameTyp(const Element& e, std::string_view key, int fallback) {
  const std::string* v = e.Get(key);
  if (!v) return fallback;
  if (v->find("ft") == std::string::npos) return e.Integer(key, fallback, 0, 255);
  // Older designers write a set: "ftLeft,ftRight" or "[ftLeft, ftTop]".
  int bits = 0;
  if (v->find("ftLeft") != std::string::npos) bits |= kFrameLeft;
  if (v->find("ftRight") != std::string::npos) bits |= kFrameRight;
  if (v->find("ftTop") != std::string::npos) bits |= kFrameTop;
  if (v->find("ftBottom") != std::string::npos) bits |= kFrameBottom;
  return bits;
}

Frame ReadFrame(const Element& e, const std::string& prefix, const Frame& fallback = Frame{}) {
  Frame frame = fallback;
  frame.typ = FrameTyp(e, prefix + "Typ", frame.typ);
  FrameLine base;
  base.color = e.ColorValue(prefix + "Color", fallback.left.color);
  base.width = e.Number(prefix + "Width", fallback.left.width, 0, 1000);
  base.style = e.Enum(prefix + "Style", fallback.left.style, kLineStyles);
  auto side = [&](const char* name) {
    std::string p = prefix + name + "Line.";
    FrameLine line = base;
    line.color = e.ColorValue(p + "Color", base.color);
    line.width = e.Number(p + "Width", base.width, 0, 1000);
    line.style = e.Enum(p + "Style", base.style, kLineStyles);
    return line;
  };
  frame.left = side("Left");
  frame.top = side("Top");
  frame.right = side("Right");
  frame.bottom = side("Bottom");
  frame.drop_shadow = e.Bool(prefix + "DropShadow", frame.drop_shadow);
  frame.shadow_width = e.Number(prefix + "ShadowWidth", frame.shadow_width, 0, 1000);
  frame.shadow_color = e.ColorValue(prefix + "ShadowColor", frame.shadow_color);
  return frame;
}

Fill ReadFill(const Element& e, const std::string& prefix) {
  Fill fill;
  static constexpr std::pair<const char*, FillKind> kinds[] = {
      {"ftBrush", FillKind::kBrush}, {"ftGradient", FillKind::kGradient}, {"ftGlass", FillKind::kGlass}};
  fill.kind = e.Enum(prefix + "FillType", FillKind::kBrush, kinds);
  fill.back = e.ColorValue(prefix + "Color", Color::None());
  fill.back = e.ColorValue(prefix + "Fill.BackColor", fill.back);
  fill.fore = e.ColorValue(prefix + "Fill.ForeColor", fill.fore);
  static constexpr std::pair<const char*, int> brushes[] = {
      {"bsSolid", 0}, {"bsClear", 1}, {"bsHorizontal", 2}, {"bsVertical", 3},
      {"bsFDiagonal", 4}, {"bsBDiagonal", 5}, {"bsCross", 6}, {"bsDiagCross", 7}};
  fill.brush_style = e.Enum(prefix + "Fill.Style", 0, brushes);
  if (fill.brush_style == 1) fill.back = Color::None();
  fill.gradient_start = e.ColorValue(prefix + "Fill.StartColor", fill.gradient_start);
  fill.gradient_end = e.ColorValue(prefix + "Fill.EndColor", fill.gradient_end);
  static constexpr std::pair<const char*, int> gradients[] = {
      {"gsHorizontal", 0}, {"gsVertical", 1}, {"gsElliptic", 2}, {"gsRectangle", 3},
      {"gsVertCenter", 4}, {"gsHorizCenter", 5}};
  fill.gradient_style = e.Enum(prefix + "Fill.GradientStyle", 0, gradients);
  fill.glass_color = e.ColorValue(prefix + "Fill.Color", fill.glass_color);
  fill.glass_blend = e.Number(prefix + "Fill.Blend", fill.glass_blend, 0, 1);
  fill.glass_hatch = e.Bool(prefix + "Fill.Hatch", fill.glass_hatch);
  if (fill.kind == FillKind::kGlass && !e.Has(prefix + "Fill.Color")) fill.glass_color = fill.back;
  return fill;
}

Font ReadFont(const Element& e, const std::string& prefix, const Font& parent) {
  Font font = parent;
  font.name = e.Text(prefix + "Font.Name", font.name);
  if (e.Has(prefix + "Font.Height")) {
    double height = e.Number(prefix + "Font.Height", -13, -10000, 10000);
    font.size = std::abs(height) * 72.0 / 96.0;
  } else if (e.Has(prefix + "Font.Size")) {
    font.size = e.Number(prefix + "Font.Size", 10, -10000, 10000);
    font.size = std::abs(font.size);
  }
  font.style = e.Integer(prefix + "Font.Style", font.style, 0, 255);
  font.color = e.ColorValue(prefix + "Font.Color", font.color);
  font.charset = e.Integer(prefix + "Font.Charset", font.charset, 0, 255);
  return font;
}

DisplayFormat ReadDisplayFormat(const Element& e, const std::string& prefix, DisplayFormat format) {
  static constexpr std::pair<const char*, DisplayFormat::Kind> kinds[] = {
      {"fkText", DisplayFormat::Kind::kText},
      {"fkNumeric", DisplayFormat::Kind::kNumeric},
      {"fkDateTime", DisplayFormat::Kind::kDateTime},
      {"fkBoolean", DisplayFormat::Kind::kBoolean}};
  format.kind = e.Enum(prefix + "Kind", format.kind, kinds);
  format.format = e.Text(prefix + "FormatStr", format.format);
  format.decimal_separator = e.Text(prefix + "DecimalSeparator", format.decimal_separator);
  format.thousand_separator = e.Text(prefix + "ThousandSeparator", format.thousand_separator);
  return format;
}

Highlight ReadHighlight(const Element& e, const std::string& prefix, const View& view) {
  Highlight h;
  h.condition = e.Text(prefix + "Condition");
  h.apply_font = e.Bool(prefix + "ApplyFont", true);
  h.apply_fill = e.Bool(prefix + "ApplyFill", true);
  h.apply_frame = e.Bool(prefix + "ApplyFrame", false);
  h.visible = e.Bool(prefix + "Visible", true);
  h.font = ReadFont(e, prefix, view.style.font);
  h.fill = ReadFill(e, prefix);
  // Old single highlights write the fill colour as Highlight.Color.
  h.frame = ReadFrame(e, prefix + "Frame.", view.frame);
  return h;
}

struct ViewClass {
  const char* name;
  ViewKind kind;
};

constexpr ViewClass kViewClasses[] = {
    {"TfrxMemoView", ViewKind::kMemo},       {"TfrxDMPMemoView", ViewKind::kMemo},
    {"TfrxSysMemoView", ViewKind::kSysMemo}, {"TfrxLineView", ViewKind::kLine},
    {"TfrxDMPLineView", ViewKind::kLine},    {"TfrxShapeView", ViewKind::kShape},
    {"TfrxPictureView", ViewKind::kPicture}, {"TfrxSubreport", ViewKind::kSubreport},
    {"TfrxBarCodeView", ViewKind::kBarcode}, {"TfrxBarcode2DView", ViewKind::kBarcode2D},
    {"TfrxQRcode", ViewKind::kBarcode2D},    {"TfrxCheckBoxView", ViewKind::kCheckBox},
    {"TfrxGradientView", ViewKind::kGradient}, {"TfrxRichView", ViewKind::kRich},
    {"TfrxChartView", ViewKind::kChart},     {"TfrxDBCrossView", ViewKind::kCross},
    {"TfrxCrossView", ViewKind::kCross},     {"TfrxTableObject", ViewKind::kTable},
    {"TfrxDMPCommand", ViewKind::kDmpCommand}};

struct BandClass {
  const char* name;
  BandKind kind;
};

constexpr BandClass kBandClasses[] = {
    {"TfrxReportTitle", BandKind::kReportTitle},   {"TfrxReportSummary", BandKind::kReportSummary},
    {"TfrxPageHeader", BandKind::kPageHeader},     {"TfrxPageFooter", BandKind::kPageFooter},
    {"TfrxHeader", BandKind::kHeader},             {"TfrxFooter", BandKind::kFooter},
    {"TfrxMasterData", BandKind::kMasterData},     {"TfrxDetailData", BandKind::kDetailData},
    {"TfrxSubdetailData", BandKind::kSubdetailData}, {"TfrxDataBand4", BandKind::kDataBand4},
    {"TfrxDataBand5", BandKind::kDataBand5},       {"TfrxDataBand6", BandKind::kDataBand6},
    {"TfrxGroupHeader", BandKind::kGroupHeader},   {"TfrxGroupFooter", BandKind::kGroupFooter},
    {"TfrxChild", BandKind::kChild},               {"TfrxColumnHeader", BandKind::kColumnHeader},
    {"TfrxColumnFooter", BandKind::kColumnFooter}, {"TfrxOverlay", BandKind::kOverlay}};

const ViewClass* FindViewClass(std::string_view name) {
  for (const ViewClass& c : kViewClasses) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

const BandClass* FindBandClass(std::string_view name) {
  for (const BandClass& c : kBandClasses) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

// Elements that are not printable objects: dialog controls, database
// components, property collections.
bool IsIgnoredElement(std::string_view name) {
  return EndsWith(name, "Control") || EndsWith(name, "Query") || EndsWith(name, "Database") ||
         EndsWith(name, "Table") || EndsWith(name, "DataSet") || EndsWith(name, "Connection") ||
         EndsWith(name, "ComboBox") || EndsWith(name, "Transaction") || !StartsWith(name, "Tfrx");
}

class Reader {
 public:
  explicit Reader(CodePage code_page) : code_page_(code_page) {}

  ReportModel Read(pugi::xml_node root) {
    ReportModel model;
    Element e(root, code_page_);
    model.version = e.Text("Version");
    model.report_options.name = e.Text("ReportOptions.Name");
    model.report_options.init_string = e.Text("ReportOptions.InitString");
    model.report_options.author = e.Text("ReportOptions.Author");
    model.report_options.description = e.Text("ReportOptions.Description.Text");
    model.print_options.printer = e.Text("PrintOptions.Printer", model.print_options.printer);
    model.print_options.show_dialog = e.Bool("PrintOptions.ShowDialog", true);
    model.print_options.copies = e.Integer("PrintOptions.Copies", 1, 0, 10000);
    model.print_options.collate = e.Bool("PrintOptions.Collate", true);
    model.dot_matrix_report = e.Bool("DotMatrixReport", false);
    model.tag = e.Integer("Tag", 0, INT32_MIN, INT32_MAX);
    model.show_progress = e.Bool("ShowProgress", true);
    model.script_language = e.Text("ScriptLanguage", model.script_language);
    model.script = e.Text("ScriptText.Text");
    model.attributes = std::move(e.attributes());

    for (pugi::xml_node child : root.children()) {
      if (child.type() != pugi::node_element) continue;
      std::string_view name = child.name();
      if (name == "Variables") {
        ReadVariables(child, model);
      } else if (name == "Datasets") {
        for (pugi::xml_node item : child.children("item")) {
          Element i(item, code_page_);
          std::string user_name = i.Text("DataSetName");
          if (!user_name.empty()) model.designed_datasets.push_back(user_name);
        }
      } else if (name == "TfrxReportPage" || name == "TfrxDMPPage") {
        model.pages.push_back(ReadPage(child));
      }
      // TfrxDataPage, TfrxDialogPage, Styles and the rest are not used here.
    }
    // Pages that subreports print are laid out only inside them.
    for (Page& page : model.pages) {
      auto mark = [&](const View& view) {
        if (view.kind != ViewKind::kSubreport) return;
        if (Page* target = model.FindPage(view.subreport_page)) target->is_subreport_page = true;
      };
      for (const View& view : page.views) mark(view);
      for (const Band& band : page.bands)
        for (const View& view : band.views) mark(view);
    }
    return model;
  }

 private:
  void ReadVariables(pugi::xml_node node, ReportModel& model) {
    for (pugi::xml_node item : node.children("item")) {
      Element i(item, code_page_);
      Variable v;
      v.name = i.Text("Name");
      v.value = i.Text("Value");
      v.category = !i.Has("Value") && StartsWith(v.name, " ");
      if (v.category) v.name.erase(0, 1);
      model.variables.push_back(std::move(v));
    }
  }

  Page ReadPage(pugi::xml_node node) {
    Element e(node, code_page_);
    Page page;
    page.name = e.name();
    page.dot_matrix = e.class_name() == "TfrxDMPPage";
    page.paper_width = e.Number("PaperWidth", 210, 1, kMaxPaper);
    page.paper_height = e.Number("PaperHeight", 297, 1, kMaxPaper);
    page.paper_size = e.Integer("PaperSize", 9, -1000000, 1000000);
    page.left_margin = e.Number("LeftMargin", 10, -kMaxPaper, kMaxPaper);
    page.right_margin = e.Number("RightMargin", 10, -kMaxPaper, kMaxPaper);
    page.top_margin = e.Number("TopMargin", 10, -kMaxPaper, kMaxPaper);
    page.bottom_margin = e.Number("BottomMargin", 10, -kMaxPaper, kMaxPaper);
    static constexpr std::pair<const char*, Orientation> orientations[] = {
        {"poPortrait", Orientation::kPortrait}, {"poLandscape", Orientation::kLandscape}};
    page.orientation = e.Enum("Orientation", Orientation::kPortrait, orientations);
    page.columns = e.Integer("Columns", 0, 0, kMaxColumns);
    page.column_width = e.Number("ColumnWidth", 0, 0, kMaxPaper);
    for (const std::string& line : SplitLines(e.Text("ColumnPositions.Text"))) {
      if (line.empty()) continue;
      std::optional<double> n = ParseNumber(line);
      if (!n || *n < 0 || *n > kMaxPaper) e.Bad("ColumnPositions.Text", line, "no es una posición válida");
      page.column_positions.push_back(*n);
    }
    page.title_before_header = e.Bool("TitleBeforeHeader", true);
    page.print_if_empty = e.Bool("PrintIfEmpty", true);
    page.print_on_previous_page = e.Bool("PrintOnPreviousPage", false);
    page.reset_page_numbers = e.Bool("ResetPageNumbers", false);
    page.visible = e.Bool("Visible", true);
    page.endless_height = e.Bool("EndlessHeight", false);
    page.frame = ReadFrame(e, "Frame.");
    page.fill = ReadFill(e, "");
    if (const std::string* data = e.Get("BackPicture.PropData")) {
      page.background = ExtractPicture(e, "BackPicture.PropData", *data);
    }
    // The margins must leave a printable area.
    if (page.left_margin + page.right_margin >= page.paper_width) e.Bad("LeftMargin", e.Text("LeftMargin"), "no deja ancho imprimible");
    if (page.top_margin + page.bottom_margin >= page.paper_height) e.Bad("TopMargin", e.Text("TopMargin"), "no deja alto imprimible");
    Font page_font = ReadFont(e, "", DefaultFont(page.dot_matrix));

    for (pugi::xml_node child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      std::string_view name = child.name();
      if (const BandClass* band_class = FindBandClass(name)) {
        page.bands.push_back(ReadBand(child, band_class->kind, page_font, page.dot_matrix));
      } else if (!IsIgnoredElement(name)) {
        page.views.push_back(ReadView(child, page_font, page.dot_matrix));
      }
    }
    page.attributes = std::move(e.attributes());
    std::stable_sort(page.bands.begin(), page.bands.end(),
                     [](const Band& a, const Band& b) { return a.top < b.top; });
    return page;
  }

  static Font DefaultFont(bool dot_matrix) {
    Font font;
    if (dot_matrix) {
      // Character cells of 9.6 x 17 px: a monospaced face 16 px high.
      font.name = "Courier New";
      font.size = 12;
    }
    return font;
  }

  static std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      start = end + 1;
    }
    return lines;
  }

  Band ReadBand(pugi::xml_node node, BandKind kind, const Font& page_font, bool dot_matrix) {
    Element e(node, code_page_);
    Band band;
    band.kind = kind;
    band.class_name = e.class_name();
    band.name = e.name();
    ReadGeometry(e, band.left, band.top, band.width, band.height);
    band.visible = e.Bool("Visible", true);
    band.frame = ReadFrame(e, "Frame.");
    band.fill = ReadFill(e, "");
    band.child = e.Text("Child");
    band.stretched = e.Bool("Stretched", false);
    band.allow_split = e.Bool("AllowSplit", false);
    band.keep_child = e.Bool("KeepChild", false);
    band.print_child_if_invisible = e.Bool("PrintChildIfInvisible", false);
    band.start_new_page = e.Bool("StartNewPage", false);
    band.print_on_first_page = e.Bool("PrintOnFirstPage", true);
    band.print_on_last_page = e.Bool("PrintOnLastPage", true);
    band.can_shrink = e.Bool("CanShrink", false);
    band.dataset_name = e.Text("DataSetName");
    band.row_count = e.Integer("RowCount", 0, 0, kMaxRowCount);
    band.filter = e.Text("Filter");
    band.print_if_detail_empty = e.Bool("PrintIfDetailEmpty", false);
    band.keep_together = e.Bool("KeepTogether", false);
    band.keep_header = e.Bool("KeepHeader", false);
    band.keep_footer = e.Bool("KeepFooter", false);
    band.footer_after_each = e.Bool("FooterAfterEach", false);
    band.columns = e.Integer("Columns", 0, 0, kMaxColumns);
    band.column_width = e.Number("ColumnWidth", 0, 0, kMaxCoordinate);
    band.column_gap = e.Number("ColumnGap", 0, 0, kMaxCoordinate);
    band.reprint_on_new_page = e.Bool("ReprintOnNewPage", false);
    band.condition = e.Text("Condition");
    band.reset_page_numbers = e.Bool("ResetPageNumbers", false);
    band.keep_with_data = e.Bool("KeepWithData", false);
    Font band_font = ReadFont(e, "", page_font);
    for (pugi::xml_node child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      std::string_view name = child.name();
      if (FindBandClass(name) || IsIgnoredElement(name)) continue;
      band.views.push_back(ReadView(child, band_font, dot_matrix));
    }
    band.attributes = std::move(e.attributes());
    return band;
  }

  static void ReadGeometry(const Element& e, double& left, double& top, double& width, double& height) {
    left = e.Number("Left", 0);
    top = e.Number("Top", 0);
    width = e.Number("Width", 0);
    height = e.Number("Height", 0);
  }

  View ReadView(pugi::xml_node node, const Font& parent_font, bool dot_matrix) {
    Element e(node, code_page_);
    View view;
    const ViewClass* view_class = FindViewClass(e.class_name());
    view.kind = view_class ? view_class->kind : ViewKind::kOther;
    view.class_name = e.class_name();
    view.name = e.name();
    ReadGeometry(e, view.left, view.top, view.width, view.height);
    view.visible = e.Bool("Visible", true);
    view.printable = e.Bool("Printable", true);
    view.frame = ReadFrame(e, "Frame.");
    view.fill = ReadFill(e, "");
    view.dataset_name = e.Text("DataSetName");
    view.data_field = e.Text("DataField");

    TextStyle& style = view.style;
    style.font = ReadFont(e, "", parent_font);
    static constexpr std::pair<const char*, HAlign> haligns[] = {
        {"haLeft", HAlign::kLeft}, {"haRight", HAlign::kRight},
        {"haCenter", HAlign::kCenter}, {"haBlock", HAlign::kBlock}};
    static constexpr std::pair<const char*, VAlign> valigns[] = {
        {"vaTop", VAlign::kTop}, {"vaBottom", VAlign::kBottom}, {"vaCenter", VAlign::kCenter}};
    style.halign = e.Enum("HAlign", HAlign::kLeft, haligns);
    style.valign = e.Enum("VAlign", VAlign::kTop, valigns);
    style.word_wrap = e.Bool("WordWrap", !dot_matrix);
    style.gap_x = e.Number("GapX", dot_matrix ? 0 : 2, -1000, 1000);
    style.gap_y = e.Number("GapY", dot_matrix ? 0 : 1, -1000, 1000);
    style.line_spacing = e.Number("LineSpacing", dot_matrix ? 1 : 2, -1000, 1000);
    style.char_spacing = e.Number("CharSpacing", 0, -1000, 1000);
    style.paragraph_gap = e.Number("ParagraphGap", 0, -1000, 1000);
    style.rotation = ((e.Integer("Rotation", 0, -36000, 36000) % 360) + 360) % 360;
    style.html = e.Bool("AllowHTMLTags", false);
    style.underlines = e.Bool("Underlines", false);
    static constexpr std::pair<const char*, StretchMode> stretches[] = {
        {"smDontStretch", StretchMode::kNone}, {"smActualHeight", StretchMode::kActualHeight},
        {"smMaxHeight", StretchMode::kMaxHeight}};
    view.stretch_mode = e.Enum("StretchMode", StretchMode::kNone, stretches);
    static constexpr std::pair<const char*, ShiftMode> shifts[] = {
        {"smAlways", ShiftMode::kAlways}, {"smWhenOverlapped", ShiftMode::kWhenOverlapped},
        {"smDontShift", ShiftMode::kDontShift}};
    view.shift_mode = e.Enum("ShiftMode", ShiftMode::kAlways, shifts);
    view.can_shrink = e.Bool("CanShrink", false);
    view.auto_width = e.Bool("AutoWidth", false);
    view.clipped = e.Bool("Clipped", true);
    view.hide_zeros = e.Bool("HideZeros", false);
    view.suppress_repeated = e.Bool("SuppressRepeated", false);
    view.allow_expressions = e.Bool("AllowExpressions", true);
    if (const std::string* delimiters = e.Get("ExpressionDelimiters")) {
      size_t split = delimiters->find(',');
      if (split == std::string::npos) split = delimiters->find(' ');
      if (split == std::string::npos || split == 0 || split + 1 >= delimiters->size()) {
        e.Bad("ExpressionDelimiters", *delimiters, "no son dos delimitadores separados por una coma");
      }
      view.expression_open = delimiters->substr(0, split);
      view.expression_close = delimiters->substr(split + 1);
    }
    view.display_format = ReadDisplayFormat(e, "DisplayFormat.", DisplayFormat{});

    for (const char* key : {"Text", "Memo.UTF8W", "Memo.UTF8", "Memo.Text", "Lines.Text"}) {
      if (const std::string* text = e.Get(key)) {
        view.text = *text;
        break;
      }
    }
    if ((view.kind == ViewKind::kMemo || view.kind == ViewKind::kSysMemo) && view.text.empty() &&
        !view.data_field.empty() && !view.dataset_name.empty()) {
      view.text = "[" + view.dataset_name + ".\"" + view.data_field + "\"]";
    }

    if (e.Has("Highlight.Condition") && !e.Text("Highlight.Condition").empty()) {
      Highlight h = ReadHighlight(e, "Highlight.", view);
      if (e.Has("Highlight.Color")) {
        h.fill = Fill{};
        h.fill.back = e.ColorValue("Highlight.Color", Color::None());
      }
      view.highlights.push_back(std::move(h));
    }
    for (pugi::xml_node child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      std::string_view name = child.name();
      if (name == "Highlights") {
        for (pugi::xml_node item : child.children("item")) {
          Element i(item, code_page_);
          if (!i.Text("Condition").empty()) view.highlights.push_back(ReadHighlight(i, "", view));
        }
      } else if (name == "Formats" && !e.Has("DisplayFormat.Kind")) {
        // Newer designers keep one format per bracket; the first one rules.
        pugi::xml_node first = child.child("item");
        if (first && first.first_attribute()) {
          Element i(first, code_page_);
          view.display_format = ReadDisplayFormat(i, "", view.display_format);
        }
      }
    }

    view.diagonal = e.Bool("Diagonal", false);
    view.arrow_start = e.Bool("ArrowStart", false);
    view.arrow_end = e.Bool("ArrowEnd", false);
    static constexpr std::pair<const char*, ShapeKind> shapes[] = {
        {"skRectangle", ShapeKind::kRectangle}, {"skRoundRectangle", ShapeKind::kRoundRectangle},
        {"skEllipse", ShapeKind::kEllipse},     {"skTriangle", ShapeKind::kTriangle},
        {"skDiamond", ShapeKind::kDiamond},     {"skDiagonal1", ShapeKind::kDiagonal1},
        {"skDiagonal2", ShapeKind::kDiagonal2}};
    view.shape = e.Enum("Shape", ShapeKind::kRectangle, shapes);
    view.shape_curve = e.Number("Curve", 0, 0, kMaxCoordinate);

    if (view.kind == ViewKind::kPicture) {
      if (const std::string* data = e.Get("Picture.PropData")) {
        view.picture = ExtractPicture(e, "Picture.PropData", *data);
      }
      view.file_link = e.Text("FileLink");
      view.stretched = e.Bool("Stretched", true);
      view.center = e.Bool("Center", false);
      view.keep_aspect_ratio = e.Bool("KeepAspectRatio", true);
      view.transparent = e.Bool("Transparent", false);
    }
    view.subreport_page = e.Text("Page");
    view.print_on_parent = e.Bool("PrintOnParent", false);
    view.attributes = std::move(e.attributes());
    return view;
  }

  CodePage code_page_;
};

}  // namespace

ReportModel ReadTemplate(std::string_view bytes) {
  if (bytes.empty()) Fail("el contenido está vacío");
  std::string xml;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
      static_cast<unsigned char>(bytes[1]) == 0x8B) {
    xml = Gunzip(bytes);
  } else {
    if (bytes.size() > kMaxTemplateBytes) Fail("la plantilla supera los 256 MB");
    xml.assign(bytes);
  }
  // A UTF-8 byte order mark.
  if (StartsWith(xml, "\xEF\xBB\xBF")) xml.erase(0, 3);

  const std::string root_name = RootName(xml);
  if (root_name.empty()) Fail("no es un documento XML (no contiene ningún elemento)");
  if (root_name != "TfrxReport" && root_name != "inherited") {
    Fail("el elemento raíz es <" + platform::Utf8OrCp1252(root_name.substr(0, 60)) + ">, no <TfrxReport>");
  }
  DropTrailingContent(xml, root_name);
  const CodePage code_page = GuessFileCodePage(xml);

  pugi::xml_document doc;
  // Entities are expanded attribute by attribute after decoding (see Decode),
  // so that raw ampersands and non-UTF-8 bytes survive the parser.
  const unsigned options = pugi::parse_minimal | pugi::parse_wconv_attribute;
  pugi::xml_parse_result result =
      doc.load_buffer_inplace(xml.data(), xml.size(), options, pugi::encoding_utf8);
  if (!result) {
    Fail("XML mal formado en la posición " + std::to_string(result.offset) + " (" +
         ParseStatusText(result.status) + ")");
  }
  pugi::xml_node root = doc.document_element();
  if (root_name == "inherited" || std::string_view(root.name()) == "inherited") {
    std::string parent = Decode(root.attribute("ParentReport").value(), CodePage::k1252);
    Fail("la plantilla hereda de \"" + parent +
         "\", una plantilla base que no está disponible; guárdela completa desde el diseñador");
  }
  return Reader(code_page).Read(root);
}

}  // namespace report
