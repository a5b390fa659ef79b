#pragma once

// Writes the binary object stream a component keeps of itself ("TPF0",
// objects with their properties and owned objects), hex-encoded as a
// template's PropData holds it: for tests that need a chart set up as a
// designer would.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace report {

class ObjectStreamWriter {
 public:
  ObjectStreamWriter();

  // Opens an object; its properties follow, then the objects it owns, then
  // End.
  ObjectStreamWriter& Begin(const std::string& class_name, const std::string& name);
  ObjectStreamWriter& End();

  ObjectStreamWriter& Bool(const std::string& property, bool value);
  ObjectStreamWriter& Integer(const std::string& property, int32_t value);
  ObjectStreamWriter& Double(const std::string& property, double value);
  ObjectStreamWriter& Ident(const std::string& property, const std::string& value);
  ObjectStreamWriter& String(const std::string& property, const std::string& value);  // UTF-8
  ObjectStreamWriter& Strings(const std::string& property, std::initializer_list<std::string> lines);
  ObjectStreamWriter& Set(const std::string& property, std::initializer_list<std::string> members);

  // The bytes written so far.
  const std::string& bytes() const { return bytes_; }
  // The PropData attribute value: the bytes under a "Chart" binary
  // property, as upper-case hex digits.
  std::string PropData() const;
  // The same, with the series' data sources stored after the chart as its
  // "SeriesData", as older designers keep them: a collection with one item
  // of text properties (XSource, YSource...) per series.
  using StoredSeries = std::vector<std::vector<std::pair<std::string, std::string>>>;
  std::string PropData(const StoredSeries& series_data) const;

 private:
  void Name(const std::string& name);
  std::string bytes_;
  std::vector<bool> open_;  // per open object: its properties are closed
};

}  // namespace report
