#pragma once

// The report's variables. Each value is an expression ("'Factura'",
// "<Cab."NUMERO"> + 1", "Date"), compiled on first use and evaluated in the
// context that asks for it, so a variable sees the current rows.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "report/expr/expression.h"

namespace report {

class ReportVariables {
 public:
  // Replaces the variable's expression. An empty text is a null value.
  void Set(const std::string& name, const std::string& expression);
  bool Has(const std::string& name) const;  // ignoring case
  void Clear();

  // Evaluates the variable `name` in `context`; false when there is none.
  // Throws ExpressionError naming the variable when its value does not
  // parse or fails, and when a variable's value refers back to itself.
  bool Evaluate(const std::string& name, ExpressionContext& context, Value& out) const;

 private:
  struct Entry {
    std::string name;
    std::string text;
    mutable std::shared_ptr<const Expression> compiled;
    mutable bool evaluating = false;
  };
  const Entry* Find(const std::string& name) const;

  std::map<std::string, Entry> entries_;  // by platform::FoldCase(name)
};

}  // namespace report
