// Dialog pages and their controls as a script sees them. No dialog shows in
// an unattended run: ShowModal answers OK at once, no handler of a page or
// control runs, and each property reads its design value until the script
// writes it, as if the user had accepted the form unchanged.

#include <charconv>
#include <optional>

#include "platform/text_case.h"
#include "report/expr/expr_functions.h"
#include "report/expr/expr_value.h"
#include "report/script/script_run.h"

namespace report::script {
namespace {

// The kind that DesignValue converts a template attribute's text into. kVariant keeps the text
// untyped, and kList builds a string-list object.
enum class Type { kText, kBoolean, kInteger, kNumber, kDate, kTime, kList, kVariant };

// One readable member of a page or control: the script's member name, the template attribute that
// holds its design value, the type it reads as, and the text used when the template leaves the
// attribute out.
struct Property {
  // FindProperty compares exactly, so member names must already be upper case when they get here.
  const char* name;   // upper case
  const char* attribute;  // as the template writes it
  Type type;
  // Only text, boolean and integer properties read this field. Null means there is no fallback
  // text.
  const char* fallback;  // the value when the template does not write it
};

// The properties of controls that forms are read by; any other attribute
// the template writes reads as its text.
const Property kControlProperties[] = {
    {"TEXT", "Text", Type::kText, ""},
    {"CAPTION", "Caption", Type::kText, ""},
    {"CHECKED", "Checked", Type::kBoolean, "False"},
    {"DATE", "Date", Type::kDate, nullptr},
    {"TIME", "Time", Type::kTime, nullptr},
    {"ITEMINDEX", "ItemIndex", Type::kInteger, "-1"},
    {"ITEMS", "Items.Text", Type::kList, ""},
    {"LINES", "Lines.Text", Type::kList, ""},
    {"KEYVALUE", "KeyValue", Type::kVariant, nullptr},
    {"VALUE", "Value", Type::kVariant, nullptr},
    {"VISIBLE", "Visible", Type::kBoolean, "True"},
    {"ENABLED", "Enabled", Type::kBoolean, "True"},
    {"MODALRESULT", "ModalResult", Type::kInteger, "0"},
    {"LEFT", "Left", Type::kNumber, "0"},
    {"TOP", "Top", Type::kNumber, "0"},
    {"WIDTH", "Width", Type::kNumber, "0"},
    {"HEIGHT", "Height", Type::kNumber, "0"},
    {"COLOR", "Color", Type::kInteger, "-16777211"},
    {"TAG", "Tag", Type::kInteger, "0"},
    {"HINT", "Hint", Type::kText, ""},
    {"NAME", "Name", Type::kText, ""},
};

// A page reads ModalResult as 1 by default, where a control reads 0; this matches the 1 that
// ShowModal answers.
const Property kPageProperties[] = {
    {"CAPTION", "Caption", Type::kText, ""},
    {"VISIBLE", "Visible", Type::kBoolean, "True"},
    {"MODALRESULT", "ModalResult", Type::kInteger, "1"},
    {"LEFT", "Left", Type::kNumber, "0"},
    {"TOP", "Top", Type::kNumber, "0"},
    {"WIDTH", "Width", Type::kNumber, "0"},
    {"HEIGHT", "Height", Type::kNumber, "0"},
    {"NAME", "Name", Type::kText, ""},
};

// Methods that do nothing when no form shows.
const char* const kQuietMethods[] = {"SETFOCUS", "SHOW", "HIDE", "CLOSE", "REPAINT", "REFRESH"};

// A linear search with an exact comparison. Returns null when the member is not in the table.
template <size_t N>
const Property* FindProperty(const Property (&properties)[N], const std::string& member) {
  for (const Property& p : properties)
    if (member == p.name) return &p;
  return nullptr;
}

// Finds the dialog page by path.page, and for a control also finds path.view in that page's
// controls. Any index out of range gives null.
const std::vector<std::pair<std::string, std::string>>* Attributes(const ReportModel& model, const ObjectRef& ref) {
  const ObjectPath& p = ref.path;
  if (p.page < 0 || p.page >= static_cast<int>(model.dialogs.size())) return nullptr;
  const DialogPage& page = model.dialogs[p.page];
  if (ref.kind == ObjectKind::kDialog) return &page.attributes;
  if (p.view < 0 || p.view >= static_cast<int>(page.controls.size())) return nullptr;
  return &page.controls[p.view].attributes;
}

// ASCII case is ignored. When the template repeats an attribute, the first matching key wins.
const std::string* Attribute(const std::vector<std::pair<std::string, std::string>>& attributes,
                             std::string_view name) {
  for (const auto& [key, value] : attributes)
    if (platform::SameTextAsciiIgnoringCase(key, name)) return &value;
  return nullptr;
}

// A number as the template writes it: a decimal comma or point.
std::optional<double> ParseNumber(std::string text) {
  // Commas become points, so "2,5" and "2.5" both give 2.5. The whole text must parse, so "12px",
  // "" and "1,000.5" all give nothing.
  for (char& c : text)
    if (c == ',') c = '.';
  double n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

SValue Plain(Value value) {
  SValue out;
  out.value = std::move(value);
  return out;
}

// The design value of `property`, typed.
SValue DesignValue(ScriptRun::State& st, const Property& property, const std::string* text, int line) {
  // Parses only the template's text, never the fallback.
  const auto number = [&]() -> std::optional<double> { return text ? ParseNumber(*text) : std::nullopt; };
  switch (property.type) {
    case Type::kText:
      return Plain(text ? *text : std::string(property.fallback));
    case Type::kBoolean:
      // Only "True", in any case, reads as true. Text such as "1" or "Yes" reads as false.
      return Plain(platform::SameTextAsciiIgnoringCase(text ? *text : property.fallback, "True"));
    case Type::kInteger: {
      // Written text is parsed, and an absent attribute uses the fallback text instead. Anything
      // that does not parse reads as 0. The double is truncated, so "2,7" reads as 2.
      const std::optional<double> n = text ? number() : ParseNumber(property.fallback);
      return Plain(static_cast<int64_t>(n ? *n : 0));
    }
    case Type::kNumber: {
      const std::optional<double> n = number();
      return Plain(n ? *n : 0.0);
    }
    case Type::kDate:
    case Type::kTime: {
      // A control the designer left without a date shows today's.
      if (const std::optional<double> n = number()) return Plain(DateTime{*n});
      return Plain(FindFunction(property.type == Type::kDate ? "Date" : "Now")->call({}, st.host));
    }
    case Type::kList: {
      // Each call builds a new list object. DialogMember caches the first one, so Items.Add and
      // later reads share it.
      SValue list;
      auto ref = std::make_shared<ObjectRef>();
      ref->kind = ObjectKind::kStringList;
      ref->name = "TStringList";
      ref->data = std::make_shared<ObjectData>();
      list.object = ref;
      if (text && !text->empty()) {
        SValue value = Plain(*text);
        // Filling the list through its own TEXT member lets the list split the lines by its own
        // rules.
        ScriptObjectMember(st, *ref, "TEXT", nullptr, &value, line);
      }
      return list;
    }
    case Type::kVariant:
      // A missing attribute reads as an empty value.
      return text ? Plain(*text) : SValue{};
  }
  return SValue{};
}

// Compares exactly against the upper-case method names.
bool Quiet(const std::string& member) {
  for (const char* name : kQuietMethods)
    if (member == name) return true;
  return false;
}

}  // namespace

// True for a quiet method, for ShowModal on a page, for any property in the page or control table,
// and for any other member that the template wrote as an attribute.
bool KnownDialogMember(const ReportModel& model, const ObjectRef& ref, const std::string& member) {
  if (Quiet(member)) return true;
  if (ref.kind == ObjectKind::kDialog) {
    if (member == "SHOWMODAL" || FindProperty(kPageProperties, member)) return true;
  } else if (FindProperty(kControlProperties, member)) {
    return true;
  }
  const auto* attributes = Attributes(model, ref);
  return attributes && Attribute(*attributes, member);
}

SValue DialogMember(ScriptRun::State& st, const ObjectRef& ref, const std::string& member,
                    const std::vector<SValue>* arguments, const SValue* value, int line) {
  const auto* attributes = Attributes(st.model, ref);
  if (!attributes) RunFail(line, "objeto desconocido \"" + ref.name + "\"");
  const size_t count = arguments ? arguments->size() : 0;
  // Only reads without arguments take this shortcut. ShowModal called with arguments goes on to
  // the property lookup.
  if (count == 0 && !value) {
    if (ref.kind == ObjectKind::kDialog && member == "SHOWMODAL") return Plain(int64_t{1});  // mrOk
    if (Quiet(member)) return SValue{};
  }
  const Property* property = ref.kind == ObjectKind::kDialog ? FindProperty(kPageProperties, member)
                                                              : FindProperty(kControlProperties, member);
  // A table property reads its own attribute, such as Items.Text for ITEMS. Any other member reads
  // the attribute of the same name.
  const std::string* text = property ? Attribute(*attributes, property->attribute) : Attribute(*attributes, member);
  if (!property && !text) RunFail(line, "propiedad o método desconocido \"" + ref.name + "." + member + "\"");
  // Values are kept per page and control index in the run's state, so a write or a first read
  // lasts for the rest of the run.
  std::map<std::string, SValue>& written = st.control_values[{ref.path.page, ref.path.view}];
  auto it = written.find(member);
  if (value) {
    // Indexed writes and whole-list assignments are refused. A list can change only through its
    // own members.
    if (count != 0 || (property && property->type == Type::kList)) {
      RunFail(line, "no se puede asignar un valor a \"" + ref.name + "." + member + "\"");
    }
    if (value->array) RunFail(line, "una matriz no se puede asignar aquí");
    CheckSize(value->value, line);
    // Stored as given, with no conversion to the property's type, and returned by every later
    // read.
    written[member] = *value;
    return SValue{};
  }
  // The first read fixes the design value, so Date and Now are evaluated only once and a list is
  // built only once.
  if (it == written.end()) {
    SValue design = property ? DesignValue(st, *property, text, line) : Plain(*text);
    it = written.emplace(member, std::move(design)).first;
  }
  if (count == 0) return it->second;
  // Items[i], Lines[i]: the list's own member.
  if (it->second.object) return CallMember(st, *it->second.object, "[]", *arguments, line);
  RunFail(line, "propiedad o método desconocido \"" + ref.name + "." + member + "\"");
}

}  // namespace report::script
