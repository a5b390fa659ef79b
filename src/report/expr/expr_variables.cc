/*
 * Stores report variables by case-folded name and evaluates them on demand. Set stores the text
 * and drops any compiled form; Evaluate compiles lazily, caches the tree on the entry and marks
 * the entry while it runs, so a variable that reaches itself throws instead of recursing. Faults
 * raised inside are rewrapped with the variable's name.
 */
#include "report/expr/expr_variables.h"


#include "platform/text_case.h"

namespace report {
namespace {

// Every lookup goes through this fold, so "Titulo" and "TITULO" reach the same entry; Set keeps
// the last spelling given, for messages.
std::string Key(const std::string& name) { return platform::FoldCase(name); }

// Clears the recursion mark however the evaluation ends.
class EvaluatingMark {
 public:
  // Setting in the constructor and resetting in the destructor clears the flag even when compiling
  // or evaluating throws.
  explicit EvaluatingMark(bool& flag) : flag_(flag) { flag_ = true; }
  ~EvaluatingMark() { flag_ = false; }
  EvaluatingMark(const EvaluatingMark&) = delete;
  EvaluatingMark& operator=(const EvaluatingMark&) = delete;

 private:
  bool& flag_;
};

}  // namespace

void ReportVariables::Set(const std::string& name, const std::string& expression) {
  // operator[] creates the entry on the first Set and reuses it afterwards, so setting a name
  // again replaces its text.
  Entry& entry = entries_[Key(name)];
  entry.name = name;
  entry.text = expression;
  // Without this the next Evaluate would keep running the old tree instead of compiling the new
  // text.
  entry.compiled.reset();
}

bool ReportVariables::Has(const std::string& name) const { return Find(name) != nullptr; }

void ReportVariables::Clear() { entries_.clear(); }

const ReportVariables::Entry* ReportVariables::Find(const std::string& name) const {
  auto it = entries_.find(Key(name));
  return it == entries_.end() ? nullptr : &it->second;
}

bool ReportVariables::Evaluate(const std::string& name, ExpressionContext& context, Value& out) const {
  const Entry* entry = Find(name);
  if (!entry) return false;
  // Checked before the recursion mark, so a blank variable never compiles, never throws and yields
  // null.
  if (entry->text.find_first_not_of(" \t\r\n") == std::string::npos) {
    out = Value();
    return true;
  }
  // Still set only when this entry's own evaluation is further up the stack, as with A using B
  // using A.
  if (entry->evaluating)
    throw ExpressionError("La variable \"" + entry->name + "\" se refiere a sí misma");
  EvaluatingMark mark(entry->evaluating);
  try {
    // Compiling inside the try lets parse faults be tagged with the variable too; the cache and
    // the flag are mutable because Evaluate is const.
    if (!entry->compiled) entry->compiled = Expression::Compile(entry->text);
    out = entry->compiled->Evaluate(context);
  } catch (const ExpressionError& e) {
    // InVariable leaves a message that already names a variable unchanged, so only the innermost
    // variable appears.
    throw e.InVariable(entry->name);
  }
  return true;
}

}  // namespace report
