#pragma once

// The template's script: a Pascal-like language whose main block runs
// before the report starts and whose procedures handle the events of the
// report, its pages, bands and objects. It shares values, functions,
// report variables and field references with the expression language.
//
// A script is compiled once, when the template loads, against the model it
// came with: a construct the interpreter does not support, an unknown
// function, object, property or variable is a ScriptError then, naming it
// and its line. Each layout pass runs it afresh (ScriptRun): the main block,
// OnStartReport, the events as the bands print, OnStopReport.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "report/base/dataset.h"
#include "report/expr/expression.h"
#include "report/template/model.h"

namespace report {

// A script that does not compile, or fails while it runs (an endless loop,
// recursion too deep, a value a conversion cannot take, an object it cannot
// change). The message, in Spanish, names the line.
class ScriptError : public std::runtime_error {
 public:
  explicit ScriptError(const std::string& message, std::string unknown_variable = {})
      : std::runtime_error(message), unknown_variable_(std::move(unknown_variable)) {}
  // The report variable a <Name> of the script named and nobody set, when
  // that is the failure; empty otherwise.
  const std::string& unknown_variable() const { return unknown_variable_; }

 private:
  std::string unknown_variable_;
};

// What a running script asks of the layout pass it runs in. Fields,
// variables and the regional formats come through ExpressionContext.
class ScriptHost : public ExpressionContext {
 public:
  // The dataset with that user name (ignoring case), or null.
  virtual DataSet* FindDataSet(const std::string& name) = 0;
  // Set('Name', value): the report variable `name` now holds `expression`.
  virtual void SetVariable(const std::string& name, const std::string& expression) = 0;
  // Engine.ShowBand: lays `band` (and its children) out where the page stands.
  virtual void ShowBand(const Band& band) = 0;
  virtual void NewPage() = 0;
  virtual void NewColumn() = 0;
  // Engine.CurY: the next free position in px from the top of the page's
  // printable area.
  virtual double CurY() = 0;
  virtual void SetCurY(double y) = 0;
  virtual double FreeSpace() = 0;  // px left above the page's footers
  virtual double PageHeight() = 0;  // the printable area, px
  virtual double PageWidth() = 0;
  virtual int PageNo() = 0;
  virtual int TotalPages() = 0;  // 0 until a pass has counted them
  virtual bool FinalPass() = 0;
  // ShowMessage: the text goes to the run log, never to a window.
  virtual void Log(const std::string& message) = 0;
};

// The events the layout fires.
enum class ScriptEvent {
  kBeforePrint,
  kAfterPrint,
  kAfterData,
  kAfterCalcHeight,
  kManualBuild,
  kMasterDetail,
  kCount,
};

namespace script {
struct Program;
}

// A compiled script. Immutable; shared by every pass of every preparation.
class Script {
 public:
  // Null when the template has no code to run (no script, or an empty main
  // block and empty routines). Throws ScriptError.
  static std::shared_ptr<const Script> Compile(const ReportModel& model);
  ~Script();

  const script::Program& program() const { return *program_; }

 private:
  explicit Script(std::unique_ptr<script::Program> program);
  std::unique_ptr<script::Program> program_;
};

// The statements and loop turns one event's handler may run.
constexpr int64_t kMaxEventSteps = 5000000;

// The statements and loop turns a script may run over one whole document:
// every event of every layout pass together (about 40 s of script on a
// current machine). A row's event stays within its own budget, but a
// million rows each running millions of steps would take days; past this
// budget the run stops with 'el script no termina: más de 500000000 pasos
// en el documento'. Real scripts run a few dozen steps per row.
constexpr int64_t kMaxDocumentSteps = 500000000;

// What the script has spent of its document's budget; the layout passes of
// one document share one.
struct DocumentSteps {
  int64_t spent = 0;
  int64_t budget = kMaxDocumentSteps;
};

// One run of a script over one layout pass: its global variables, and the
// model whose objects it changes (the layout reads the same model, so a
// change shows in what prints next). `model` must have the structure of the
// model the script was compiled against; it and `host` outlive the run.
//
// Every call may throw ScriptError (and what the host throws). Each event
// and the whole document have budgets of steps and calls may nest only so
// deep, so that an endless loop or recursion ends in a ScriptError instead
// of a hung run.
class ScriptRun {
 public:
  // `step_budget`: the statements and loop turns one event may run (the
  // default is generous for real scripts; the fuzzer uses a small one).
  // `document`: the document's budget, which the caller keeps alive for
  // the run; none: this run alone has kMaxDocumentSteps.
  ScriptRun(std::shared_ptr<const Script> script, ReportModel& model, ScriptHost& host,
            int64_t step_budget = kMaxEventSteps, DocumentSteps* document = nullptr);
  ~ScriptRun();
  ScriptRun(const ScriptRun&) = delete;
  ScriptRun& operator=(const ScriptRun&) = delete;

  // The main block, then the report's OnStartReport.
  void Start();
  // The report's OnStopReport.
  void Stop();
  // Whether `event` of the object has a handler with code. Cheap: the layout
  // asks before it prepares anything for the handler.
  bool Handles(const View& view, ScriptEvent event);
  bool Handles(const Band& band, ScriptEvent event);
  bool Handles(const Page& page, ScriptEvent event);
  // Runs the object's handler of `event` with the object as Sender; nothing
  // when it has none.
  void Fire(const View& view, ScriptEvent event);
  void Fire(const Band& band, ScriptEvent event);
  void Fire(const Page& page, ScriptEvent event);
  // A memo's OnAfterData: the handler sees `shown`, the memo's text with its
  // expressions evaluated, as the memo's Text; returns the text to print (a
  // text the handler set prints as it is). The memo's own text is then as
  // it was, so that the next row evaluates it again.
  std::string AfterData(const View& view, std::string shown);

  // A global variable of the script, for the expressions of memo texts.
  bool Global(const std::string& name, Value& out) const;
  // A function of the script called from an expression.
  bool CallFunction(const std::string& name, const std::vector<Value>& arguments, Value& out);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace report
