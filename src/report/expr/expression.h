#pragma once

// The seam between the layout and the expression language. The layout
// implements ExpressionContext (fields of the current rows, variables,
// system variables, object properties, aggregate values); the expression
// module compiles and evaluates expressions and expands memo texts.

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/regional.h"
#include "report/base/display_format.h"
#include "report/base/value.h"

namespace report {

// A template fault: an expression that does not parse, an unknown function,
// field, variable or object, a bad format string, a text that an operator or
// a conversion function cannot turn into a number or date. The message, in
// Spanish, names the expression at fault (and the report variable whose
// value it is); the layout adds the object's name ("Memo12: ...").
//
// Data faults are not errors: a null field, a row past the end (the dataset
// gives null), a division by zero and null arguments give null, which prints
// as empty text. Rule of thumb: what the template's author wrote wrong
// stops the run; what the data happens to hold prints as blank.
class ExpressionError : public std::runtime_error {
 public:
  explicit ExpressionError(const std::string& message, std::string unknown_variable = {})
      : std::runtime_error(message), unknown_variable_(std::move(unknown_variable)) {}
  // A fault that parsing `source` found at `position` (counted from 1):
  // "<what> en la posición 4 de la expresión \"1 +\"".
  static ExpressionError AtPosition(const std::string& what, size_t position,
                                    std::string_view source);
  // The same fault with `prefix` before the message and `suffix` after it:
  // how the error takes the object's name on its way up without losing
  // what it is.
  ExpressionError Wrapped(const std::string& prefix, const std::string& suffix = {}) const {
    return ExpressionError(prefix + what() + suffix, unknown_variable_, place_);
  }
  // The fault as seen from the expression `source` it happened in: adds
  // ' en la expresión "source"' unless the message names an expression
  // already (an inner one, such as a variable's value, is nearer the fault).
  ExpressionError InExpression(std::string_view source) const;
  // The fault as seen from the report variable `name` whose value it
  // happened in: adds ' de la variable "name"' unless the message names a
  // variable already (the innermost variable is the one to fix).
  ExpressionError InVariable(const std::string& name) const;
  // The name of the variable that no one defined, when that is the fault.
  const std::string& unknown_variable() const { return unknown_variable_; }

 private:
  // How far the message locates the fault so far.
  enum class Place { kNothing, kExpression, kVariable };
  ExpressionError(const std::string& message, std::string unknown_variable, Place place)
      : std::runtime_error(message),
        unknown_variable_(std::move(unknown_variable)),
        place_(place) {}

  std::string unknown_variable_;
  Place place_ = Place::kNothing;
};

class Expression;

// SUM(expr, band, flags), COUNT(band, flags), AVG, MIN, MAX as found in an
// expression. Its address identifies it: it lives as long as the compiled
// Expression or TextTemplate that holds it. The band is a bare name (or a
// 'quoted' one for SUM, COUNT and AVG); MIN(a, b) and MAX(a, b) whose second
// argument is not a bare name are the two-value functions, not aggregates.
struct AggregateRef {
  std::string function;                         // "SUM", "COUNT", "AVG", "MIN", "MAX"
  std::shared_ptr<const Expression> argument;   // null for COUNT
  std::string band;                             // data band name, may be empty
  int flags = 0;                                // 1 invisible bands too, 2 running total
  std::string source;                           // the call as written
};

// What an expression can see while it is evaluated.
//
// Report variables hold expressions: the context evaluates them itself and
// returns the value. `ReportVariables` (report/expr_variables.h) does that
// work: compiles each value once, evaluates it in the asking context, and
// refuses a variable that refers to itself.
//
// A bare name (`Total`, `<Total>`) is asked of Variable first, then taken as
// a library function without arguments, then asked of CallFunction. Names
// that are neither variables of the context nor library functions
// ("Date", "Time", "Now" fall back to the system clock when the context does
// not answer them) are template faults.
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
  // Functions beyond the library (those the template's script defines).
  // Returns false when there is no such function: then the call is an
  // unknown function (ExpressionError).
  virtual bool CallFunction(const std::string& name, const std::vector<Value>& arguments,
                            Value& out) {
    (void)name, (void)arguments, (void)out;
    return false;
  }
  // Separators, date formats and names used by conversions and formats.
  virtual const platform::RegionalFormats& Regional() const = 0;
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

// A condition's truth (Highlight, Filter, group and script conditions):
// null and empty text are false, numbers (and texts holding one) are true
// when not zero, texts "True"/"False" in any case; any other text is an
// ExpressionError.
bool IsTrue(const Value& value, const platform::RegionalFormats& regional);
bool EvaluateCondition(const Expression& expression, ExpressionContext& context);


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
std::string ValueToText(const Value& value, const platform::RegionalFormats& regional);

// Formats one value as a memo's DisplayFormat says. Null gives "". A value
// the format cannot take (a text under a numeric format) prints as its own
// text; a bad format string is an ExpressionError.
std::string FormatValue(const Value& value, const DisplayFormat& format,
                        const platform::RegionalFormats& regional);

}  // namespace report
