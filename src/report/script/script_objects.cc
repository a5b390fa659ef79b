// The objects a script reaches by name: the report's views, bands and
// pages with the properties scripts change, the layout engine, the report's
// variables, datasets and their fields.

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/text_case.h"
#include "report/expr/expr_value.h"
#include "report/script/script_run.h"
#include "report/script/template_query_dataset.h"

namespace report::script {
namespace {

// One row per object kind and sub-object. The part is empty for the object itself. Each row lists
// the upper-case members that KnownMember accepts.
struct Members {
  ObjectKind kind;
  const char* part;
  std::vector<const char*> names;
};

// Every member a script may use, by object kind and sub-object.
const Members kMembers[] = {
    {ObjectKind::kView, "",
     {"VISIBLE", "TEXT", "MEMO", "LINES", "LEFT", "TOP", "WIDTH", "HEIGHT", "FONT", "FRAME", "FILL", "COLOR",
      "HALIGN", "VALIGN", "DATAFIELD", "DATASETNAME", "FILELINK", "NAME", "PRINTABLE", "WORDWRAP",
      "DISPLAYFORMAT", "PICTURE", "LOADFROMFILE", "HIDEZEROS", "ALLOWEXPRESSIONS", "ADDVALUE"}},
    {ObjectKind::kView, "FONT", {"STYLE", "COLOR", "SIZE", "NAME", "HEIGHT"}},
    {ObjectKind::kView, "FRAME", {"TYP", "COLOR", "WIDTH"}},
    {ObjectKind::kView, "FILL", {"BACKCOLOR"}},
    {ObjectKind::kView, "MEMO", {"TEXT", "COUNT", "ADD", "CLEAR", "[]", "[]:="}},
    {ObjectKind::kView, "LINES", {"TEXT", "COUNT", "ADD", "CLEAR", "[]", "[]:="}},
    {ObjectKind::kView, "DISPLAYFORMAT", {"FORMATSTR", "KIND", "DECIMALSEPARATOR", "THOUSANDSEPARATOR"}},
    {ObjectKind::kView, "PICTURE", {"LOADFROMFILE"}},
    {ObjectKind::kBand, "",
     {"VISIBLE", "HEIGHT", "TOP", "LEFT", "WIDTH", "CHILD", "STARTNEWPAGE", "NAME", "DATASET", "COLOR",
      "PRINTCHILDIFINVISIBLE", "KEEPCHILD", "ALLOWSPLIT", "STRETCHED", "FILL", "FRAME"}},
    {ObjectKind::kBand, "FILL", {"BACKCOLOR"}},
    {ObjectKind::kBand, "FRAME", {"TYP", "COLOR", "WIDTH"}},
    {ObjectKind::kPage, "", {"VISIBLE", "NAME"}},
    {ObjectKind::kEngine, "",
     {"SHOWBAND", "NEWPAGE", "NEWCOLUMN", "CURY", "FREESPACE", "PAGENO", "TOTALPAGES", "FINALPASS",
      "PAGEHEIGHT", "PAGEWIDTH"}},
    {ObjectKind::kReport, "", {"VARIABLES", "ENGINE"}},
    {ObjectKind::kVariables, "", {"[]", "[]:="}},
    {ObjectKind::kDataSet, "", {"EOF", "NEXT", "FIRST", "FIELDBYNAME", "RECORDCOUNT"}},
    {ObjectKind::kClass, "", {"CREATE"}},
    {ObjectKind::kStringList, "",
     {"ADD", "COUNT", "STRINGS", "[]", "[]:=", "TEXT", "COMMATEXT", "INDEXOF", "SORT", "DELETE", "CLEAR", "FREE",
      "INSERT"}},
    {ObjectKind::kException, "", {"MESSAGE", "CLASSNAME", "FREE"}},
    {ObjectKind::kQuery, "", {"EOF", "NEXT", "FIRST", "FIELDBYNAME", "OPEN", "CLOSE", "ACTIVE", "SQL",
                              "PARAMBYNAME", "FILTER", "FILTERED", "RECORDCOUNT", "ISEMPTY"}},
    {ObjectKind::kQuery, "SQL", {"TEXT", "CLEAR", "ADD", "COUNT"}},
    {ObjectKind::kParameter, "", {"VALUE", "ASSTRING", "ASINTEGER", "ASFLOAT", "ASDATETIME", "ISNULL"}},
    {ObjectKind::kField, "", {"VALUE", "ASSTRING", "ASINTEGER", "ASFLOAT", "ASCURRENCY", "ASDATETIME",
                              "ASBOOLEAN", "ISNULL"}},
};

// The values a script may add to one cross-tab in a pass.
constexpr size_t kMaxCrossValues = 1000000;

// Members that lead to a sub-object of the same object.
const char* const kParts[] = {"FONT", "FRAME", "FILL", "MEMO", "LINES", "DISPLAYFORMAT", "PICTURE"};

// True for the members that read as a sub-object of the same view, such as FONT.
bool IsPart(const std::string& member) {
  for (const char* part : kParts)
    if (member == part) return true;
  return false;
}

SValue Plain(Value value) {
  SValue out;
  out.value = std::move(value);
  return out;
}

// Wraps a reference in a new shared ObjectRef.
SValue Object(ObjectRef ref) {
  SValue out;
  out.object = std::make_shared<ObjectRef>(std::move(ref));
  return out;
}

// An object without a name shows as Sender. For example, a view Memo1 with part FONT and member
// SIZE gives "Memo1.FONT.SIZE" in quotes.
std::string Describe(const ObjectRef& ref, const std::string& member) {
  std::string name = ref.name.empty() ? "Sender" : ref.name;
  if (!ref.part.empty()) name += "." + ref.part;
  return "\"" + name + "." + member + "\"";
}

[[noreturn]] void Unknown(const ObjectRef& ref, const std::string& member, int line) {
  RunFail(line, "propiedad o método desconocido " + Describe(ref, member));
}

}  // namespace

// Objects and arrays are refused wherever a plain value is needed.
const Value& ValueOf(const SValue& v, int line) {
  if (v.object || v.array) RunFail(line, "se esperaba un valor y no un objeto");
  return v.value;
}

// Null reads as 0. Other values are converted with the host's regional formats, and a conversion
// error becomes a run failure at this line.
double Number(ScriptRun::State& st, const SValue& v, int line) {
  const Value& value = ValueOf(v, line);
  if (IsNull(value)) return 0;
  try {
    return ToDouble(value, st.host.Regional());
  } catch (const ExpressionError& e) {
    RunFail(line, e.what());
  }
}

// Same rules as Number, for whole numbers.
int64_t Integer(ScriptRun::State& st, const SValue& v, int line) {
  const Value& value = ValueOf(v, line);
  if (IsNull(value)) return 0;
  try {
    return ToInteger(value, st.host.Regional());
  } catch (const ExpressionError& e) {
    RunFail(line, e.what());
  }
}

// Null gets no special handling here; IsTrue decides it.
bool Truth(ScriptRun::State& st, const SValue& v, int line) {
  try {
    return IsTrue(ValueOf(v, line), st.host.Regional());
  } catch (const ExpressionError& e) {
    RunFail(line, e.what());
  }
}

// Uses the host's regional formats, so numbers show with the host's separators.
std::string Text(ScriptRun::State& st, const SValue& v, int line) {
  return ValueToText(ValueOf(v, line), st.host.Regional());
}

namespace {

// Memo lines as a string list sees them: CRLF, CR or LF end a line.
std::vector<std::string> SplitLines(const std::string& text) {
  // Empty text has no lines, and a trailing break adds no empty line. So "a\n" gives one line,
  // "a\n\nb" gives three with an empty middle line, and "\n" gives one empty line.
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(std::move(current));
      current.clear();
      // A CR followed by an LF counts as one break, not two.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current += text[i];
    }
  }
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

// CRLF goes between lines and none after the last, so a split followed by a join turns every break
// into CRLF and drops a trailing break.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "\r\n";
    out += lines[i];
  }
  return out;
}

// Looks up the dataset on the host by the reference's name, and fails the run when the host has
// none.
DataSet& DataSetOf(ScriptRun::State& st, const ObjectRef& ref, int line) {
  DataSet* ds = st.host.FindDataSet(ref.name);
  if (!ds) RunFail(line, "conjunto de datos desconocido \"" + ref.name + "\"");
  return *ds;
}

// Reads or writes (`value` not null) a member of a view's or band's frame
// or fill.
SValue FramePart(ScriptRun::State& st, Frame& frame, const std::string& member, const SValue* value, int line) {
  // Only the low four bits are kept, so 17 stores 1.
  if (member == "TYP") {
    if (value) frame.typ = static_cast<int>(Integer(st, *value, line) & 15);
    return Plain(int64_t{frame.typ});
  }
  if (member == "COLOR") {
    if (value) {
      // One color goes to all four sides. Reads report the top side's color.
      const Color color = ColorFromNumber(Integer(st, *value, line));
      for (FrameLine* side : {&frame.left, &frame.top, &frame.right, &frame.bottom}) side->color = color;
    }
    return Plain(NumberFromColor(frame.top.color));
  }
  // Any other member is taken as the width. It is clamped to 0 through 1000 and set on all four
  // sides.
  if (value) {
    const double width = std::clamp(Number(st, *value, line), 0.0, 1000.0);
    for (FrameLine* side : {&frame.left, &frame.top, &frame.right, &frame.bottom}) side->width = width;
  }
  return Plain(frame.top.width);
}

// Reads or writes a view member, or a member of one of the view's parts. Writes convert the value,
// and every access returns the stored field.
SValue ViewMember(ScriptRun::State& st, const ObjectRef& ref, const std::string& member,
                  const std::vector<SValue>* arguments, const SValue* value, int line) {
  View* view = ViewOf(st, ref);
  if (!view) RunFail(line, "objeto desconocido " + Describe(ref, member));
  const std::string& part = ref.part;
  // Positions and sizes are clamped to plus or minus one million.
  auto number = [&](double& field) {
    if (value) field = std::clamp(Number(st, *value, line), -1e6, 1e6);
    return Plain(field);
  };
  auto flag = [&](bool& field) {
    if (value) field = Truth(st, *value, line);
    return Plain(field);
  };
  auto text = [&](std::string& field) {
    if (value) field = Text(st, *value, line);
    return Plain(field);
  };
  // Add appends a line to the view's text. "a" followed by Add('b') gives "a\r\nb", while an empty
  // memo takes "b" with no break before it.
  if (part == "MEMO" || part == "LINES") {
    if (member == "ADD" && arguments && arguments->size() == 1) {
      // Appends without splitting the text: scripts add lines in loops.
      std::string& memo = view->text;
      if (!memo.empty() && memo.back() != '\n' && memo.back() != '\r') memo += "\r\n";
      memo += Text(st, (*arguments)[0], line);
      // CheckSize is called only once the text has grown past kMaxText.
      if (memo.size() > kMaxText) CheckSize(Value(memo), line);
      return SValue{};
    }
  }
  // Applies only to a cross view called with exactly three arguments. An array argument
  // contributes its items, and any other argument contributes one value. So AddValue([1, 2], 3, 4)
  // adds two row values, one column value and one cell value.
  if (part.empty() && member == "ADDVALUE" && arguments && arguments->size() == 3 && view->kind == ViewKind::kCross) {
    // Cross.AddValue([row values], [column values], [cell values]).
    View::CrossValues added;
    std::vector<Value>* lists[] = {&added.rows, &added.columns, &added.cells};
    for (size_t i = 0; i < 3; ++i) {
      const SValue& argument = (*arguments)[i];
      if (argument.array) {
        for (const SValue& item : argument.array->items) lists[i]->push_back(ValueOf(item, line));
      } else {
        lists[i]->push_back(ValueOf(argument, line));
      }
    }
    // The limit is checked before the push, so a cross view holds at most kMaxCrossValues entries.
    if (view->cross_values.size() >= kMaxCrossValues) LimitFail(line, "demasiados valores en \"" + view->name + "\"");
    view->cross_values.push_back(std::move(added));
    return SValue{};
  }
  if (part.empty()) {
    // Reading Font, Frame, Fill, Memo, Lines, DisplayFormat or Picture gives a reference to that
    // part on the same path. Writing Memo or Lines sets the text on the next line instead.
    if (IsPart(member) && !value) {
      ObjectRef sub = ref;
      sub.part = member;
      return Object(std::move(sub));
    }
    if (member == "VISIBLE") return flag(view->visible);
    if (member == "TEXT" || member == "MEMO" || member == "LINES") return text(view->text);
    if (member == "LEFT") return number(view->left);
    if (member == "TOP") return number(view->top);
    if (member == "WIDTH") return number(view->width);
    if (member == "HEIGHT") return number(view->height);
    // COLOR is the fill's back color, the same field that Fill.BackColor reaches.
    if (member == "COLOR") {
      if (value) view->fill.back = ColorFromNumber(Integer(st, *value, line));
      return Plain(NumberFromColor(view->fill.back));
    }
    if (member == "HALIGN") {
      // Out-of-range alignments are clamped: 7 stores 3 here, and VAlign stops at 2.
      if (value) view->style.halign = static_cast<HAlign>(std::clamp<int64_t>(Integer(st, *value, line), 0, 3));
      return Plain(static_cast<int64_t>(view->style.halign));
    }
    if (member == "VALIGN") {
      if (value) view->style.valign = static_cast<VAlign>(std::clamp<int64_t>(Integer(st, *value, line), 0, 2));
      return Plain(static_cast<int64_t>(view->style.valign));
    }
    if (member == "DATAFIELD") return text(view->data_field);
    if (member == "DATASETNAME") return text(view->dataset_name);
    if (member == "FILELINK") return text(view->file_link);
    // Name is read-only: a write is ignored and the name is returned.
    if (member == "NAME") return Plain(view->name);
    if (member == "PRINTABLE") return flag(view->printable);
    if (member == "WORDWRAP") return flag(view->style.word_wrap);
    if (member == "HIDEZEROS") return flag(view->hide_zeros);
    if (member == "ALLOWEXPRESSIONS") return flag(view->allow_expressions);
  } else if (part == "FONT") {
    Font& font = view->style.font;
    if (member == "STYLE") {
      if (value) font.style = static_cast<int>(Integer(st, *value, line) & 15);
      return Plain(int64_t{font.style});
    }
    if (member == "COLOR") {
      if (value) font.color = ColorFromNumber(Integer(st, *value, line));
      return Plain(NumberFromColor(font.color));
    }
    if (member == "SIZE") {
      if (value) font.size = std::clamp(Number(st, *value, line), 1.0, 1000.0);
      return Plain(font.size);
    }
    if (member == "HEIGHT") {  // negative pixels, as the designer writes it
      // Height is the designer's negative pixel height. Writing -16 stores size 12 (16 times
      // 0.75), and the property reads back as -16.
      if (value) font.size = std::clamp(std::fabs(Number(st, *value, line)) * 0.75, 1.0, 1000.0);
      return Plain(-font.size / 0.75);
    }
    if (member == "NAME") return text(font.name);
  } else if (part == "FRAME") {
    if (member == "TYP" || member == "COLOR" || member == "WIDTH") return FramePart(st, view->frame, member, value, line);
  } else if (part == "FILL") {
    if (member == "BACKCOLOR") {
      if (value) view->fill.back = ColorFromNumber(Integer(st, *value, line));
      return Plain(NumberFromColor(view->fill.back));
    }
  } else if (part == "MEMO" || part == "LINES") {
    if (member == "TEXT") return text(view->text);
    // Lines are split from the current text on every call; nothing caches them.
    std::vector<std::string> lines = SplitLines(view->text);
    if (member == "COUNT" && !value) return Plain(static_cast<int64_t>(lines.size()));
    if (member == "CLEAR" && !value) {
      view->text.clear();
      return SValue{};
    }
    // Lines[i] reads line i, and Lines[i] := s replaces it; both need 0 <= i < Count. A
    // replacement rejoins the lines with CRLF, so "a\nb" with Lines[1] := 'c' becomes "a\r\nc".
    if ((member == "[]" || member == "[]:=") && arguments && !arguments->empty()) {
      const int64_t index = Integer(st, (*arguments)[0], line);
      if (index < 0 || index >= static_cast<int64_t>(lines.size())) RunFail(line, "índice fuera de los límites de la lista");
      if (member == "[]") return Plain(lines[static_cast<size_t>(index)]);
      if (arguments->size() == 2) {
        lines[static_cast<size_t>(index)] = Text(st, (*arguments)[1], line);
        view->text = JoinLines(lines);
        return SValue{};
      }
    }
  } else if (part == "DISPLAYFORMAT") {
    DisplayFormat& format = view->display_format;
    if (member == "FORMATSTR") return text(format.format);
    if (member == "DECIMALSEPARATOR") return text(format.decimal_separator);
    if (member == "THOUSANDSEPARATOR") return text(format.thousand_separator);
    if (member == "KIND") {
      // Out-of-range kinds are clamped to 0 through 3.
      if (value) format.kind = static_cast<DisplayFormat::Kind>(std::clamp<int64_t>(Integer(st, *value, line), 0, 3));
      return Plain(static_cast<int64_t>(format.kind));
    }
  }
  // Works on the view or on its Picture part. It clears the picture and stores the path in
  // FileLink; no file is read here.
  if ((member == "LOADFROMFILE") && (part.empty() || part == "PICTURE") && arguments && arguments->size() == 1) {
    view->picture = Picture{};
    view->file_link = Text(st, (*arguments)[0], line);
    return SValue{};
  }
  Unknown(ref, member, line);
}

// Reads or writes a band member, or a member of the band's Frame or Fill part.
SValue BandMember(ScriptRun::State& st, const ObjectRef& ref, const std::string& member, const SValue* value,
                  int line) {
  Band* band = BandOf(st, ref);
  if (!band) RunFail(line, "objeto desconocido " + Describe(ref, member));
  auto number = [&](double& field) {
    if (value) field = std::clamp(Number(st, *value, line), -1e6, 1e6);
    return Plain(field);
  };
  auto flag = [&](bool& field) {
    if (value) field = Truth(st, *value, line);
    return Plain(field);
  };
  // Every member of the Frame part goes to FramePart.
  if (ref.part == "FRAME") return FramePart(st, band->frame, member, value, line);
  if (ref.part == "FILL" && member == "BACKCOLOR") {
    if (value) band->fill.back = ColorFromNumber(Integer(st, *value, line));
    return Plain(NumberFromColor(band->fill.back));
  }
  if (!ref.part.empty()) Unknown(ref, member, line);
  if ((member == "FRAME" || member == "FILL") && !value) {
    ObjectRef sub = ref;
    sub.part = member;
    return Object(std::move(sub));
  }
  if (member == "VISIBLE") return flag(band->visible);
  if (member == "HEIGHT") {
    // Height stops at 0, unlike Top, Left and Width, which may go negative.
    if (value) band->height = std::clamp(Number(st, *value, line), 0.0, 1e6);
    return Plain(band->height);
  }
  if (member == "TOP") return number(band->top);
  if (member == "LEFT") return number(band->left);
  if (member == "WIDTH") return number(band->width);
  if (member == "STARTNEWPAGE") return flag(band->start_new_page);
  if (member == "PRINTCHILDIFINVISIBLE") return flag(band->print_child_if_invisible);
  if (member == "KEEPCHILD") return flag(band->keep_child);
  if (member == "ALLOWSPLIT") return flag(band->allow_split);
  if (member == "STRETCHED") return flag(band->stretched);
  if (member == "NAME") return Plain(band->name);
  if (member == "COLOR") {
    if (value) band->fill.back = ColorFromNumber(Integer(st, *value, line));
    return Plain(NumberFromColor(band->fill.back));
  }
  // Child := nil clears the child, and Child := a band of kind kChild stores that band's name;
  // anything else fails. Reading looks up the name, ignoring case, among the bands of this band's
  // own page, and gives nil when none matches.
  if (member == "CHILD") {
    if (value) {
      if (!value->object && IsNull(value->value)) {
        band->child.clear();
      } else if (value->object && value->object->kind == ObjectKind::kBand && value->object->part.empty()) {
        const Band* child = BandOf(st, *value->object);
        if (!child || child->kind != BandKind::kChild) RunFail(line, "\"Child\" solo admite una banda hija o nil");
        band->child = child->name;
      } else {
        RunFail(line, "\"Child\" solo admite una banda hija o nil");
      }
      return SValue{};
    }
    if (band->child.empty()) return SValue{};
    for (size_t b = 0; b < st.model.pages[ref.path.page].bands.size(); ++b) {
      if (platform::SameTextIgnoringCase(st.model.pages[ref.path.page].bands[b].name, band->child)) {
        ObjectRef child{ObjectKind::kBand, {ref.path.page, static_cast<int>(b), -1}, band->child, ""};
        return Object(std::move(child));
      }
    }
    return SValue{};
  }
  // Read-only. Gives a dataset reference by name with no path, or nil when the band names no
  // dataset.
  if (member == "DATASET" && !value) {
    if (band->dataset_name.empty()) return SValue{};
    ObjectRef ds{ObjectKind::kDataSet, {}, band->dataset_name, ""};
    return Object(std::move(ds));
  }
  Unknown(ref, member, line);
}

// Engine members go to the host. CurY can be read and written; the other members are read-only
// properties or calls.
SValue EngineMember(ScriptRun::State& st, const ObjectRef& ref, const std::string& member,
                    const std::vector<SValue>* arguments, const SValue* value, int line) {
  ScriptHost& host = st.host;
  const size_t count = arguments ? arguments->size() : 0;
  if (member == "CURY") {
    if (value) host.SetCurY(Number(st, *value, line));
    return Plain(host.CurY());
  }
  if (!value) {
    if (member == "SHOWBAND" && count == 1) {
      const SValue& target = (*arguments)[0];
      const Band* band = target.object && target.object->kind == ObjectKind::kBand && target.object->part.empty()
                             ? BandOf(st, *target.object)
                             : nullptr;
      if (!band) RunFail(line, "\"Engine.ShowBand\" espera una banda");
      // Refused once events are nested kMaxEventDepth deep, so ShowBand cannot nest past the event
      // limit.
      if (st.event_depth >= kMaxEventDepth) {
        LimitFail(line, "\"Engine.ShowBand\" anidado demasiadas veces (más de " + std::to_string(kMaxEventDepth) + ")");
      }
      host.ShowBand(*band);
      return SValue{};
    }
    // The remaining members take no arguments. A write to any of them falls through to Unknown.
    if (count == 0) {
      if (member == "NEWPAGE") {
        host.NewPage();
        return SValue{};
      }
      if (member == "NEWCOLUMN") {
        host.NewColumn();
        return SValue{};
      }
      if (member == "FREESPACE") return Plain(host.FreeSpace());
      if (member == "PAGENO") return Plain(int64_t{host.PageNo()});
      if (member == "TOTALPAGES") return Plain(int64_t{host.TotalPages()});
      if (member == "FINALPASS") return Plain(host.FinalPass());
      if (member == "PAGEHEIGHT") return Plain(host.PageHeight());
      if (member == "PAGEWIDTH") return Plain(host.PageWidth());
    }
  }
  Unknown(ref, member, line);
}

// The members only a template's own query has: its statement, parameters,
// filter, Open and Close. Nothing for the members every dataset has.
std::optional<SValue> QueryMember(ScriptRun::State& st, TemplateQueryDataSet& query, const ObjectRef& ref,
                                  const std::string& member, const std::vector<SValue>* arguments,
                                  const SValue* value, int line) {
  // nullopt means the member is not handled here, and Member goes on to the members that every
  // dataset has.
  const size_t count = arguments ? arguments->size() : 0;
  // In the SQL part, Text reads and writes the whole statement, while Count, Clear and Add only
  // read or act. Add rejoins the lines with CRLF, so "SELECT *\nFROM t" plus Add('WHERE x') gives
  // three lines joined by CRLF.
  if (ref.part == "SQL") {
    if (member == "TEXT") {
      if (value) query.SetSql(Text(st, *value, line));
      return Plain(query.Sql());
    }
    if (value) return std::nullopt;
    std::vector<std::string> lines = SplitLines(query.Sql());
    if (member == "COUNT" && count == 0) return Plain(static_cast<int64_t>(lines.size()));
    if (member == "CLEAR" && count == 0) {
      query.SetSql("");
      return SValue{};
    }
    if (member == "ADD" && count == 1) {
      lines.push_back(Text(st, (*arguments)[0], line));
      query.SetSql(JoinLines(lines));
      return SValue{};
    }
    return std::nullopt;
  }
  if (!ref.part.empty()) return std::nullopt;
  // Fails at once for a name the query does not have. The reference carries the dataset name in
  // name and the parameter name in part.
  if (member == "PARAMBYNAME" && count == 1 && !value) {
    const std::string name = Text(st, (*arguments)[0], line);
    if (!query.HasParameter(name)) {
      RunFail(line, "la consulta \"" + query.query().name + "\" no tiene el parámetro \"" + name + "\"");
    }
    return Object(ObjectRef{ObjectKind::kParameter, {}, ref.name, name});
  }
  // Errors from the query's own operations become run failures at this line.
  try {
    if (member == "SQL" && !value && count == 0) {
      ObjectRef sql = ref;
      sql.part = "SQL";
      return Object(std::move(sql));
    }
    if (member == "FILTER") {
      if (value) query.SetFilter(Text(st, *value, line));
      return Plain(query.Filter());
    }
    if (member == "FILTERED") {
      if (value) query.SetFiltered(Truth(st, *value, line));
      return Plain(query.Filtered());
    }
    if (member == "ACTIVE") {
      if (value) {
        // Active := True opens the query, and Active := False closes it.
        if (Truth(st, *value, line)) {
          query.Open();
        } else {
          query.Close();
        }
      }
      return Plain(query.Active());
    }
    if (value) return std::nullopt;
    if (count != 0) return std::nullopt;
    if (member == "OPEN") {
      query.Open();
      return SValue{};
    }
    if (member == "CLOSE") {
      query.Close();
      return SValue{};
    }
    // An unknown record count reads as 0 here, whereas a plain dataset's RecordCount fails.
    if (member == "RECORDCOUNT") return Plain(query.RecordCount().value_or(0));
    if (member == "ISEMPTY") return Plain(query.RecordCount().value_or(0) == 0);
  } catch (const ScriptError& e) {
    RunFail(line, e.what());
  }
  return std::nullopt;
}

// Parameters belong only to a template query. For any other dataset, every parameter member is
// unknown.
SValue ParameterMember(ScriptRun::State& st, const ObjectRef& ref, const std::string& member, const SValue* value,
                       int line) {
  auto* query = dynamic_cast<TemplateQueryDataSet*>(&DataSetOf(st, ref, line));
  if (!query) Unknown(ref, member, line);
  if (value) {
    if (member != "VALUE" && member != "ASSTRING" && member != "ASINTEGER" && member != "ASFLOAT" &&
        member != "ASDATETIME") {
      Unknown(ref, member, line);
    }
    // Value and AsDateTime store the value as given. AsString, AsInteger and AsFloat first convert
    // it with the host's regional formats.
    Value v = ValueOf(*value, line);
    if (member == "ASSTRING") v = Text(st, *value, line);
    if (member == "ASINTEGER") v = Integer(st, *value, line);
    if (member == "ASFLOAT") v = Number(st, *value, line);
    query->SetParameter(ref.part, std::move(v));
    return SValue{};
  }
  const Value v = query->Parameter(ref.part);
  // Value and AsDateTime read the stored value unconverted. AsInteger and AsFloat read a null as
  // 0.
  if (member == "VALUE" || member == "ASDATETIME") return Plain(v);
  if (member == "ISNULL") return Plain(IsNull(v));
  if (member == "ASSTRING") return Plain(ValueToText(v, st.host.Regional()));
  if (member == "ASINTEGER") return Plain(Integer(st, Plain(v), line));
  if (member == "ASFLOAT") return Plain(Number(st, Plain(v), line));
  Unknown(ref, member, line);
}

// Dispatches by object kind. Each break ends in Unknown at the bottom.
SValue Member(ScriptRun::State& st, const ObjectRef& ref, const std::string& member,
              const std::vector<SValue>* arguments, const SValue* value, int line) {
  switch (ref.kind) {
    case ObjectKind::kParameter:
      // Parameters, like bands, take no arguments.
      if (arguments && !arguments->empty()) break;
      return ParameterMember(st, ref, member, value, line);
    case ObjectKind::kView:
      return ViewMember(st, ref, member, arguments, value, line);
    case ObjectKind::kBand:
      if (arguments && !arguments->empty()) break;
      return BandMember(st, ref, member, value, line);
    // A page can read and write Visible, and can read Name.
    case ObjectKind::kPage: {
      Page* page = PageOf(st, ref);
      if (!page || (arguments && !arguments->empty())) break;
      if (member == "VISIBLE") {
        if (value) page->visible = Truth(st, *value, line);
        return Plain(page->visible);
      }
      if (member == "NAME" && !value) return Plain(page->name);
      break;
    }
    case ObjectKind::kEngine:
      return EngineMember(st, ref, member, arguments, value, line);
    case ObjectKind::kReport:
      // Report has only read-only members, and each returns a fresh reference.
      if (value || (arguments && !arguments->empty())) break;
      if (member == "VARIABLES") return Object(ObjectRef{ObjectKind::kVariables, {}, "Report.Variables", ""});
      if (member == "ENGINE") return Object(ObjectRef{ObjectKind::kEngine, {}, "Engine", ""});
      break;
    case ObjectKind::kVariables:
      if (member == "[]" && arguments && arguments->size() == 1) {
        const std::string name = Text(st, (*arguments)[0], line);
        Value out;
        // An unknown name fails through RunFailUnknownVariable, which also receives the name.
        if (!st.host.Variable(name, out)) RunFailUnknownVariable(line, "variable desconocida \"" + name + "\"", name);
        return Plain(std::move(out));
      }
      if (member == "[]:=" && arguments && arguments->size() == 2) {
        const std::string name = Text(st, (*arguments)[0], line);
        const Value& v = ValueOf((*arguments)[1], line);
        // Variables hold text. A string goes in as it is, and any other value is formatted with
        // the "C" regional formats rather than the host's.
        st.host.SetVariable(name, std::holds_alternative<std::string>(v) ? std::get<std::string>(v)
                                                                          : ValueToText(v, platform::RegionalFormatsFor("C")));
        return SValue{};
      }
      break;
    case ObjectKind::kQuery:
    case ObjectKind::kDataSet: {
      // Template queries try their own members first. A nullopt falls through to the common
      // dataset members below.
      if (auto* query = dynamic_cast<TemplateQueryDataSet*>(&DataSetOf(st, ref, line))) {
        if (std::optional<SValue> out = QueryMember(st, *query, ref, member, arguments, value, line)) return *out;
      }
      // None of the common dataset members can be written.
      if (value) break;
      if (member == "FIELDBYNAME" && arguments && arguments->size() == 1) {
        // Only checks that the dataset exists. The field name is checked when the field is read.
        DataSetOf(st, ref, line);
        return Object(ObjectRef{ObjectKind::kField, {}, ref.name, Text(st, (*arguments)[0], line)});
      }
      if (arguments && !arguments->empty()) break;
      DataSet& ds = DataSetOf(st, ref, line);
      if (member == "EOF") return Plain(ds.Eof());
      if (member == "NEXT") {
        ds.Next();
        return SValue{};
      }
      if (member == "FIRST") {
        ds.First();
        return SValue{};
      }
      if (member == "RECORDCOUNT") {
        // Fails when the dataset cannot count its records.
        const std::optional<int64_t> count = ds.RecordCount();
        if (!count) RunFail(line, "el conjunto de datos \"" + ref.name + "\" no sabe cuántos registros tiene");
        return Plain(*count);
      }
      break;
    }
    case ObjectKind::kClass:
    case ObjectKind::kStringList:
    case ObjectKind::kException:
      // Objects that the script creates itself are handled by ScriptObjectMember.
      return ScriptObjectMember(st, ref, member, arguments, value, line);
    case ObjectKind::kDialog:
    case ObjectKind::kControl:
      return DialogMember(st, ref, member, arguments, value, line);
    case ObjectKind::kField: {
      if (value || (arguments && !arguments->empty())) break;
      Value out;
      // The field is read from the host on every access, so it follows the dataset's current
      // record.
      if (!st.host.Field(ref.name, ref.part, out)) {
        RunFail(line, "campo desconocido " + ref.name + ".\"" + ref.part + "\"");
      }
      const auto& regional = st.host.Regional();
      if (member == "VALUE") return Plain(std::move(out));
      if (member == "ISNULL") return Plain(IsNull(out));
      if (member == "ASSTRING") return Plain(ValueToText(out, regional));
      try {
        if (member == "ASINTEGER") return Plain(IsNull(out) ? int64_t{0} : ToInteger(out, regional));
        if (member == "ASFLOAT" || member == "ASCURRENCY") return Plain(IsNull(out) ? 0.0 : ToDouble(out, regional));
        if (member == "ASBOOLEAN") return Plain(!IsNull(out) && IsTrue(out, regional));
        if (member == "ASDATETIME") {
          if (IsNull(out)) return Plain(DateTime{0});
          if (std::holds_alternative<DateTime>(out)) return Plain(std::move(out));
          return Plain(DateTime{ToDouble(out, regional)});
        }
      } catch (const ExpressionError& e) {
        RunFail(line, e.what());
      }
      break;
    }
  }
  Unknown(ref, member, line);
}

}  // namespace

// A band index of -1 selects the page's own views, and any other index selects that band's views.
// A wrong kind, or any index out of range, gives null.
View* ViewOf(ScriptRun::State& state, const ObjectRef& ref) {
  if (ref.kind != ObjectKind::kView) return nullptr;
  const ObjectPath& p = ref.path;
  if (p.page < 0 || p.page >= static_cast<int>(state.model.pages.size())) return nullptr;
  Page& page = state.model.pages[p.page];
  std::vector<View>* views = &page.views;
  if (p.band >= 0) {
    if (p.band >= static_cast<int>(page.bands.size())) return nullptr;
    views = &page.bands[p.band].views;
  }
  if (p.view < 0 || p.view >= static_cast<int>(views->size())) return nullptr;
  return &(*views)[p.view];
}

// Null for a reference that is not a band, or whose page or band index is out of range.
Band* BandOf(ScriptRun::State& state, const ObjectRef& ref) {
  if (ref.kind != ObjectKind::kBand) return nullptr;
  const ObjectPath& p = ref.path;
  if (p.page < 0 || p.page >= static_cast<int>(state.model.pages.size())) return nullptr;
  Page& page = state.model.pages[p.page];
  if (p.band < 0 || p.band >= static_cast<int>(page.bands.size())) return nullptr;
  return &page.bands[p.band];
}

// Null for a reference that is not a page, or whose page index is out of range.
Page* PageOf(ScriptRun::State& state, const ObjectRef& ref) {
  if (ref.kind != ObjectKind::kPage) return nullptr;
  if (ref.path.page < 0 || ref.path.page >= static_cast<int>(state.model.pages.size())) return nullptr;
  return &state.model.pages[ref.path.page];
}

SValue GetMember(ScriptRun::State& state, const ObjectRef& ref, const std::string& member, int line) {
  // Empty but not null, so members that test for zero arguments run as calls.
  static const std::vector<SValue> kNoArguments;
  // Methods without arguments read like properties: DS.Next, Engine.NewPage.
  return Member(state, ref, member, &kNoArguments, nullptr, line);
}

// A null argument list together with a value marks the access as a write.
void SetMember(ScriptRun::State& state, const ObjectRef& ref, const std::string& member, const SValue& value,
               int line) {
  Member(state, ref, member, nullptr, &value, line);
}

SValue CallMember(ScriptRun::State& state, const ObjectRef& ref, const std::string& member,
                  const std::vector<SValue>& arguments, int line) {
  return Member(state, ref, member, &arguments, nullptr, line);
}

// Consults kMembers only, comparing the kind, the part and the upper-case name exactly. Dialogs
// and their controls have no rows there.
bool KnownMember(ObjectKind kind, const std::string& part, const std::string& member) {
  for (const Members& members : kMembers) {
    if (members.kind != kind || part != members.part) continue;
    for (const char* name : members.names)
      if (member == name) return true;
  }
  return false;
}

// A number packs red in its low byte, green in the next and blue above that, so 255 is pure red
// and 0xFF0000 is pure blue.
Color ColorFromNumber(int64_t n) {
  const uint32_t c = static_cast<uint32_t>(n);
  // These two values read as no color.
  if (c == 0x1FFFFFFF || c == 0x20000000) return Color::None();
  // With a high byte of 0xFF or 0x80, the low byte picks a system color. Any system color not
  // listed reads as black.
  if ((c & 0xFF000000) == 0xFF000000 || (c & 0xFF000000) == 0x80000000) {
    switch (c & 0xFF) {
      case 5: return Color::Rgb(255, 255, 255);  // clWindow
      case 8: return Color::Rgb(0, 0, 0);        // clWindowText
      case 15: return Color::Rgb(240, 240, 240); // clBtnFace
      default: return Color::Rgb(0, 0, 0);
    }
  }
  return Color::Rgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The inverse packing: Rgb(255, 0, 0) gives 255. No color gives 0x1FFFFFFF, which ColorFromNumber
// reads back as none. A system color that was written in reads back as its RGB number.
int64_t NumberFromColor(const Color& color) {
  if (color.none) return 0x1FFFFFFF;
  return int64_t{color.r} | (int64_t{color.g} << 8) | (int64_t{color.b} << 16);
}

}  // namespace report::script
