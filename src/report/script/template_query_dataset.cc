/*
 * Turns a query component of the template into a dataset whose rows come from a QuerySource, and
 * exposes the filter reader as FilterAccepts. StartPass restores the template's query and binds
 * the context and dataset list. Open gathers parameter values and runs the statement, and First
 * runs it again when those values changed; First and Next step past rows the filter refuses. The
 * statement, filter and parameters the script changes live in query_ and set_values_ until the
 * next StartPass. ran_with_ records the values of the last run, so a master that moved can be
 * detected.
 */
#include "report/script/template_query_dataset.h"

#include <algorithm>
#include <cctype>

#include "platform/sql_text.h"
#include "platform/text_case.h"
#include "report/expr/expr_value.h"
#include "report/script/script.h"

namespace report {
namespace {

// A parameter's value as its declared type takes it; null stays null and
// an unknown type keeps the value as it is.
Value AsType(const Value& value, const std::string& type, const platform::RegionalFormats& regional) {
  if (IsNull(value)) return value;
  try {
    if (type == "ftInteger" || type == "ftSmallint" || type == "ftLargeint" || type == "ftWord" ||
        type == "ftAutoInc") {
      return ToInteger(value, regional);
    }
    if (type == "ftFloat" || type == "ftCurrency" || type == "ftBCD" || type == "ftFMTBcd") {
      return ToDouble(value, regional);
    }
    if (type == "ftString" || type == "ftWideString" || type == "ftFixedChar" || type == "ftMemo") {
      return ValueToText(value, regional);
    }
    // Dates: a DateTime is kept and a text is read with the regional date format. Anything else,
    // including a text that is not a date, is taken as a number of days.
    if (type == "ftDate" || type == "ftDateTime" || type == "ftTime") {
      if (std::holds_alternative<DateTime>(value)) return value;
      if (std::holds_alternative<std::string>(value)) {
        if (auto date = TextToDateTime(std::get<std::string>(value), regional)) return *date;
      }
      return DateTime{ToDouble(value, regional)};
    }
  } catch (const ExpressionError& e) {
    // Conversion failures from the expression library are thrown again as ScriptError with the
    // same message.
    throw ScriptError(e.what());
  }
  return value;
}

// The filter language, read and evaluated in one go over the current row.
class FilterReader {
 public:
  // Keeps references to the text, the row and the formats, so a reader must not outlive them; at_
  // is the reading position in text_.
  FilterReader(const std::string& text, const DataSet& row, const platform::RegionalFormats& regional)
      : text_(text), row_(row), regional_(regional) {}

  // Reads the whole filter, and anything left after it other than blanks is refused, so "A = 1 B"
  // throws.
  bool Accepts() {
    const bool result = Or();
    Blanks();
    if (at_ < text_.size()) Bad();
    return result;
  }

 private:
  // OR, AND and NOT rank from loosest to tightest, so "A = 1 OR B = 2 AND C = 3" reads as A = 1 OR
  // (B = 2 AND C = 3).
  bool Or() {
    // The right-hand operand is read before it is combined, so it is always parsed even when the
    // result is already known; written the other way round, the rest of the text would be left
    // unread and then refused.
    bool result = And();
    while (Word("OR")) result = And() || result;
    return result;
  }
  bool And() {
    bool result = Not();
    while (Word("AND")) result = Not() && result;
    return result;
  }
  bool Not() {
    // NOT applies to what follows it, recursively, so "NOT NOT A = 1" is the same as "A = 1".
    if (Word("NOT")) return !Not();
    Blanks();
    // A parenthesis opens a full OR expression, which must be closed by ')' or the filter is
    // refused.
    if (at_ < text_.size() && text_[at_] == '(') {
      ++at_;
      const bool result = Or();
      Blanks();
      if (at_ >= text_.size() || text_[at_] != ')') Bad();
      ++at_;
      return result;
    }
    return Comparison();
  }
  bool Comparison() {
    const Value left = Operand();
    // negated flips the test, so a null field passes "IS NULL" and fails "IS NOT NULL".
    if (Word("IS")) {
      const bool negated = Word("NOT");
      if (!Word("NULL")) Bad();
      return IsNull(left) != negated;
    }
    Blanks();
    // The operator is read as the longest run of '=', '<' and '>', then checked against the six it
    // accepts, so "=<" or ">>" is refused rather than split.
    std::string op;
    while (at_ < text_.size() && (text_[at_] == '=' || text_[at_] == '<' || text_[at_] == '>')) op += text_[at_++];
    if (op != "=" && op != "<>" && op != "<" && op != ">" && op != "<=" && op != ">=") Bad();
    const Value right = Operand();
    // A comparison with a null side is false whatever the operator, "<>" included.
    if (IsNull(left) || IsNull(right)) return false;
    int order = 0;
    // Gives a number for numbers, booleans, dates (their days) and texts that read as numbers
    // under the regional formats; otherwise empty.
    const auto number = [&](const Value& v) -> std::optional<double> {
      if (std::holds_alternative<int64_t>(v) || std::holds_alternative<double>(v) || std::holds_alternative<bool>(v)) {
        return ToDouble(v, regional_);
      }
      if (std::holds_alternative<DateTime>(v)) return std::get<DateTime>(v).days;
      return TextToNumber(std::get<std::string>(v), regional_);
    };
    const std::optional<double> a = number(left), b = number(right);
    const bool texts = std::holds_alternative<std::string>(left) && std::holds_alternative<std::string>(right);
    // Two numbers compare as numbers, as do a number and a text that reads as one: field 5 against
    // '5' gives order 0. Two texts compare as texts even when both look numeric, so '10' < '9'
    // holds; any other mix compares the text forms.
    if (a && b && !texts) {
      order = *a < *b ? -1 : (*a > *b ? 1 : 0);
    } else {
      const std::string x = ValueToText(left, regional_), y = ValueToText(right, regional_);
      order = x < y ? -1 : (x > y ? 1 : 0);
    }
    if (op == "=") return order == 0;
    if (op == "<>") return order != 0;
    if (op == "<") return order < 0;
    if (op == ">") return order > 0;
    if (op == "<=") return order <= 0;
    return order >= 0;
  }
  Value Operand() {
    Blanks();
    if (at_ >= text_.size()) Bad();
    const char c = text_[at_];
    // A quoted text ends at the first single quote that is not doubled: 'O''Brien' reads as
    // O'Brien. Reaching the end without a closing quote refuses the filter.
    if (c == '\'') {
      std::string literal;
      for (++at_;; ++at_) {
        if (at_ >= text_.size()) Bad();
        if (text_[at_] == '\'') {
          if (at_ + 1 < text_.size() && text_[at_ + 1] == '\'') {
            literal += '\'';
            ++at_;
            continue;
          }
          ++at_;
          return literal;
        }
        literal += text_[at_];
      }
    }
    const size_t start = at_;
    // A number starts with a digit, '-' or '.', and goes on over digits and dots only. It is read
    // with the "C" formats, so the decimal separator is '.' whatever the regional formats: "-3.5"
    // is -3.5.
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.') {
      ++at_;
      while (at_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[at_])) || text_[at_] == '.')) ++at_;
      const std::optional<double> n = TextToNumber(text_.substr(start, at_ - start), platform::RegionalFormatsFor("C"));
      if (!n) Bad();
      return *n;
    }
    // A name in brackets may hold any character up to ']', such as [Order Date]; without brackets
    // it takes SQL name characters only.
    const bool bracketed = c == '[';
    if (bracketed) ++at_;
    const size_t name_start = at_;
    while (at_ < text_.size() && (platform::IsSqlNameChar(text_[at_]) || (bracketed && text_[at_] != ']'))) ++at_;
    if (at_ == name_start) Bad();
    const std::string name = text_.substr(name_start, at_ - name_start);
    if (bracketed) ++at_;
    // Only an unbracketed NULL is the null value; [NULL] names a field.
    if (!bracketed && platform::SameTextAsciiIgnoringCase(name, "NULL")) return Value();
    // Field names are checked against the row, so a misspelled field throws an error naming it
    // instead of comparing as null.
    if (!row_.HasField(name)) throw ScriptError("el filtro \"" + text_ + "\" nombra el campo desconocido \"" + name + "\"");
    return row_.FieldValue(name);
  }
  // Matches a keyword without regard to case and only as a whole word: the next character must not
  // be a name character, so "ORDER" is not taken as OR. Leading blanks are skipped even when the
  // word does not match.
  bool Word(std::string_view word) {
    Blanks();
    if (text_.size() - at_ < word.size()) return false;
    if (!platform::SameTextAsciiIgnoringCase(std::string_view(text_).substr(at_, word.size()), word)) return false;
    if (at_ + word.size() < text_.size() && platform::IsSqlNameChar(text_[at_ + word.size()])) return false;
    at_ += word.size();
    return true;
  }
  void Blanks() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  [[noreturn]] void Bad() const { throw ScriptError("filtro no válido \"" + text_ + "\""); }

  const std::string& text_;
  const DataSet& row_;
  const platform::RegionalFormats& regional_;
  size_t at_ = 0;
};

// The :name parameters a statement uses, upper case, each once.
std::vector<std::string> StatementParameters(const std::string& sql) {
  std::vector<std::string> names;
  // Only the parts the splitter reports as code are scanned; the others are skipped whole.
  platform::SplitSqlParts(sql, [&](platform::SqlPart kind, std::string_view text) {
    if (kind != platform::SqlPart::kCode) return;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
      // A colon counts only when a name starts right after it and no colon comes just before it,
      // so "x::int" yields no parameter while "a = :id" yields ID.
      if (text[i] != ':' || !platform::IsSqlNameStart(text[i + 1]) || (i > 0 && text[i - 1] == ':')) continue;
      size_t end = i + 1;
      while (end < text.size() && platform::IsSqlNameChar(text[end])) ++end;
      const std::string name = platform::AsciiUpper(std::string(text.substr(i + 1, end - i - 1)));
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      // Resumes after the name, so its characters are not scanned again.
      i = end - 1;
    }
  });
  return names;
}

}  // namespace

bool FilterAccepts(const std::string& filter, const DataSet& row, const platform::RegionalFormats& regional) {
  return FilterReader(filter, row, regional).Accepts();
}

TemplateQueryDataSet::TemplateQueryDataSet(TemplateQuery query, QuerySource& source)
    : original_(query), query_(std::move(query)), source_(source) {}

// Restores the template's query, so SQL, filter or filtering the script changed in a previous pass
// does not carry over. It also drops the values the script set and leaves the dataset closed until
// Open.
void TemplateQueryDataSet::StartPass(const DataSetList& datasets, ExpressionContext& context) {
  query_ = original_;
  set_values_.clear();
  rows_.reset();
  ran_with_.clear();
  datasets_ = &datasets;
  context_ = &context;
}

// Each parameter the statement uses, in order of first use, takes the first of these: the value
// the script set, the declared expression evaluated in the context, the master's current field of
// the same name, or null. A declared parameter is then converted to its declared type, a value the
// script set included.
std::vector<std::pair<std::string, Value>> TemplateQueryDataSet::ParameterValues() {
  std::vector<std::pair<std::string, Value>> values;
  const DataSet* master = nullptr;
  // Before StartPass, or when no dataset in the list has the master's name, no master is used.
  if (!query_.master.empty() && datasets_) master = datasets_->Find(query_.master);
  for (const std::string& name : StatementParameters(query_.sql)) {
    Value value;
    const QueryParameter* declared = nullptr;
    // Declared names compare in upper case, as the statement's names are; the last declaration
    // with the name wins.
    for (const QueryParameter& p : query_.parameters)
      if (platform::AsciiUpper(p.name) == name) declared = &p;
    bool set = false;
    for (const auto& [set_name, set_value] : set_values_) {
      if (set_name == name) {
        value = set_value;
        set = true;
      }
    }
    // An expression is evaluated only when the script did not set the parameter and a context is
    // bound. The master is used only when neither the script nor an expression gives the value.
    if (!set && declared && !declared->expression.empty() && context_) {
      try {
        value = Expression::Compile(declared->expression)->Evaluate(*context_);
      } catch (const ExpressionError& e) {
        // An unknown variable keeps its own error (pelprint-render gives it
        // a stand-in); the rest name the query.
        if (!e.unknown_variable().empty()) throw;
        throw ScriptError("parámetro \"" + declared->name + "\" de la consulta \"" + query_.name + "\": " + e.what());
      }
    } else if (!set && master && master->HasField(name)) {
      value = master->FieldValue(name);
    }
    if (declared && context_) value = AsType(value, declared->data_type, context_->Regional());
    values.emplace_back(name, std::move(value));
  }
  return values;
}

// Closes first, so a blank, refused or failing statement leaves the dataset closed. A successful
// run records its values in ran_with_ for First to compare, and stops on the first row the filter
// lets through.
void TemplateQueryDataSet::Run(std::vector<std::pair<std::string, Value>> values) {
  rows_.reset();
  ran_with_.clear();
  // A query the script fills in before opening it has nothing to run yet.
  if (query_.sql.find_first_not_of(" \t\r\n") == std::string::npos) return;
  if (!platform::IsReadOnlySelect(query_.sql)) {
    throw ScriptError("la consulta \"" + query_.name +
                      "\" no es una SELECT: una plantilla no puede modificar la base de datos");
  }
  rows_ = source_.Select(query_.name, query_.sql, values);
  ran_with_ = std::move(values);
  position_ = 0;
  SkipFilteredOut();
}

void TemplateQueryDataSet::Open() { Run(ParameterValues()); }

void TemplateQueryDataSet::Close() {
  rows_.reset();
  ran_with_.clear();
}

// The parameter values can change between calls only with a master or a parameter expression;
// otherwise rewinding the current rows is enough.
void TemplateQueryDataSet::First() {
  const bool depends = !query_.master.empty() ||
                       std::any_of(query_.parameters.begin(), query_.parameters.end(),
                                   [](const QueryParameter& p) { return !p.expression.empty(); });
  // First never opens a closed dataset.
  if (!rows_) return;
  if (depends) {
    std::vector<std::pair<std::string, Value>> values = ParameterValues();
    // When the values differ from those of the last run, for example when the master moved to a
    // row with another key, the statement runs again and Run does the positioning.
    if (values != ran_with_) {
      Run(std::move(values));
      return;
    }
  }
  rows_->First();
  position_ = 0;
  SkipFilteredOut();
}

// Moves one row, then past any the filter refuses; position_ counts the accepted rows passed, not
// the skipped ones.
void TemplateQueryDataSet::Next() {
  if (!rows_) return;
  rows_->Next();
  ++position_;
  SkipFilteredOut();
}

bool TemplateQueryDataSet::Eof() const { return !rows_ || rows_->Eof(); }

std::vector<std::string> TemplateQueryDataSet::FieldNames() const {
  return rows_ ? rows_->FieldNames() : std::vector<std::string>{};
}

bool TemplateQueryDataSet::HasField(const std::string& name) const { return rows_ && rows_->HasField(name); }

Value TemplateQueryDataSet::FieldValue(const std::string& name) const {
  return rows_ ? rows_->FieldValue(name) : Value();
}

// Counts by walking the rows with Next, then rewinds with the underlying rows' First, so the
// statement is not run again. It then steps forward until position_ is back where it was: from the
// fourth accepted row, at is 3 and three Next calls restore it.
std::optional<int64_t> TemplateQueryDataSet::RecordCount() {
  if (!rows_) return 0;
  const int64_t at = position_;
  int64_t count = 0;
  rows_->First();
  SkipFilteredOut();
  for (; !rows_->Eof(); Next()) ++count;
  rows_->First();
  position_ = 0;
  SkipFilteredOut();
  while (position_ < at && !rows_->Eof()) Next();
  return count;
}

// True for a parameter the query declares, without regard to case, or one its current statement
// uses, so a parameter that new SQL text brings in is found.
bool TemplateQueryDataSet::HasParameter(const std::string& name) const {
  const std::string key = platform::AsciiUpper(name);
  for (const QueryParameter& p : query_.parameters)
    if (platform::AsciiUpper(p.name) == key) return true;
  const std::vector<std::string> used = StatementParameters(query_.sql);
  return std::find(used.begin(), used.end(), key) != used.end();
}

// Looks first at the value the script set, then at the value the last run used; a parameter in
// neither gives null.
Value TemplateQueryDataSet::Parameter(const std::string& name) const {
  const std::string key = platform::AsciiUpper(name);
  for (const auto& [set_name, value] : set_values_)
    if (set_name == key) return value;
  for (const auto& [ran_name, value] : ran_with_)
    if (ran_name == key) return value;
  return Value();
}

// Keeps one entry per upper-case name and replaces an earlier value; the new value is used when
// the statement next runs.
void TemplateQueryDataSet::SetParameter(const std::string& name, Value value) {
  const std::string key = platform::AsciiUpper(name);
  for (auto& [set_name, set_value] : set_values_) {
    if (set_name == key) {
      set_value = std::move(value);
      return;
    }
  }
  set_values_.emplace_back(key, std::move(value));
}

// Repositions only when filtering is on; First may also run the statement again.
void TemplateQueryDataSet::SetFilter(std::string filter) {
  query_.filter = std::move(filter);
  if (rows_ && query_.filtered) First();
}

// Turning filtering on or off moves an open dataset to its first accepted row.
void TemplateQueryDataSet::SetFiltered(bool filtered) {
  query_.filtered = filtered;
  if (rows_) First();
}

// The filter text is read anew for each row, with the "C" formats when no context is bound.
bool TemplateQueryDataSet::Passes() const {
  if (!query_.filtered || query_.filter.empty()) return true;
  static const platform::RegionalFormats kPlain = platform::RegionalFormatsFor("C");
  return FilterAccepts(query_.filter, *rows_, context_ ? context_->Regional() : kPlain);
}

// Leaves the cursor on a row that passes, or at the end.
void TemplateQueryDataSet::SkipFilteredOut() {
  while (rows_ && !rows_->Eof() && !Passes()) rows_->Next();
}

}  // namespace report
