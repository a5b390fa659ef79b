/*
 * Turns template bytes into a parsed pugixml document and builds the reader's error messages.
 * TemplateXml inflates gzip input, removes a UTF-8 byte order mark, checks the root element and
 * cuts whatever follows its closing tag. ParseXml then parses that same string in place, so the
 * string must outlive the document. Fail throws a TemplateError with the common prefix, and
 * ObjectName, FailTooDeep and CheckNesting phrase the depth errors.
 */
#include "report/template/template_source.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "platform/codepage.h"
#include "report/template/template_reader.h"
#include "report/template/template_text.h"

namespace report::reader {
namespace {

std::string Gunzip(std::string_view bytes) {
  z_stream stream{};
  // A windowBits of 16 + MAX_WBITS makes inflate expect a gzip wrapper. Fail throws, so no code
  // after a failed check runs.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) Fail("no se puede descomprimir (gzip)");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  // zlib's input count is a 32-bit uInt, so a larger input is clamped to what it can express.
  stream.avail_in = static_cast<uInt>(std::min<size_t>(bytes.size(), UINT32_MAX));
  std::string out;
  char buffer[64 * 1024];
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    // Z_BUF_ERROR means inflate could make no progress: the input ended before the end of the
    // stream, which is how a cut file shows up. Any other error means the data is damaged.
    // inflateEnd runs first because Fail throws.
    if (status != Z_OK && status != Z_STREAM_END) {
      inflateEnd(&stream);
      Fail(status == Z_BUF_ERROR ? "los datos comprimidos (gzip) están truncados"
                                 : "los datos comprimidos (gzip) están dañados");
    }
    out.append(buffer, sizeof buffer - stream.avail_out);
    // The size is checked after each 64 KB block, so the output can pass kMaxTemplateBytes by at
    // most one block before the load is refused.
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
  // Uses the last closing tag of the root, so a section a designer wrote after it is cut off. When
  // there is none, the text is left for the parser to judge.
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
    // Declarations, processing instructions and comments, whose '<' is followed by '?' or '!', are
    // skipped by searching again from the next byte.
    if (next == '?' || next == '!') {
      ++pos;
      continue;
    }
    size_t end = pos + 1;
    // The name ends at whitespace, '>' or '/', so "<TfrxReport/>" gives TfrxReport.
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

// Finds the first element more than `levels` below the root. pugixml
// walks the tree without recursion, so depth costs this check no stack.
class NestingCheck : public pugi::xml_tree_walker {
 public:
  explicit NestingCheck(int levels) : levels_(levels) {}
  pugi::xml_node too_deep;

  bool for_each(pugi::xml_node& node) override {
    // depth() is 0 for the root's children, so with 32 levels the first element found at depth 32
    // is the one reported. Returning false stops the walk there.
    if (node.type() != pugi::node_element || depth() < levels_) return true;
    too_deep = node;
    return false;
  }

 private:
  int levels_;
};

}  // namespace

std::string ObjectName(pugi::xml_node node) {
  // Class and object names come from the file, so both are cut to 60 bytes and passed through
  // Utf8OrCp1252 before they go into a message. An element without a Name is shown as its class in
  // angle brackets.
  const std::string class_name = platform::Utf8OrCp1252(std::string_view(node.name()).substr(0, 60));
  const std::string_view name = node.attribute("Name").value();
  if (name.empty()) return "<" + class_name + ">";
  return "objeto \"" + platform::Utf8OrCp1252(name.substr(0, 60)) + "\" (" + class_name + ")";
}

void FailTooDeep(pugi::xml_node node, int levels) {
  Fail(ObjectName(node) + " está anidado en más de " + std::to_string(levels) + " niveles");
}

void CheckNesting(pugi::xml_node root, int levels) {
  NestingCheck check(levels);
  root.traverse(check);
  if (check.too_deep) FailTooDeep(check.too_deep, levels);
}

void Fail(const std::string& message) { throw TemplateError("Plantilla no válida: " + message); }

std::string TemplateXml(std::string_view bytes, std::string& root_name) {
  if (bytes.empty()) Fail("el contenido está vacío");
  std::string xml;
  // 0x1F 0x8B is the gzip magic number. Any other input is taken as plain XML, and its size is
  // checked before it is copied.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
      static_cast<unsigned char>(bytes[1]) == 0x8B) {
    xml = Gunzip(bytes);
  } else {
    if (bytes.size() > kMaxTemplateBytes) Fail("la plantilla supera los 256 MB");
    xml.assign(bytes);
  }
  // A UTF-8 byte order mark.
  if (StartsWith(xml, "\xEF\xBB\xBF")) xml.erase(0, 3);

  root_name = RootName(xml);
  if (root_name.empty()) Fail("no es un documento XML (no contiene ningún elemento)");
  // Only TfrxReport and inherited roots pass; any other root is refused with its name, cut to 60
  // bytes.
  if (root_name != "TfrxReport" && root_name != "inherited") {
    Fail("el elemento raíz es <" + platform::Utf8OrCp1252(root_name.substr(0, 60)) + ">, no <TfrxReport>");
  }
  DropTrailingContent(xml, root_name);
  return xml;
}

void ParseXml(std::string& xml, pugi::xml_document& doc) {
  // Entities are expanded attribute by attribute after decoding (see Decode),
  // so that raw ampersands and non-UTF-8 bytes survive the parser.
  const unsigned options = pugi::parse_minimal | pugi::parse_wconv_attribute;
  pugi::xml_parse_result result =
      doc.load_buffer_inplace(xml.data(), xml.size(), options, pugi::encoding_utf8);
  if (!result) {
    // result.offset counts bytes in the XML as it stands after decompression, removal of the byte
    // order mark and removal of trailing content.
    Fail("XML mal formado en la posición " + std::to_string(result.offset) + " (" +
         ParseStatusText(result.status) + ")");
  }
}

}  // namespace report::reader
