// Compiles and expands arbitrary memo texts. Template faults must come out
// as ExpressionError; anything else (a crash, another exception, a hang) is
// a fault of the expression module.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "report/expr/expression.h"

namespace {

// Answers every name with a value chosen by the name, so that evaluation
// runs through every operator and function with every kind of value.
class AnyContext : public report::ExpressionContext {
 public:
  // Keeps only a reference to the formats, so they must outlive the context; the two statics in
  // the entry point do.
  explicit AnyContext(const platform::RegionalFormats& regional) : regional_(regional) {}

  bool Field(const std::string& dataset, const std::string& field, report::Value& out) override {
    return Pick(dataset + field, out);
  }
  bool Variable(const std::string& name, report::Value& out) override { return Pick(name, out); }
  bool ObjectProperty(const std::string& object, const std::string& property,
                      report::Value& out) override {
    return Pick(object + property, out);
  }
  // An aggregate with an argument is evaluated once against this same context rather than over
  // rows; one without an argument answers 3.
  report::Value Aggregate(const report::AggregateRef& ref) override {
    if (ref.argument) return ref.argument->Evaluate(*this);
    return int64_t{3};
  }
  const platform::RegionalFormats& Regional() const override { return regional_; }

 private:
  // The name's hash modulo 8 picks the kind, so within a run the same name always gets the same
  // kind of value. Case 0 reports the name as unknown. Integers span -1000 to 1000. Doubles run
  // from -5000 to about 9285.7. Case 7 gives a boolean taken from bit 4 of the hash.
  bool Pick(const std::string& name, report::Value& out) {
    size_t hash = std::hash<std::string>()(name);
    switch (hash % 8) {
      case 0: return false;
      case 1: out = report::Value(); break;
      case 2: out = static_cast<int64_t>(hash % 2001) - 1000; break;
      case 3: out = static_cast<double>(hash % 100001) / 7.0 - 5000; break;
      case 4: out = std::string("12,5"); break;
      case 5: out = std::string(name); break;
      case 6: out = report::DateTime{46369.25}; break;
      default: out = (hash & 16) != 0; break;
    }
    return true;
  }

  const platform::RegionalFormats& regional_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte is a mode, not text, so an empty input has nothing to compile. Each bit of the
  // mode chooses one setting. For example, mode 37 sets bit 0, so the delimiters are "<%" and
  // "%>". Bit 1 is clear, so the formats are Spanish. (37 >> 2) & 3 is 1, so the kind is 1. Bit 4
  // is clear, so the format is "#,##0.00". Bit 5 is set, so Expand gets true.
  if (size < 1) return 0;
  static const platform::RegionalFormats spanish = platform::RegionalFormatsFor("es_ES");
  static const platform::RegionalFormats english = platform::RegionalFormatsFor("en_US");
  uint8_t mode = data[0];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string_view open = (mode & 1) ? "<%" : "[";
  std::string_view close = (mode & 1) ? "%>" : "]";
  AnyContext context((mode & 2) ? english : spanish);
  report::DisplayFormat format;
  format.kind = static_cast<report::DisplayFormat::Kind>((mode >> 2) & 3);
  format.format = (mode & 16) ? "%2.2n" : "#,##0.00";
  // Each try block stands alone, so a failed template compile still lets the expression compile
  // run. Only ExpressionError is caught; any other exception escapes to the fuzzer as a finding.
  try {
    auto compiled = report::TextTemplate::Compile(text, open, close);
    compiled->Aggregates();
    compiled->Expand(context, format, (mode & 32) != 0);
  } catch (const report::ExpressionError&) {
  }
  // The same text is compiled as one bare expression, without delimiters, and evaluated as a
  // condition.
  try {
    auto expression = report::Expression::Compile(text);
    expression->Aggregates();
    report::EvaluateCondition(*expression, context);
  } catch (const report::ExpressionError&) {
  }
  return 0;
}
