// Compiles arbitrary scripts against a small template and runs them: the
// main block, every event of every object, script functions called as a
// memo would. Faults of the script must come out as ScriptError (or
// ExpressionError from the shared library); anything else (a crash,
// another exception, a hang) is a fault of the script module.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "report/script/script.h"
#include "report/script/template_query_dataset.h"
#include "report/template/template_reader.h"

namespace {

// The template read once into the base model. Its report, page, bands and memo name event handlers
// such as Start, Stop and Page1OnBeforePrint, so a script that defines procedures by those names
// has them run when the events fire. Query Q carries a filter on N and a :DESDE parameter, and the
// dialog page gives the script edit, check box, date, combo box and button controls to read.
const char kTemplate[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<TfrxReport OnStartReport=\"Start\" OnStopReport=\"Stop\">"
    "<TfrxDataPage Name=\"Data\"><TfrxDataQuery Name=\"Q\" Filtered=\"True\" Filter=\"N &#62; 0\" "
    "SQL.Text=\"select N, NOMBRE from T where N &#62;= :DESDE\"/></TfrxDataPage><TfrxReportPage Name=\"Page1\" "
    "OnBeforePrint=\"Page1OnBeforePrint\" OnManualBuild=\"Build\">"
    "<TfrxPageHeader Name=\"PageHeader1\" Height=\"20\" OnBeforePrint=\"PageHeader1OnBeforePrint\">"
    "<TfrxMemoView Name=\"Memo0\" Width=\"100\" Height=\"20\" Text=\"[Page#]\"/></TfrxPageHeader>"
    "<TfrxMasterData Name=\"MasterData1\" Top=\"40\" Height=\"20\" DataSetName=\"DS\" "
    "OnBeforePrint=\"MasterData1OnBeforePrint\" OnAfterPrint=\"MasterData1OnAfterPrint\" "
    "OnMasterDetail=\"MasterData1OnMasterDetail\" Child=\"Child1\">"
    "<TfrxMemoView Name=\"Memo1\" Width=\"100\" Height=\"20\" Text=\"[DS.&#34;N&#34;]\" "
    "OnBeforePrint=\"Memo1OnBeforePrint\" OnAfterData=\"Memo1OnAfterData\" OnAfterPrint=\"Memo1OnAfterPrint\"/>"
    "<TfrxPictureView Name=\"Picture1\" Left=\"100\" Width=\"20\" Height=\"20\"/></TfrxMasterData>"
    "<TfrxChild Name=\"Child1\" Top=\"80\" Height=\"10\"/>"
    "<TfrxFooter Name=\"Footer1\" Top=\"100\" Height=\"20\" OnBeforePrint=\"Footer1OnBeforePrint\"/>"
    "</TfrxReportPage>"
    "<TfrxDialogPage Name=\"DialogPage1\" Caption=\"Filtro\"><TfrxEditControl Name=\"Edit1\" Text=\"Norte\"/>"
    "<TfrxCheckBoxControl Name=\"CheckBox1\" Checked=\"True\"/><TfrxDateEditControl Name=\"DateEdit1\" Date=\"45000,5\"/>"
    "<TfrxComboBoxControl Name=\"ComboBox1\" ItemIndex=\"1\" Items.Text=\"uno&#13;&#10;dos\"/>"
    "<TfrxButtonControl Name=\"Button1\" ModalResult=\"1\"/></TfrxDialogPage></TfrxReport>";

// The rows of the template's query: N and NOMBRE, as many rows as the
// parameter DESDE says (at most 5).
class Rows : public report::DataSet {
 public:
  // A negative count is never passed here: Source::Select hands over its absolute value, so Eof
  // holds at once for 0 and after at most 5 Next calls.
  explicit Rows(int count) : count_(count) {}
  void Open() override { at_ = 0; }
  void Close() override {}
  void First() override { at_ = 0; }
  void Next() override { ++at_; }
  bool Eof() const override { return at_ >= count_; }
  std::vector<std::string> FieldNames() const override { return {"N", "NOMBRE"}; }
  bool HasField(const std::string& name) const override { return name == "N" || name == "NOMBRE"; }
  // Past the end the last row is answered rather than nothing: with count 3 and at_ 5 the row is
  // 2, giving N = 2 and NOMBRE "Lu'na" (even rows), while odd rows give "Sol".
  report::Value FieldValue(const std::string& name) const override {
    // With no rows there is no row to clamp to, and count_ - 1 would be -1, so every field is
    // empty.
    if (count_ == 0) return report::Value();
    const int row = at_ < count_ ? at_ : count_ - 1;
    if (name == "N") return int64_t{row};
    if (name == "NOMBRE") return std::string(row % 2 ? "Sol" : "Lu'na");
    return report::Value();
  }

 private:
  // at_ starts at 0 and is reset by Open and First; only Next moves it.
  int count_, at_ = 0;
};

class Source : public report::QuerySource {
 public:
  std::unique_ptr<report::DataSet> Select(const std::string&, const std::string&,
                                          const std::vector<std::pair<std::string, report::Value>>& parameters) override {
    // Without an integer parameter the query has 3 rows.
    int count = 3;
    for (const auto& [name, value] : parameters) {
      // Each integer parameter overrides the count, so the last one wins. C++ % keeps the sign, so
      // -7 % 6 is -1, which is flipped below to 1; the count always lands in 0..5.
      if (const auto* n = std::get_if<int64_t>(&value)) count = static_cast<int>(*n % 6);
    }
    return std::make_unique<Rows>(count < 0 ? -count : count);
  }
};

// Answers fields and variables with values chosen by the name, counts what
// the script asks of the layout.
class Host : public report::ScriptHost {
 public:
  Host(const platform::RegionalFormats& regional, report::DataSet* query) : regional_(regional), query_(query) {}

  // The dataset and field names are joined before hashing, so DS plus N and D plus SN get the same
  // answer.
  bool Field(const std::string& dataset, const std::string& field, report::Value& out) override {
    return Pick(dataset + field, out);
  }
  bool Variable(const std::string& name, report::Value& out) override { return Pick(name, out); }
  bool ObjectProperty(const std::string&, const std::string&, report::Value&) override { return false; }
  report::Value Aggregate(const report::AggregateRef&) override { return int64_t{3}; }
  const platform::RegionalFormats& Regional() const override { return regional_; }

  // Only Q, in upper or lower case, resolves to the template's query; every other dataset name is
  // unknown to the script.
  report::DataSet* FindDataSet(const std::string& name) override { return name == "Q" || name == "q" ? query_ : nullptr; }
  void SetVariable(const std::string&, const std::string&) override {}
  // Band and page requests from the script are only counted. PageNo starts at 1 and rises with
  // each NewPage.
  void ShowBand(const report::Band&) override { ++bands_; }
  void NewPage() override { ++pages_; }
  void NewColumn() override {}
  double CurY() override { return y_; }
  void SetCurY(double y) override { y_ = y; }
  // Measured against a 400-high page: once the script moves CurY past 400 the free space goes
  // negative.
  double FreeSpace() override { return 400 - y_; }
  double PageHeight() override { return 400; }
  double PageWidth() override { return 300; }
  int PageNo() override { return pages_; }
  int TotalPages() override { return 0; }
  bool FinalPass() override { return true; }
  void Log(const std::string&) override {}

 private:
  // The same name always gets the same kind of answer within one process, so repeated reads in a
  // script agree. hash % 7 picks the kind: not found, empty, an integer in -1000..1000, a double,
  // the string "12,5" with a comma, a date-time, or the name itself.
  bool Pick(const std::string& name, report::Value& out) {
    const size_t hash = std::hash<std::string>()(name);
    switch (hash % 7) {
      case 0: return false;
      case 1: out = report::Value(); break;
      case 2: out = static_cast<int64_t>(hash % 2001) - 1000; break;
      // hash % 100001 is 0..100000, and divided by 7 this gives 0..14285.7. Shifted by -5000 the
      // value lies between -5000 and about 9285.7, so it is often fractional and sometimes
      // negative.
      case 3: out = static_cast<double>(hash % 100001) / 7.0 - 5000; break;
      case 4: out = std::string("12,5"); break;
      case 5: out = report::DateTime{46369.25}; break;
      default: out = std::string(name); break;
    }
    return true;
  }

  const platform::RegionalFormats& regional_;
  report::DataSet* query_;
  double y_ = 0;
  int bands_ = 0, pages_ = 1;
};

}  // namespace

// The template and the es_ES formats are built once per process. Each input works on its own copy
// of the model, so a script or a change made by one input never reaches the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const report::ReportModel base = report::ReadTemplate(kTemplate);
  static const platform::RegionalFormats spanish = platform::RegionalFormatsFor("es_ES");
  report::ReportModel model = base;
  model.script.assign(reinterpret_cast<const char*>(data), size);
  try {
    // Compile either throws ScriptError or returns null when there is nothing to run; both end the
    // input quietly.
    std::shared_ptr<const report::Script> script = report::Script::Compile(model);
    if (!script) return 0;
    Source source;
    // The template's only query, bound to Source so its :DESDE parameter decides how many rows it
    // yields.
    report::TemplateQueryDataSet query(model.queries.at(0), source);
    Host host(spanish, &query);
    report::DataSetList datasets;
    datasets.Add(&query, "Q");
    // The pass is started and the query opened before the run begins, so Start and every later
    // event already find Q open with its rows.
    query.StartPass(datasets, host);
    query.Open();
    report::ScriptRun run(script, model, host, 20000);
    run.Start();
    report::Page& page = model.pages[0];
    // Three rounds stand in for three printed rows. Each round fires every event on the page, then
    // on each band and each view in it, and ends with AfterData on every view.
    for (int row = 0; row < 3; ++row) {
      for (int e = 0; e < static_cast<int>(report::ScriptEvent::kCount); ++e) {
        run.Fire(page, static_cast<report::ScriptEvent>(e));
      }
      for (report::Band& band : page.bands) {
        for (int e = 0; e < static_cast<int>(report::ScriptEvent::kCount); ++e) {
          run.Fire(band, static_cast<report::ScriptEvent>(e));
          for (report::View& view : band.views) run.Fire(view, static_cast<report::ScriptEvent>(e));
        }
        for (report::View& view : band.views) run.AfterData(view, "shown");
      }
    }
    report::Value out;
    // Scripts that define a function F, or a global G, are called as a memo would call them. The
    // same out value receives both answers.
    run.CallFunction("F", {report::Value(int64_t{2})}, out);
    run.Global("G", out);
    // Any other exception escapes to the fuzzer and counts as a fault of the script module; the
    // two caught types are the script's own errors.
    run.Stop();
  } catch (const report::ScriptError&) {
  } catch (const report::ExpressionError&) {
  }
  return 0;
}
