/*
 * Implements ExpressionContext over maps that the tests fill, so expressions can be evaluated
 * without a running report. Fields, system variables and object properties are stored under
 * upper-cased keys, which makes their lookups ignore case. Aggregates are keyed by their exact
 * source text. Variable lookups fall back to the public ReportVariables, and each Aggregate call
 * records the reference it was asked for in last_aggregate.
 */
#pragma once

// An ExpressionContext over values in memory, for the expression tests.

#include <cctype>
#include <map>
#include <string>

#include "platform/regional.h"
#include "report/expr/expr_variables.h"
#include "report/expr/expression.h"

namespace report {

class MemoryContext : public ExpressionContext {
 public:
  explicit MemoryContext(const char* locale = "es_ES")
      : regional_(platform::RegionalFormatsFor(locale)) {}

  // Each byte is upper-cased as ASCII, through unsigned char as toupper requires. Setters and
  // lookups both go through Key, so 'cab' and 'Cab' reach the same entry.
  static std::string Key(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  }

  void SetField(const std::string& dataset, const std::string& field, Value value) {
    fields_[Key(dataset) + "." + Key(field)] = std::move(value);
  }
  void SetSystem(const std::string& name, Value value) { system_[Key(name)] = std::move(value); }
  void SetProperty(const std::string& object, const std::string& property, Value value) {
    properties_[Key(object) + "." + Key(property)] = std::move(value);
  }
  // Not passed through Key: Aggregate matches ref.source byte for byte, so the source text must be
  // written exactly.
  void SetAggregate(const std::string& source, Value value) { aggregates_[source] = std::move(value); }

  bool Field(const std::string& dataset, const std::string& field, Value& out) override {
    auto it = fields_.find(Key(dataset) + "." + Key(field));
    if (it == fields_.end()) return false;
    out = it->second;
    return true;
  }
  bool Variable(const std::string& name, Value& out) override {
    auto it = system_.find(Key(name));
    if (it != system_.end()) {
      out = it->second;
      return true;
    }
    // A system value set by the test hides any variable of the same name in ReportVariables.
    return variables.Evaluate(name, *this, out);
  }
  bool ObjectProperty(const std::string& object, const std::string& property, Value& out) override {
    auto it = properties_.find(Key(object) + "." + Key(property));
    if (it == properties_.end()) return false;
    out = it->second;
    return true;
  }
  Value Aggregate(const AggregateRef& ref) override {
    last_aggregate = ref;
    auto it = aggregates_.find(ref.source);
    // An aggregate with no stored value yields an empty Value, since this method returns the value
    // itself rather than a found flag.
    return it == aggregates_.end() ? Value() : it->second;
  }
  const platform::RegionalFormats& Regional() const override { return regional_; }

  ReportVariables variables;
  AggregateRef last_aggregate;

 private:
  platform::RegionalFormats regional_;
  std::map<std::string, Value> fields_, system_, properties_, aggregates_;
};

}  // namespace report
