#pragma once

// The binary object stream a Delphi component writes of itself ("TPF0",
// then the root object): each object has a class name, a name, its
// published properties and the objects it owns. A chart keeps its whole
// set-up this way inside its PropData. Part of the template reader.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace report::reader {

// A stream that cannot be read: cut short, an unknown value type, nesting
// or sizes past any real file. The message says which and at what offset.
class ObjectStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct StreamProperty;

// One property value. Integers of every width are kInteger, the floating
// types (extended, single, double, currency, date) kNumber; strings of
// every encoding are UTF-8 kString, identifiers (clRed, True aside) kIdent.
struct StreamValue {
  enum class Type { kNull, kInteger, kNumber, kString, kIdent, kBool, kBinary, kList, kSet, kCollection };
  Type type = Type::kNull;
  int64_t integer = 0;
  double number = 0;
  bool boolean = false;
  std::string text;                    // kString, kIdent, kBinary (raw bytes)
  std::vector<StreamValue> list;       // kList
  std::vector<std::string> set;        // kSet: the identifiers present
  std::vector<std::vector<StreamProperty>> items;  // kCollection

  // The value as a number: integers and numbers; nullopt-like `ok` false
  // for anything else.
  double AsNumber(bool& ok) const;
};

struct StreamProperty {
  std::string name;  // dotted as written: "Title.Font.Color"
  StreamValue value;
};

struct StreamObject {
  std::string class_name;  // "TChart", "TBarSeries"
  std::string name;        // may be empty
  std::vector<StreamProperty> properties;  // in stream order
  std::vector<StreamObject> children;      // owned objects, in stream order

  // The property called `name` (exact), or null.
  const StreamValue* Find(std::string_view name) const;
};

// Reads the object stream that starts at the "TPF0" signature inside
// `bytes` (anything before it, such as the property header of a PropData
// blob, is skipped). Throws ObjectStreamError.
StreamObject ReadObjectStream(std::string_view bytes);

// Reads the data a component keeps beside its published properties, as a
// template's PropData holds it: length-prefixed names, each with one value
// (a chart's "Chart" object stream as binary, then its "SeriesData"), up to
// an empty name or the end. Throws ObjectStreamError.
std::vector<StreamProperty> ReadDefinedProperties(std::string_view bytes);

// Reads one value written alone, its type byte first. Throws
// ObjectStreamError.
StreamValue ReadStreamValue(std::string_view bytes);

}  // namespace report::reader
