// A script's run over one layout pass: its globals, the handlers each
// object's event attributes name, and the events the layout fires.

#include <utility>

#include "platform/text_case.h"
#include "report/script/script_run.h"

namespace report {
namespace {

using script::ObjectKind;
using script::ObjectPath;
using script::ObjectRef;
using script::Routine;
using script::SValue;

// Listed in ScriptEvent order, because handler arrays are indexed by the event's value. The
// static_assert checks only the count, not the order.
const char* const kEventNames[] = {"OnBeforePrint", "OnAfterPrint", "OnAfterData",
                                   "OnAfterCalcHeight", "OnManualBuild", "OnMasterDetail"};
static_assert(std::size(kEventNames) == static_cast<size_t>(ScriptEvent::kCount));

const Routine* HandlerNamed(const script::Program& program,
                            const std::vector<std::pair<std::string, std::string>>& attributes,
                            const char* event) {
  for (const auto& [key, value] : attributes) {
    // Keys compare exactly. The first attribute with this key decides the result, even if it names
    // no routine.
    if (key != event) continue;
    // Designers leave handlers that no longer exist, or are empty: nothing runs.
    auto it = program.routine_by_name.find(platform::AsciiUpper(value));
    if (it == program.routine_by_name.end() || !it->second->has_code) return nullptr;
    return it->second;
  }
  return nullptr;
}

}  // namespace

// Evaluates each global's initial value, then records the path and handlers of every page, band
// and view.
ScriptRun::ScriptRun(std::shared_ptr<const Script> script, ReportModel& model, ScriptHost& host,
                     int64_t step_budget, DocumentSteps* document)
    : state_(std::make_unique<State>(std::move(script), model, host)) {
  State& st = *state_;
  st.step_budget = step_budget;
  // Without a document, the State keeps its own.
  if (document != nullptr) st.document = document;
  const script::Program& program = st.script->program();
  for (const script::VarDecl& global : program.globals) {
    // Each global starts at its type's default. Only a literal, or a unary operator applied to a
    // literal, replaces that default: "-5" gives -5, "-2.5" gives -2.5, and any other initializer
    // leaves the default.
    SValue value = script::DefaultOf(global.type);
    if (global.initial) {
      const script::Expr& e = *global.initial;
      if (e.kind == script::ExprKind::kLiteral) {
        value.value = e.value;
      } else if (e.kind == script::ExprKind::kUnary && e.args[0]->kind == script::ExprKind::kLiteral) {
        const Value& v = e.args[0]->value;
        // An operator other than minus, or a minus applied to a non-number, keeps the literal
        // unchanged.
        if (e.op == '-' && std::holds_alternative<int64_t>(v)) value.value = -std::get<int64_t>(v);
        else if (e.op == '-' && std::holds_alternative<double>(v)) value.value = -std::get<double>(v);
        else value.value = v;
      }
    }
    // Globals are pushed in declaration order, so globals[i] belongs to program.globals[i]; Global
    // relies on this.
    st.globals.push_back(std::move(value));
  }
  // Every object gets a path, so a sender can be built for it. Only objects with at least one
  // handler enter by_object.
  auto add = [&](const void* object, const std::vector<std::pair<std::string, std::string>>& attributes,
                 ObjectPath path) {
    std::array<const Routine*, static_cast<size_t>(ScriptEvent::kCount)> handlers{};
    bool any = false;
    for (size_t i = 0; i < handlers.size(); ++i) {
      handlers[i] = HandlerNamed(program, attributes, kEventNames[i]);
      any = any || handlers[i];
    }
    // The keys are addresses of elements in the model's vectors, so no page, band or view may be
    // added or removed while this run lives.
    st.paths[object] = path;
    if (any) st.handlers.by_object[object] = handlers;
  };
  st.handlers.start_report = HandlerNamed(program, model.attributes, "OnStartReport");
  st.handlers.stop_report = HandlerNamed(program, model.attributes, "OnStopReport");
  for (size_t p = 0; p < model.pages.size(); ++p) {
    Page& page = model.pages[p];
    const int pi = static_cast<int>(p);
    // Paths are {page, band, view}, with -1 for a level that does not apply. Views placed directly
    // on a page have band -1.
    add(&page, page.attributes, {pi, -1, -1});
    for (size_t v = 0; v < page.views.size(); ++v) add(&page.views[v], page.views[v].attributes, {pi, -1, static_cast<int>(v)});
    for (size_t b = 0; b < page.bands.size(); ++b) {
      Band& band = page.bands[b];
      add(&band, band.attributes, {pi, static_cast<int>(b), -1});
      for (size_t v = 0; v < band.views.size(); ++v) {
        add(&band.views[v], band.views[v].attributes, {pi, static_cast<int>(b), static_cast<int>(v)});
      }
    }
  }
}

ScriptRun::~ScriptRun() = default;

namespace {

// A null routine does nothing. The depth limit is checked before the depth grows.
void RunEvent(ScriptRun::State& st, const Routine* routine, const SValue* sender) {
  if (!routine) return;
  if (st.event_depth >= script::kMaxEventDepth) {
    script::RunFail(routine->line, "demasiados eventos anidados al llamar a \"" + routine->name + "\"");
  }
  const int64_t saved_steps = st.steps;
  ++st.event_depth;
  // Each event counts steps from zero, and the caller's count is put back afterwards.
  st.steps = 0;
  // The destructor runs both on return and when RunRoutine throws, so depth and steps are always
  // restored.
  struct Restore {
    ScriptRun::State& st;
    int64_t steps;
    ~Restore() {
      --st.event_depth;
      st.steps = steps;
    }
  } restore{st, saved_steps};
  std::vector<SValue> arguments;
  // The sender is passed only to a handler that declares parameters. Main and the report handlers
  // get no sender and no arguments.
  if (!routine->params.empty() && sender) arguments.push_back(*sender);
  script::RunRoutine(st, *routine, sender, std::move(arguments));
}

const Routine* HandlerOf(ScriptRun::State& st, const void* object, ScriptEvent event) {
  auto it = st.handlers.by_object.find(object);
  if (it == st.handlers.by_object.end()) return nullptr;
  return it->second[static_cast<size_t>(event)];
}

// Builds the sender from the path that add recorded. The call to at cannot miss, because any
// object with handlers was also given a path.
void FireOn(ScriptRun::State& st, const void* object, ObjectKind kind, const std::string& name, ScriptEvent event) {
  const Routine* routine = HandlerOf(st, object, event);
  if (!routine) return;
  SValue sender;
  sender.object = std::make_shared<ObjectRef>(ObjectRef{kind, st.paths.at(object), name, ""});
  RunEvent(st, routine, &sender);
}

}  // namespace

void ScriptRun::Start() {
  State& st = *state_;
  const script::Program& program = st.script->program();
  // Main runs before OnStartReport, so the handler sees whatever the main body assigned.
  if (program.main.has_code) RunEvent(st, &program.main, nullptr);
  RunEvent(st, st.handlers.start_report, nullptr);
}

void ScriptRun::Stop() { RunEvent(*state_, state_->handlers.stop_report, nullptr); }

// Lets the layout skip work for events that nothing handles.
bool ScriptRun::Handles(const View& view, ScriptEvent event) { return HandlerOf(*state_, &view, event); }
bool ScriptRun::Handles(const Band& band, ScriptEvent event) { return HandlerOf(*state_, &band, event); }
bool ScriptRun::Handles(const Page& page, ScriptEvent event) { return HandlerOf(*state_, &page, event); }

void ScriptRun::Fire(const View& view, ScriptEvent event) {
  FireOn(*state_, &view, ObjectKind::kView, view.name, event);
}
void ScriptRun::Fire(const Band& band, ScriptEvent event) {
  FireOn(*state_, &band, ObjectKind::kBand, band.name, event);
}
void ScriptRun::Fire(const Page& page, ScriptEvent event) {
  FireOn(*state_, &page, ObjectKind::kPage, page.name, event);
}

// Puts the shown text into the view while OnAfterData runs, so the handler can read and change it
// as Text or Memo. It then returns what the handler left and restores the design text, also when
// the handler throws. An unregistered view, or a view with no handler, returns the text unchanged.
std::string ScriptRun::AfterData(const View& view, std::string shown) {
  State& st = *state_;
  auto path = st.paths.find(&view);
  if (path == st.paths.end()) return shown;
  // Resolves the path to a non-const view in the model.
  View* target = script::ViewOf(st, ObjectRef{ObjectKind::kView, path->second, view.name, ""});
  if (!target) return shown;
  std::string original = std::move(target->text);
  target->text = std::move(shown);
  try {
    Fire(view, ScriptEvent::kAfterData);
  } catch (...) {
    target->text = std::move(original);
    throw;
  }
  std::string out = std::move(target->text);
  target->text = std::move(original);
  return out;
}

// Names match regardless of case, and the first match wins. Objects and arrays are not handed out.
bool ScriptRun::Global(const std::string& name, Value& out) const {
  const script::Program& program = state_->script->program();
  for (size_t i = 0; i < program.globals.size(); ++i) {
    if (!platform::SameTextIgnoringCase(program.globals[i].name, name)) continue;
    const SValue& value = state_->globals[i];
    if (value.object || value.array) return false;
    out = value.value;
    return true;
  }
  return false;
}

// The routine is found by its upper-cased name and must take exactly as many parameters as there
// are arguments. Its steps count from zero, and the caller's count is restored, also on throw.
// Unlike RunEvent, this does not change the event depth.
bool ScriptRun::CallFunction(const std::string& name, const std::vector<Value>& arguments, Value& out) {
  const script::Program& program = state_->script->program();
  auto it = program.routine_by_name.find(platform::AsciiUpper(name));
  if (it == program.routine_by_name.end()) return false;
  const Routine& routine = *it->second;
  if (arguments.size() != routine.params.size()) {
    script::RunFail(routine.line, "\"" + routine.name + "\" espera " + std::to_string(routine.params.size()) +
                                      " argumentos");
  }
  std::vector<SValue> values;
  for (const Value& argument : arguments) {
    SValue v;
    v.value = argument;
    values.push_back(std::move(v));
  }
  State& st = *state_;
  const int64_t saved_steps = st.steps;
  st.steps = 0;
  SValue result;
  try {
    result = script::RunRoutine(st, routine, nullptr, std::move(values));
  } catch (...) {
    st.steps = saved_steps;
    throw;
  }
  st.steps = saved_steps;
  // An object or array result reports false, as does an unknown name.
  if (result.object || result.array) return false;
  out = std::move(result.value);
  return true;
}

}  // namespace report
