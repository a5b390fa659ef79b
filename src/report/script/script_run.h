#pragma once

// The state of a running script and the interpreter's entry points.
// Internal to the script module.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "report/script/script.h"
#include "report/script/script_tree.h"

namespace report::script {

constexpr int64_t kMaxSteps = kMaxEventSteps;  // statements and loop turns per event
constexpr int kMaxCallDepth = 100;      // nested calls of script routines
constexpr int kMaxEventDepth = 16;      // events fired from inside events (ShowBand)
constexpr size_t kMaxText = 4u << 20;   // bytes of one text a script builds

struct ArrayData;

// A value as the script holds it: a plain value, an object, or an array.
struct SValue {
  Value value;
  std::shared_ptr<const ObjectRef> object;
  std::shared_ptr<ArrayData> array;
};

struct ArrayData {
  int64_t low = 0;
  std::vector<SValue> items;
};

SValue DefaultOf(const TypeSpec& type);

// A fault of the running script: what "try ... except" catches. `exception`
// is the exception object the handler sees (its message without the line).
class ScriptFault : public ScriptError {
 public:
  ScriptFault(int line, std::shared_ptr<const ObjectRef> exception);
  std::shared_ptr<const ObjectRef> exception;
};

// A bound of the run was passed (steps, nested calls, text or list size):
// no handler of the script catches it, so the run ends.
class ScriptLimit : public ScriptError {
 public:
  using ScriptError::ScriptError;
};

// The handlers that the objects' event attributes name, by object.
struct Handlers {
  std::unordered_map<const void*, std::array<const Routine*, static_cast<size_t>(ScriptEvent::kCount)>> by_object;
  const Routine* start_report = nullptr;
  const Routine* stop_report = nullptr;
};

}  // namespace report::script

namespace report {

struct ScriptRun::State {
  std::shared_ptr<const Script> script;
  ReportModel& model;
  ScriptHost& host;
  std::vector<script::SValue> globals;
  script::Handlers handlers;  // keyed by the objects of `model`
  std::unordered_map<const void*, script::ObjectPath> paths;  // model object -> path
  int64_t steps = 0;
  int64_t step_budget = script::kMaxSteps;
  DocumentSteps own_document;
  DocumentSteps* document = &own_document;  // the document's count, shared by its passes
  int call_depth = 0;
  int event_depth = 0;
  // The exceptions whose handlers are running, innermost last ("raise;",
  // ExceptionMessage).
  std::vector<script::SValue> handling;
  // What the script wrote to the properties of dialog controls, by control
  // (page index, control index) and upper-case property; the rest keep
  // their design values.
  std::map<std::pair<int, int>, std::map<std::string, script::SValue>> control_values;

  State(std::shared_ptr<const Script> s, ReportModel& m, ScriptHost& h) : script(std::move(s)), model(m), host(h) {}
};

}  // namespace report

namespace report::script {

// Runs `routine` with `sender` as Sender and `arguments` as its value
// parameters; returns its result (null for a procedure).
SValue RunRoutine(ScriptRun::State& state, const Routine& routine, const SValue* sender,
                  std::vector<SValue> arguments);

// The model object a reference points at (null when the path is stale).
View* ViewOf(ScriptRun::State& state, const ObjectRef& ref);
Band* BandOf(ScriptRun::State& state, const ObjectRef& ref);
Page* PageOf(ScriptRun::State& state, const ObjectRef& ref);

// Object members, read, written and called (script_objects.cc). `line`
// places the errors they throw.
SValue GetMember(ScriptRun::State& state, const ObjectRef& ref, const std::string& member, int line);
void SetMember(ScriptRun::State& state, const ObjectRef& ref, const std::string& member, const SValue& value,
               int line);
SValue CallMember(ScriptRun::State& state, const ObjectRef& ref, const std::string& member,
                  const std::vector<SValue>& arguments, int line);
// The sub-objects a member leads to, for members bound when the script loads:
// whether `member` of an object of `kind` exists at all.
bool KnownMember(ObjectKind kind, const std::string& part, const std::string& member);

// Throws ScriptFault: "Error en el script, línea N: what".
[[noreturn]] void RunFail(int line, const std::string& what);
// Throws ScriptLimit, with the same text.
[[noreturn]] void LimitFail(int line, const std::string& what);
// An exception object carrying `message`, raised on `line`.
std::shared_ptr<const ObjectRef> MakeException(const std::string& message, int line);

// Members of the script's own objects (script_string_list.cc) and of
// dialog pages and their controls (script_dialogs.cc); the arguments as
// Member's: `arguments` null for a write of `value`.
SValue ScriptObjectMember(ScriptRun::State& state, const ObjectRef& ref, const std::string& member,
                          const std::vector<SValue>* arguments, const SValue* value, int line);
SValue DialogMember(ScriptRun::State& state, const ObjectRef& ref, const std::string& member,
                    const std::vector<SValue>* arguments, const SValue* value, int line);
// Whether a dialog page or control has that member, for the check when the
// script loads.
bool KnownDialogMember(const ReportModel& model, const ObjectRef& ref, const std::string& member);
// RunFail for a report variable nobody set: the error names it, so that a
// caller can give it a value and try again.
[[noreturn]] void RunFailUnknownVariable(int line, const std::string& what, const std::string& name);
// The values of members' arguments (script_objects.cc): an object or an
// array where a value belongs fails; a null number reads 0; numbers and
// texts convert in the run's regional formats.
const Value& ValueOf(const SValue& v, int line);
double Number(ScriptRun::State& st, const SValue& v, int line);
int64_t Integer(ScriptRun::State& st, const SValue& v, int line);
bool Truth(ScriptRun::State& st, const SValue& v, int line);
std::string Text(ScriptRun::State& st, const SValue& v, int line);
// Fails when a text the script built is longer than kMaxText (doubling a
// text in a loop would otherwise take all memory).
void CheckSize(const Value& value, int line);

// Colours as Delphi writes them (0x00BBGGRR, clNone, system colours).
Color ColorFromNumber(int64_t n);
int64_t NumberFromColor(const Color& color);

}  // namespace report::script
