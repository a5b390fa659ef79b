// The objects a script creates itself: string lists (TStringList.Create)
// and exceptions (Exception.Create), and the classes that create them.

#include <algorithm>

#include "platform/text_case.h"
#include "report/expr/expr_value.h"
#include "report/script/script_run.h"

namespace report::script {
namespace {

// Wraps a value in an SValue that carries no object.
SValue Plain(Value value) {
  SValue out;
  out.value = std::move(value);
  return out;
}

// Wraps an object reference in an SValue that carries no plain value.
SValue Object(std::shared_ptr<const ObjectRef> ref) {
  SValue out;
  out.object = std::move(ref);
  return out;
}

// The lines of a text: CRLF, LF or CR end a line; a last line break adds no
// empty line.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::string current;
  // True while `current` holds characters read since the last break, so a trailing break does not
  // push an empty line.
  bool open = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(std::move(current));
      current.clear();
      open = false;
      // CR followed by LF is one break, so "a\r\nb" gives ["a","b"] and not ["a","","b"]; a lone
      // CR or LF also ends a line, so "a\n\nb" gives ["a","","b"].
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current += text[i];
      open = true;
    }
  }
  // An empty text gives an empty list.
  if (open) lines.push_back(std::move(current));
  return lines;
}

// Bytes 1 to 32 count as blank; NUL does not.
bool Blank(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

// CommaText: items with a blank, a control character, a comma or a quote
// are quoted, quotes doubled; a list of one empty item is "".
std::string CommaText(const std::vector<std::string>& lines) {
  // Written as "" so that reading it back gives one empty item; an empty string would read back as
  // no items at all.
  if (lines.size() == 1 && lines[0].empty()) return "\"\"";
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& item = lines[i];
    if (i) out += ',';
    const bool quote = std::any_of(item.begin(), item.end(), [](char c) {
      // Bytes of 128 and above are left unquoted. For example, a b becomes "a b" and say"hi
      // becomes "say""hi".
      return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == ',';
    });
    if (!quote) {
      out += item;
      continue;
    }
    out += '"';
    for (char c : item) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

// Reading CommaText: items end at a comma or a blank outside quotes;
// "..." is one item with "" for a quote; a comma at the very end adds an
// empty item.
std::vector<std::string> FromCommaText(const std::string& text) {
  std::vector<std::string> items;
  size_t at = 0;
  while (at < text.size() && Blank(text[at])) ++at;
  while (at < text.size()) {
    std::string item;
    if (text[at] == '"') {
      ++at;
      while (at < text.size()) {
        if (text[at] == '"') {
          // Inside quotes, a doubled quote is one literal quote and a single quote closes the
          // item; an unclosed quote takes the rest of the text.
          if (at + 1 < text.size() && text[at + 1] == '"') {
            item += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        item += text[at++];
      }
    } else {
      while (at < text.size() && static_cast<unsigned char>(text[at]) > ' ' && text[at] != ',') item += text[at++];
    }
    items.push_back(std::move(item));
    while (at < text.size() && Blank(text[at])) ++at;
    if (at < text.size() && text[at] == ',') {
      // The loop ends after this comma, so without this step "a,b," would lose its last, empty
      // item.
      if (at + 1 == text.size()) items.emplace_back();
      ++at;
      while (at < text.size() && Blank(text[at])) ++at;
    }
  }
  return items;
}

// Keeps a list's Text within the bound of one text the script builds.
void Account(ObjectData& list, size_t added, int line) {
  // The 2 counts the CRLF that reading Text appends to each line, so a 3-byte item adds 5. `bytes`
  // stays the sum of size+2 over the lines.
  list.bytes += added + 2;
  if (list.bytes > kMaxText) {
    LimitFail(line, "lista demasiado larga (más de " + std::to_string(kMaxText) + " bytes)");
  }
}

void Replace(ObjectData& list, std::vector<std::string> lines, int line) {
  // The old lines and their byte count are dropped first, so only the new lines count toward the
  // bound.
  list.lines.clear();
  list.bytes = 0;
  for (std::string& item : lines) {
    Account(list, item.size(), line);
    list.lines.push_back(std::move(item));
  }
}

// Valid positions are 0 to Count-1; a negative index or one past the end reaches RunFail.
size_t Index(ScriptRun::State& st, const ObjectData& list, const SValue& v, int line) {
  const int64_t i = Integer(st, v, line);
  if (i < 0 || i >= static_cast<int64_t>(list.lines.size())) RunFail(line, "índice fuera de los límites de la lista");
  return static_cast<size_t>(i);
}

[[noreturn]] void Unknown(const ObjectRef& ref, const std::string& member, int line) {
  RunFail(line, "propiedad o método desconocido \"" + ref.name + "." + member + "\"");
}

SValue ListMember(ScriptRun::State& st, const ObjectRef& ref, const std::string& member,
                  const std::vector<SValue>* arguments, const SValue* value, int line) {
  ObjectData& list = *ref.data;
  // A null argument list counts as zero arguments.
  const size_t count = arguments ? arguments->size() : 0;
  const auto argument = [&](size_t i) -> const SValue& { return (*arguments)[i]; };
  // A non-null `value` is an assignment. Only Text and CommaText accept one; any other member
  // reaches Unknown.
  if (value) {
    if (member == "TEXT") {
      Replace(list, LinesOf(Text(st, *value, line)), line);
      return SValue{};
    }
    if (member == "COMMATEXT") {
      Replace(list, FromCommaText(Text(st, *value, line)), line);
      return SValue{};
    }
    Unknown(ref, member, line);
  }
  if (member == "COUNT" && count == 0) return Plain(static_cast<int64_t>(list.lines.size()));
  // List.Strings[i] indexes the list itself.
  if (member == "STRINGS" && count == 0) return Object(std::make_shared<ObjectRef>(ref));
  if ((member == "[]" || member == "STRINGS") && count == 1) return Plain(list.lines[Index(st, list, argument(0), line)]);
  if (member == "[]:=" && count == 2) {
    std::string& item = list.lines[Index(st, list, argument(0), line)];
    std::string text = Text(st, argument(1), line);
    // Bytes are adjusted by the old size, plus the new size and 2 from Account, minus 2, because
    // the number of lines does not change. For example, replacing "abc" with "hello" gives -3 +7
    // -2 = +2.
    list.bytes -= item.size();
    Account(list, text.size(), line);
    list.bytes -= 2;
    item = std::move(text);
    return SValue{};
  }
  if (member == "ADD" && count == 1) {
    std::string text = Text(st, argument(0), line);
    Account(list, text.size(), line);
    list.lines.push_back(std::move(text));
    // Add returns the index of the new item.
    return Plain(static_cast<int64_t>(list.lines.size()) - 1);
  }
  if (member == "INSERT" && count == 2) {
    const int64_t i = Integer(st, argument(0), line);
    // Unlike Index, this accepts i equal to Count, which appends at the end.
    if (i < 0 || i > static_cast<int64_t>(list.lines.size())) RunFail(line, "índice fuera de los límites de la lista");
    std::string text = Text(st, argument(1), line);
    Account(list, text.size(), line);
    list.lines.insert(list.lines.begin() + i, std::move(text));
    return SValue{};
  }
  if (member == "DELETE" && count == 1) {
    const size_t i = Index(st, list, argument(0), line);
    // Takes back exactly what Account added for this item.
    list.bytes -= list.lines[i].size() + 2;
    list.lines.erase(list.lines.begin() + static_cast<std::ptrdiff_t>(i));
    return SValue{};
  }
  if (member == "INDEXOF" && count == 1) {
    const std::string wanted = Text(st, argument(0), line);
    for (size_t i = 0; i < list.lines.size(); ++i) {
      // The first item equal to the text, ignoring letter case, wins; the result is -1 when no
      // item matches.
      if (platform::SameTextIgnoringCase(list.lines[i], wanted)) return Plain(static_cast<int64_t>(i));
    }
    return Plain(int64_t{-1});
  }
  if (count == 0) {
    if (member == "TEXT") {
      std::string text;
      // Every item, the last included, ends with CRLF. An empty list gives "", and LinesOf on the
      // result gives back the same lines.
      for (const std::string& item : list.lines) text += item + "\r\n";
      return Plain(std::move(text));
    }
    if (member == "COMMATEXT") return Plain(CommaText(list.lines));
    if (member == "SORT") {
      // Letter case ignored, as IndexOf compares.
      std::stable_sort(list.lines.begin(), list.lines.end(), [](const std::string& a, const std::string& b) {
        return platform::FoldCase(a) < platform::FoldCase(b);
      });
      return SValue{};
    }
    if (member == "CLEAR") {
      list.lines.clear();
      // Resets the byte total so the list has the full bound again.
      list.bytes = 0;
      return SValue{};
    }
    // Lists live while the script holds them: Free has nothing to do.
    if (member == "FREE") return SValue{};
  }
  // A known member with the wrong number of arguments also ends here, with the unknown-member
  // message.
  Unknown(ref, member, line);
}

}  // namespace

SValue ScriptObjectMember(ScriptRun::State& st, const ObjectRef& ref, const std::string& member,
                          const std::vector<SValue>* arguments, const SValue* value, int line) {
  const size_t count = arguments ? arguments->size() : 0;
  switch (ref.kind) {
    case ObjectKind::kClass:
      // A class answers only a read of Create; an assignment or any other member falls through to
      // Unknown.
      if (value || member != "CREATE") break;
      if (ref.name == "TStringList") {
        if (count != 0) RunFail(line, "número de argumentos incorrecto para \"TStringList.Create\"");
        auto list = std::make_shared<ObjectRef>();
        list->kind = ObjectKind::kStringList;
        list->name = "TStringList";
        list->data = std::make_shared<ObjectData>();
        return Object(std::move(list));
      }
      // Any class name other than TStringList is handled as Exception here.
      if (count != 1) RunFail(line, "número de argumentos incorrecto para \"Exception.Create\"");
      return Object(MakeException(Text(st, (*arguments)[0], line), line));
    case ObjectKind::kStringList:
      return ListMember(st, ref, member, arguments, value, line);
    case ObjectKind::kException:
      if (member == "MESSAGE" && count == 0) {
        if (value) {
          // The message is written into the shared data, so every reference to this exception sees
          // the new text.
          ref.data->message = Text(st, *value, line);
          return SValue{};
        }
        return Plain(ref.data->message);
      }
      // The remaining members need a plain read with no arguments; ClassName gives the reference's
      // name.
      if (value || count != 0) break;
      if (member == "CLASSNAME") return Plain(ref.name);
      if (member == "FREE") return SValue{};
      break;
    // Objects of any other kind have no members here.
    default:
      break;
  }
  Unknown(ref, member, line);
}

}  // namespace report::script
