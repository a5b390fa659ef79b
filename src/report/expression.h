#pragma once

// The seam between the layout and the expression language. The layout
// implements ExpressionContext (fields of the current rows, variables,
// system variables, object properties, aggregate values); the expression
// module compiles and evaluates expressions and expands memo texts.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "report/value.h"

namespace report {

// A template fault: an expression that does not parse, an unknown function,
// a bad format string. The message names the expression.
class ExpressionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Expression;

// SUM(expr, band, flags), COUNT(band, flags), AVG, MIN, MAX as found in an
// expression. `id` is unique within one compiled expression tree.
struct AggregateRef {
  std::string function;                         // "SUM", "COUNT", "AVG", "MIN", "MAX"
  std::shared_ptr<const Expression> argument;   // null for COUNT
  std::string band;                             // data band name, may be empty
  int flags = 0;                                // 1 invisible bands too, 2 running total
  std::string source;                           // the call as written
};

class ExpressionContext {
 public:
  virtual ~ExpressionContext() = default;
  // `DS."Field"`, `<DS."Field">`: by dataset user name, ignoring case.
  // Returns false when there is no such dataset or field.
  virtual bool Field(const std::string& dataset, const std::string& field, Value& out) = 0;
  // Report variables, system variables (Date, Time, Now, Page, Page#,
  // TotalPages, TotalPages#, Line, Line#) and names set by the script.
  virtual bool Variable(const std::string& name, Value& out) = 0;
  // `Memo1.Text` and other object properties.
  virtual bool ObjectProperty(const std::string& object, const std::string& property,
                              Value& out) = 0;
  // The value of an aggregate in the scope where it is being printed.
  virtual Value Aggregate(const AggregateRef& ref) = 0;
};

// A compiled expression. Compile throws ExpressionError.
class Expression {
 public:
  virtual ~Expression() = default;
  static std::shared_ptr<const Expression> Compile(std::string_view source);
  virtual Value Evaluate(ExpressionContext& context) const = 0;
  virtual const std::string& source() const = 0;
  // Every aggregate call inside, nested ones included.
  virtual std::vector<const AggregateRef*> Aggregates() const = 0;
};

// How a value becomes text in a memo (DisplayFormat.* and the inline "#n"
// suffixes). Kind "" means no format: the value's own text form.
struct DisplayFormat {
  enum class Kind { kText, kNumeric, kDateTime, kBoolean };
  Kind kind = Kind::kText;
  std::string format;              // FormatStr
  std::string decimal_separator;   // empty: the regional one
  std::string thousand_separator;  // empty: the regional one
};

// A memo text with its bracketed expressions, compiled once.
class TextTemplate {
 public:
  virtual ~TextTemplate() = default;
  // `open`/`close` are ExpressionDelimiters ("[", "]" by default).
  static std::shared_ptr<const TextTemplate> Compile(std::string_view text,
                                                     std::string_view open = "[",
                                                     std::string_view close = "]");
  // Evaluates every bracket and formats its value with `format` (or its
  // inline suffix). `hide_zeros` prints zero values as empty text.
  virtual std::string Expand(ExpressionContext& context, const DisplayFormat& format,
                             bool hide_zeros = false) const = 0;
  virtual bool HasExpressions() const = 0;
  virtual std::vector<const AggregateRef*> Aggregates() const = 0;
};

// The text form of a value with no format (numbers with the regional
// decimal separator, dates in the short date format, null as "").
std::string ValueToText(const Value& value);

}  // namespace report
