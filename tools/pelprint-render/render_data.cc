/*
 * Builds the rows pelprint-render prints, either read from a JSON data file or made up from what a
 * template uses, and serves those rows to the template's own queries. ReadJsonData parses the file
 * with a callback that converts each row object as soon as it closes and drops it from the parsed
 * tree, then checks what is left and links master and detail datasets. SyntheticData walks the
 * model's bands, views, script, variables and query statements with FieldCollector, which records
 * each dataset and field it meets and clues to each field's kind, then fills every dataset with
 * numbered rows whose values follow those clues. DataQuerySource answers a query by its
 * component's name with the matching dataset, read through a wrapper that does not own it.
 */
#include "render_data.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <stdexcept>

#include "platform/sql_text.h"
#include "platform/text_case.h"
#include "report/layout/rtf_reader.h"

namespace render {
namespace {

using report::DateTime;
using report::Value;

// Days since 1899-12-30 for a civil date (proleptic Gregorian).
double SerialDay(int year, int month, int day) {
  // The calendar here starts each year in March, so the leap day falls last: y is that calendar's
  // year, era the 400-year cycle (rounded down for negative years), yoe the year within it, doy
  // the day counted from 1 March and doe the day within the cycle. 1970-01-01 gives 0 days since
  // 1970, hence 25569. Since day enters linearly, an overflowing day rolls on: 2024-01-33 gives
  // the same serial as 2024-02-02.
  const int y = year - (month <= 2);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long days_since_1970 = static_cast<long>(era) * 146097 + doe - 719468;
  return static_cast<double>(days_since_1970 + 25569);
}

// JSON null becomes an empty value, booleans stay booleans, integers of either signedness become
// int64_t, floats double, and arrays or objects their JSON text. A string that is wholly an ISO
// date, with optional hours and minutes and optional seconds, becomes a DateTime; any other string
// stays text.
Value FromJson(const nlohmann::ordered_json& value) {
  switch (value.type()) {
    case nlohmann::ordered_json::value_t::null: return std::monostate{};
    case nlohmann::ordered_json::value_t::boolean: return value.get<bool>();
    case nlohmann::ordered_json::value_t::number_integer:
    case nlohmann::ordered_json::value_t::number_unsigned: return value.get<int64_t>();
    case nlohmann::ordered_json::value_t::number_float: return value.get<double>();
    case nlohmann::ordered_json::value_t::string: {
      const std::string text = value.get<std::string>();
      static const std::regex kIsoDate(R"((\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2}))?)?)");
      std::smatch m;
      if (std::regex_match(text, m, kIsoDate)) {
        double days = SerialDay(std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]));
        if (m[4].matched) {
          // The time adds a fraction of a day: "2024-01-31T10:30" gives 45322 + (10 * 3600 + 30 *
          // 60) / 86400 = 45322.4375.
          days += (std::stoi(m[4]) * 3600 + std::stoi(m[5]) * 60 + (m[6].matched ? std::stoi(m[6]) : 0)) / 86400.0;
        }
        return DateTime{days};
      }
      return text;
    }
    default: return value.dump();
  }
}

// The rows of one dataset, converted as the parser finishes each, so that
// the parsed document never holds them all: the fields in the order they
// first appear, each row's values in that order (a row read before a field
// appeared is shorter: the missing values are null).
struct JsonRows {
  std::vector<std::string> fields;
  // Maps each field name to its column; emplace succeeding is also the test for a field not seen
  // before.
  std::map<std::string, size_t> index;
  std::unique_ptr<report::MemoryDataSet> rows = std::make_unique<report::MemoryDataSet>();

  // New keys are registered before the row is sized, so each row has one slot per field known so
  // far: after {"A":1} then {"B":2,"A":3} the fields are A, B and the rows hold [1] and [3, 2].
  void Add(const nlohmann::ordered_json& row) {
    for (const auto& [key, value] : row.items()) {
      if (index.emplace(key, fields.size()).second) fields.push_back(key);
    }
    std::vector<Value> values(fields.size());
    for (const auto& [key, value] : row.items()) values[index.at(key)] = FromJson(value);
    rows->AddRow(values);
  }
};

// `rows` is what is left of the dataset's list in the parsed document once
// its object rows were taken out (as `taken`).
std::unique_ptr<report::MemoryDataSet> RowsFromJson(const std::string& name, const nlohmann::ordered_json& rows,
                                                    JsonRows taken) {
  // Any element still in the list is one the parser callback kept, which means it is not an
  // object; the fields go onto the dataset only here, after every row was added.
  if (!rows.is_array()) throw std::runtime_error("El conjunto de datos \"" + name + "\" no es una lista de filas");
  if (!rows.empty()) {
    throw std::runtime_error("El conjunto de datos \"" + name + "\" tiene una fila que no es un objeto");
  }
  taken.rows->SetFields(std::move(taken.fields));
  return std::move(taken.rows);
}

// ---- synthetic rows ----------------------------------------------------------

enum class FieldKind { kText, kNumber, kDate };

// `Name."Field"` with optional blanks around the dot; the field name runs to
// the next double quote on the same line.
struct FieldReference {
  std::string dataset, field;
  size_t start = 0, end = 0;  // the reference's span in the text
};

bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c)); }
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A name may start only where the previous character is not a name character, so a name is always
// taken whole and never from its middle. For `Lineas . "IMPORTE" * 2` the result is dataset
// Lineas, field IMPORTE, spanning from the L to the closing quote. An empty field name or one cut
// by a line end is no reference.
std::vector<FieldReference> FindFieldReferences(const std::string& text) {
  std::vector<FieldReference> found;
  size_t i = 0;
  while (i < text.size()) {
    if (!IsNameStart(text[i]) || (i > 0 && IsNameChar(text[i - 1]))) {
      ++i;
      continue;
    }
    const size_t name_start = i;
    while (i < text.size() && IsNameChar(text[i])) ++i;
    const size_t name_end = i;
    size_t j = name_end;
    while (j < text.size() && IsBlank(text[j])) ++j;
    // Not a reference: i already stands past the name, so its letters are not scanned again.
    if (j >= text.size() || text[j] != '.') continue;
    ++j;
    while (j < text.size() && IsBlank(text[j])) ++j;
    if (j >= text.size() || text[j] != '"') continue;
    const size_t field_start = j + 1;
    size_t k = field_start;
    while (k < text.size() && text[k] != '"' && text[k] != '\r' && text[k] != '\n') ++k;
    if (k >= text.size() || text[k] != '"' || k == field_start) continue;
    found.push_back({text.substr(name_start, name_end - name_start),
                     text.substr(field_start, k - field_start), name_start, k + 1});
    // Resumes after the closing quote, so words inside the field name never count as dataset
    // names.
    i = k + 1;
  }
  return found;
}

// The clues gathered about one field; SyntheticData turns them into a kind with joined_to_text
// first, then a display format's kind (kind_from_format), then the name.
struct FieldUse {
  std::string name;
  FieldKind kind = FieldKind::kText;
  bool kind_from_format = false;
  bool joined_to_text = false;  // compared with or added to a quoted string
  std::string equals;           // a literal it is compared with by "=" (a filter's)
  bool picture = false;
  std::string bar_type;         // the BarType of a barcode printing it
};

struct DataSetUse {
  std::string name;
  std::vector<FieldUse> fields;
  // Finds a field by name, ignoring case, or appends it, keeping the first spelling seen. The
  // reference returned lasts only until the next append, since fields is a vector.
  FieldUse& Field(const std::string& field) {
    for (FieldUse& f : fields) {
      if (platform::SameTextIgnoringCase(f.name, field)) return f;
    }
    FieldUse use;
    use.name = field;
    fields.push_back(use);
    return fields.back();
  }
};

// Looks for substrings of the upper-cased name, date words first: FECHA_ALTA is a date,
// NOMBRE_CLIENTE text, and IMPORTE, matching no word, a number. A name holding both kinds of word,
// such as DESCR_FECHA, is a date.
FieldKind KindFromName(const std::string& field) {
  const std::string name = platform::AsciiUpper(field);
  const auto contains = [&](std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return name.find(w) != std::string::npos; });
  };
  if (contains({"FECHA", "DATE", "DATA", "FEC_", "HORA", "TIME", "VENC", "EMISION"})) return FieldKind::kDate;
  if (contains({"NOMBRE", "NAME", "NOME", "DESCR", "DIREC", "ADDR", "ENDERE", "CIUDAD", "CITY", "CIDADE",
                "POBLA", "PROVIN", "TELEF", "FONE", "PHONE", "MAIL", "OBSERV", "NOTA", "TEXT", "RAZON",
                "SERIE", "REFER", "NIF", "CIF", "CNPJ", "CPF", "CEP", "PAIS", "COUNTRY", "CONTACT",
                "BAIRRO", "ESTADO", "UF", "ARTICULO", "PRODUCT", "PRODUTO", "CLIENTE", "CUSTOMER",
                "EMPRESA", "COMPANY", "USUARIO", "USER", "TIPO", "TYPE", "STATUS", "CATEG", "LOTE",
                "UNIDAD", "UNID", "CHAVE", "OBS", "MEMO", "TITUL", "TITLE", "LABEL", "CARGO"})) {
    return FieldKind::kText;
  }
  return FieldKind::kNumber;
}

// Every entry point registers datasets through Dataset, which keeps them in order of first
// appearance; SyntheticData emits its datasets in that order.
class FieldCollector {
 public:
  // A band's dataset is registered even when the band prints no field, and its condition and
  // filter may name fields.
  void Band(const report::Band& band) {
    Dataset(band.dataset_name);
    Scan(band.condition);
    Scan(band.filter);
    for (const report::View& view : band.views) View(view);
  }

  void View(const report::View& view) {
    const bool barcode = view.kind == report::ViewKind::kBarcode || view.kind == report::ViewKind::kBarcode2D;
    const std::string bar_type = barcode ? view.barcode.type : "";
    // A view bound to a dataset field records that field directly with its picture, barcode and
    // format clues; any other view still registers the dataset it names, if any.
    if (!view.dataset_name.empty() && !view.data_field.empty()) {
      FieldUse& field = Dataset(view.dataset_name)->Field(view.data_field);
      if (view.kind == report::ViewKind::kPicture) field.picture = true;
      if (barcode) field.bar_type = bar_type;
      Format(field, view.display_format.kind);
    } else {
      Dataset(view.dataset_name);
    }
    // The view's display format and bar type also apply to every reference found in its text.
    Scan(view.text, &view.display_format, bar_type);
    for (const report::Highlight& highlight : view.highlights) Scan(highlight.condition);
    for (const auto& [name, value] : view.attributes) {
      if (name == "Expression") Scan(value, nullptr, bar_type);
      if (name == "Condition") Scan(value);
    }
    // Rich text keeps its expressions inside its RTF; tables in their cells.
    if (view.kind == report::ViewKind::kRich) {
      // The RTF is read into paragraphs and each paragraph's plain text is scanned like a memo's.
      const std::string rtf = report::layout::RtfOfRichView(view.Attribute("PropData"), &view.text);
      for (const report::RichParagraph& p : report::layout::ReadRtf(rtf, view.style.font)) {
        Scan(report::PlainText(p));
      }
    }
    // Nested views are walked the same way, to any depth.
    for (const report::View& child : view.children) View(child);
  }

  // Every `DS."Field"` (also inside <...>) in an expression or memo text.
  // `bar_type`: the text is a barcode's data of that BarType.
  void Scan(const std::string& text, const report::DisplayFormat* format = nullptr,
            const std::string& bar_type = "") {
    // A quoted string joined to the reference: 'x' + <DS."F">, <DS."F"> <> 'x'.
    // These look at 40 characters around a reference only; the references
    // themselves are found by hand, since std::regex recurses once per
    // character matched and a long memo text exhausts the stack.
    static const std::regex kTextAfter(R"(^>?\s*(\+|=|<>|<=|>=|<|>)\s*')");
    static const std::regex kTextBefore(R"('\s*(\+|=|<>|<=|>=|<|>)\s*<?$)");
    static const std::regex kEqualsText(R"(^>?\s*=\s*'([^']*)')");
    for (const FieldReference& reference : FindFieldReferences(text)) {
      FieldUse& field = Dataset(reference.dataset)->Field(reference.field);
      if (format != nullptr) Format(field, format->kind);
      if (!bar_type.empty()) field.bar_type = bar_type;
      const size_t start = reference.start;
      const size_t end = reference.end;
      // The before window is the up to 40 characters ending where the reference starts: a
      // reference at 10 gives text[0, 10).
      const std::string before = text.substr(start >= 40 ? start - 40 : 0, start >= 40 ? 40 : start);
      const std::string after = text.substr(end, 40);
      // The after window starts right after the closing quote, so for <DS."F"> it begins with the
      // closing >, and the before window may end with the opening <; hence the optional angle
      // brackets in the patterns.
      if (std::regex_search(after, kTextAfter) || std::regex_search(before, kTextBefore)) {
        field.joined_to_text = true;
      }
      std::smatch equals;
      // Only the first literal compared by = is kept: for <DS."PAIS"> = 'Canada' equals becomes
      // Canada, and since a quoted string follows, the field is also joined_to_text.
      if (field.equals.empty() && std::regex_search(after, equals, kEqualsText)) field.equals = equals[1];
    }
  }

  // An empty name returns ignored_, which datasets() never lists, so callers need not test for
  // views with no dataset.
  DataSetUse* Dataset(const std::string& name) {
    if (name.empty()) return &ignored_;
    for (DataSetUse& d : datasets_) {
      if (platform::SameTextIgnoringCase(d.name, name)) return &d;
    }
    datasets_.push_back(DataSetUse{name, {}});
    return &datasets_.back();
  }

  std::deque<DataSetUse>& datasets() { return datasets_; }

 private:
  // Only numeric and date-time formats tell a kind; any other format kind leaves the field's clues
  // as they were.
  static void Format(FieldUse& field, report::DisplayFormat::Kind kind) {
    if (kind == report::DisplayFormat::Kind::kNumeric) {
      field.kind = FieldKind::kNumber, field.kind_from_format = true;
    } else if (kind == report::DisplayFormat::Kind::kDateTime) {
      field.kind = FieldKind::kDate, field.kind_from_format = true;
    }
  }

  std::deque<DataSetUse> datasets_;  // a deque: Dataset() hands out pointers
  DataSetUse ignored_;
};

}  // namespace

// digits() keeps row modulo 1000000 and left-pads it with zeros to fill length after the prefix,
// or keeps only its last digits when too long. EAN-13 at row 1 gives 841234 + 00000 + 1 =
// 841234000001, twelve digits, the barcode adding the check digit; EAN-8 at row 123456 keeps 456
// after 8412. Any type not listed falls to the last line, ALB-000007 for row 7.
std::string BarcodeStandIn(const std::string& bar_type, int row) {
  const std::string type = platform::AsciiUpper(bar_type);
  const auto digits = [&](const std::string& prefix, size_t length) {
    std::string number = std::to_string(row % 1000000);
    if (prefix.size() + number.size() > length) number = number.substr(number.size() - (length - prefix.size()));
    return prefix + std::string(length - prefix.size() - number.size(), '0') + number;
  };
  if (type == "BCCODEEAN13") return digits("841234", 12);
  if (type == "BCCODEEAN8") return digits("8412", 7);
  if (type == "BCCODEUPC_A") return digits("03600", 11);
  if (type == "BCCODEUPC_E0" || type == "BCCODEUPC_E1") return digits("1234", 6);
  if (type == "BCCODE128C" || type.starts_with("BCCODEEAN128") || type.starts_with("BCCODE_2_5") ||
      type == "BCCODEMSI" || type == "BCCODEPOSTNET" || type == "BCCODECODABAR") {
    return digits("1000", 12);
  }
  // Two-dimensional codes take free text: a fixed address ending in the row number.
  if (type == "BCCODEQR" || type == "BCCODEDATAMATRIX" || type == "BCCODEPDF417" || type == "BCCODEAZTEC") {
    return "https://example.com/doc?n=" + std::to_string(row);
  }
  // Code 39, 93 and 128 in every subset print capitals and digits.
  return digits("ALB-", 10);
}

// The file is an object whose members are datasets, each either a list of row objects or an object
// with a rows list and optionally master, naming another dataset, and link, mapping master fields
// to detail fields.
std::vector<NamedDataSet> ReadJsonData(const std::string& json_text) {
  // Each row object is converted as soon as it is parsed and left out of
  // the document: rows sit at depth 2 in a dataset's list
  // ({"Lineas": [{...}]}) and at depth 3 under "rows" ({"Lineas": {"rows":
  // [{...}]}}).
  std::map<std::string, JsonRows> taken;
  // dataset is the top-level key being parsed; member is the current key inside an object-shaped
  // dataset.
  std::string dataset, member;
  bool listed = false;  // the dataset's value is a list of rows
  auto take_rows = [&](int depth, nlohmann::ordered_json::parse_event_t event, nlohmann::ordered_json& parsed) {
    using Event = nlohmann::ordered_json::parse_event_t;
    // Nesting deeper than kMaxJsonDepth is refused; the message names the dataset when the excess
    // lies inside one.
    if (depth > kMaxJsonDepth) {
      const std::string levels = std::to_string(kMaxJsonDepth) + " niveles";
      if (dataset.empty()) throw std::runtime_error("Datos JSON no válidos: anidan más de " + levels);
      throw std::runtime_error("El conjunto de datos \"" + dataset + "\" anida más de " + levels);
    }
    if (event == Event::key && depth == 1) {
      dataset = parsed.get<std::string>();
      // A dataset key given twice starts its rows over.
      taken[dataset] = JsonRows{};
      member.clear();
    } else if (event == Event::key && depth == 2 && !listed) {
      member = parsed.get<std::string>();
    } else if ((event == Event::array_start || event == Event::object_start) && depth == 1) {
      // Set at the dataset value's opening bracket, so it describes the value whose keys and rows
      // follow.
      listed = event == Event::array_start;
    } else if (event == Event::object_end &&
               ((depth == 2 && listed) || (depth == 3 && !listed && member == "rows"))) {
      // Returning false makes the parser discard the finished row, so the parsed root keeps only
      // non-object list entries and the other members.
      taken[dataset].Add(parsed);
      return false;
    }
    return true;
  };
  nlohmann::ordered_json root;
  try {
    root = nlohmann::ordered_json::parse(json_text, take_rows);
  } catch (const nlohmann::ordered_json::exception& e) {
    // Only the library's own errors are rewrapped; the depth errors thrown by the callback pass
    // through unchanged.
    throw std::runtime_error(std::string("Datos JSON no válidos: ") + e.what());
  }
  if (!root.is_object()) throw std::runtime_error("Datos JSON no válidos: se esperaba un objeto de conjuntos de datos");
  std::vector<NamedDataSet> result;
  // Links are resolved after every dataset is read, so a master may come after its detail; the
  // detail is kept as an index because result may reallocate while it grows.
  struct Link {
    size_t detail;
    std::string master;
    std::vector<std::pair<std::string, std::string>> fields;
  };
  std::vector<Link> links;
  for (const auto& [name, value] : root.items()) {
    if (value.is_object()) {
      result.push_back(
          {name, RowsFromJson(name, value.value("rows", nlohmann::ordered_json::array()), std::move(taken[name]))});
      if (value.contains("master")) {
        if (!value["master"].is_string()) {
          throw std::runtime_error("El conjunto de datos \"" + name + "\" nombra su maestro sin un texto");
        }
        Link link{result.size() - 1, value["master"].get<std::string>(), {}};
        const nlohmann::ordered_json fields = value.value("link", nlohmann::ordered_json::object());
        if (!fields.is_object()) {
          throw std::runtime_error("El conjunto de datos \"" + name + "\" tiene un enlace que no es un objeto");
        }
        for (const auto& [master_field, detail_field] : fields.items()) {
          if (!detail_field.is_string()) {
            throw std::runtime_error("El conjunto de datos \"" + name + "\" tiene un enlace que no es un nombre");
          }
          link.fields.emplace_back(master_field, detail_field.get<std::string>());
        }
        links.push_back(std::move(link));
      }
    } else {
      result.push_back({name, RowsFromJson(name, value, std::move(taken[name]))});
    }
  }
  for (const Link& link : links) {
    // The master is found by name ignoring case; a missing one is an error naming both datasets.
    const auto master = std::find_if(result.begin(), result.end(),
                                     [&](const NamedDataSet& d) { return platform::SameTextIgnoringCase(d.name, link.master); });
    if (master == result.end()) {
      throw std::runtime_error("El conjunto de datos \"" + result[link.detail].name + "\" nombra un maestro \"" +
                               link.master + "\" que no existe");
    }
    result[link.detail].dataset->SetMaster(master->dataset.get(), link.fields);
  }
  return result;
}

namespace {

// The names of the columns a SELECT gives: each item of its select list
// named by its alias or its last word ("t.NAME", "SUM(X) AS TOTAL"); a "*"
// names none.
std::vector<std::string> SelectedColumns(const std::string& sql) {
  // Every part other than code and quoted names becomes " ? ", so its words are never taken for
  // column names; a quoted name keeps its text without the quotes.
  std::string code;
  platform::SplitSqlParts(sql, [&](platform::SqlPart kind, std::string_view text) {
    if (kind == platform::SqlPart::kCode) code += text;
    else if (kind == platform::SqlPart::kQuotedName) code += text.substr(1, text.size() >= 2 ? text.size() - 2 : 0);
    else code += " ? ";
  });
  // Until a top-level SELECT, words only look for it; after it each word outside parentheses
  // replaces last, a comma at depth 0 commits last, a bare * forgets it and FROM ends the list.
  // "select SUM(X) AS TOTAL, B from T" gives TOTAL and B.
  std::vector<std::string> columns;
  std::string last;
  int depth = 0;
  bool in_list = false;
  for (size_t i = 0; i < code.size();) {
    const char c = code[i];
    if (platform::IsSqlNameStart(c)) {
      size_t end = i;
      while (end < code.size() && platform::IsSqlNameChar(code[end])) ++end;
      const std::string word = code.substr(i, end - i);
      i = end;
      // Words inside parentheses are arguments, never a column's name.
      if (depth > 0) continue;
      if (!in_list) {
        in_list = platform::SameTextAsciiIgnoringCase(word, "SELECT");
        continue;
      }
      if (platform::SameTextAsciiIgnoringCase(word, "FROM")) break;
      last = word;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == '*' && depth == 0) last.clear();
    if (c == ',' && depth == 0 && in_list) {
      if (!last.empty()) columns.push_back(last);
      last.clear();
    }
    ++i;
  }
  if (!last.empty()) columns.push_back(last);
  return columns;
}

}  // namespace

// Datasets the template declares come first in the result, then those its bands and views name,
// then those found in the script, variables and query statements.
std::vector<NamedDataSet> SyntheticData(const report::ReportModel& model, int rows,
                                        const std::map<std::string, int>& dataset_rows) {
  FieldCollector collector;
  for (const std::string& name : model.designed_datasets) collector.Dataset(name);
  for (const report::Page& page : model.pages) {
    for (const report::Band& band : page.bands) collector.Band(band);
    for (const report::View& view : page.views) collector.View(view);
  }
  // The script and variable expressions may use fields no view prints; those fields get columns
  // too.
  collector.Scan(model.script);
  for (const report::Variable& variable : model.variables) collector.Scan(variable.value);
  // A template's own query has the columns its statement selects too
  // (spelt as the template uses them when it does).
  for (const report::TemplateQuery& query : model.queries) {
    DataSetUse* use = collector.Dataset(query.name);
    // Field ignores case, so a column already seen in the template keeps the template's spelling.
    for (const std::string& column : SelectedColumns(query.sql)) use->Field(column);
  }

  // Each --rows NAME=N names a dataset of the template, letter case of A
  // to Z aside; a name that matches none is a typing error.
  const auto rows_of = [&](const std::string& dataset) {
    for (const auto& [name, count] : dataset_rows) {
      if (platform::AsciiUpper(name) == platform::AsciiUpper(dataset)) return count;
    }
    return rows;
  };
  // Checked before any row is made: --rows Lineaz=4 on a template using Cabecera and Lineas fails
  // and lists both.
  for (const auto& [name, count] : dataset_rows) {
    const bool known = std::any_of(collector.datasets().begin(), collector.datasets().end(), [&](const DataSetUse& use) {
      return platform::AsciiUpper(use.name) == platform::AsciiUpper(name);
    });
    if (!known) {
      std::string names;
      for (const DataSetUse& use : collector.datasets()) names += (names.empty() ? "" : ", ") + use.name;
      throw std::runtime_error("La plantilla no usa el conjunto de datos \"" + name + "\" (--rows); usa: " +
                               (names.empty() ? std::string("ninguno") : names));
    }
  }

  std::vector<NamedDataSet> result;
  for (DataSetUse& use : collector.datasets()) {
    const int dataset_row_count = rows_of(use.name);
    std::vector<std::string> names;
    for (const FieldUse& field : use.fields) names.push_back(field.name);
    auto dataset = std::make_unique<report::MemoryDataSet>();
    dataset->SetFields(names);
    for (int row = 1; row <= dataset_row_count; ++row) {
      std::vector<Value> values;
      for (const FieldUse& field : use.fields) {
        // A field joined to a quoted string is text whatever its format or name says; a format's
        // kind outranks the guess from the name.
        const FieldKind kind = field.joined_to_text     ? FieldKind::kText
                               : field.kind_from_format ? field.kind
                                                        : KindFromName(field.name);
        // Pictures get null and barcodes a code of their type, whatever kind the field has.
        if (field.picture) {
          values.emplace_back(std::monostate{});
        } else if (!field.bar_type.empty()) {
          values.emplace_back(BarcodeStandIn(field.bar_type, row));
        } else if (!field.equals.empty() && row % 2 == 1) {
          // Odd rows pass a filter such as <DS."COUNTRY"> = 'Canada'.
          values.emplace_back(field.equals);
        } else if (kind == FieldKind::kNumber) {
          // Row 1 gives 10.25, row 2 20.5, row 4 41.
          values.emplace_back(static_cast<double>(row * 10) + row / 4.0);
        } else if (kind == FieldKind::kDate) {
          // Dates run a day apart from 2024-01-31; day 30 + row rolls into February, row 3 being
          // 2024-02-02.
          values.emplace_back(DateTime{SerialDay(2024, 1, 30 + row)});
        } else {
          values.emplace_back(field.name + " " + std::to_string(row));
        }
      }
      dataset->AddRow(std::move(values));
    }
    result.push_back({use.name, std::move(dataset)});
  }
  return result;
}

namespace {

// A dataset of the data file as one run of a query sees it: the rows are
// the file's, read in place.
class DataRows : public report::DataSet {
 public:
  explicit DataRows(report::DataSet* rows) : rows_(rows) {}
  void Open() override {
    if (rows_) rows_->Open();
  }
  void Close() override {}
  void First() override {
    if (rows_) rows_->First();
  }
  void Next() override {
    if (rows_) rows_->Next();
  }
  bool Eof() const override { return !rows_ || rows_->Eof(); }
  std::vector<std::string> FieldNames() const override { return rows_ ? rows_->FieldNames() : std::vector<std::string>{}; }
  bool HasField(const std::string& name) const override { return rows_ && rows_->HasField(name); }
  report::Value FieldValue(const std::string& name) const override {
    return rows_ ? rows_->FieldValue(name) : report::Value();
  }

 private:
  report::DataSet* rows_;
};

// Answers Select by the component's name, ignoring case; the SQL text and parameters play no part,
// and an unknown name yields an empty result rather than an error. It holds a reference to the
// vector, which must outlive it.
class DataFileSource : public report::QuerySource {
 public:
  explicit DataFileSource(const std::vector<NamedDataSet>& data) : data_(data) {}
  std::unique_ptr<report::DataSet> Select(const std::string& component, const std::string&,
                                          const std::vector<std::pair<std::string, report::Value>>&) override {
    for (const NamedDataSet& d : data_) {
      if (platform::SameTextIgnoringCase(d.name, component)) return std::make_unique<DataRows>(d.dataset.get());
    }
    return std::make_unique<DataRows>(nullptr);
  }

 private:
  const std::vector<NamedDataSet>& data_;
};

}  // namespace

// The source reads data in place, so data must stay alive and unchanged while any query runs.
std::shared_ptr<report::QuerySource> DataQuerySource(const std::vector<NamedDataSet>& data) {
  return std::make_shared<DataFileSource>(data);
}

}  // namespace render
