// The interpreter: statements, expressions, calls of routines and of the
// built-in procedures that change their arguments, and the entry points
// the layout calls.

#include "platform/text_case.h"
#include "report/script/script_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

#include "platform/codepage.h"
#include "report/expr/expr_value.h"

namespace report::script {

namespace {

// Builds the message that every fault and limit carries: a fixed prefix, the script line, then the
// description. ScriptError, ScriptFault and ScriptLimit all use it, so their messages share one
// shape.
std::string FaultText(int line, const std::string& what) {
  return "Error en el script, línea " + std::to_string(line) + ": " + what;
}

}  // namespace

// Throws a plain ScriptError that also carries the unknown name, so a catcher can tell which
// variable was missing. It builds no Exception object, so ExecTry wraps it with MakeException if
// the script catches it.
void RunFailUnknownVariable(int line, const std::string& what, const std::string& name) {
  throw ScriptError(FaultText(line, what), name);
}

// The message text is read from e->data->message, so `e` and its data must be non-null. The object
// stays reachable through `exception`, which lets an except handler hand it to the script.
ScriptFault::ScriptFault(int line, std::shared_ptr<const ObjectRef> e)
    : ScriptError(FaultText(line, e->data->message)), exception(std::move(e)) {}

// Creates a fresh Exception object whose data holds the message and the line it is attributed to.
// Raise copies this data before setting the line, so one created object can be raised several
// times with different lines.
std::shared_ptr<const ObjectRef> MakeException(const std::string& message, int line) {
  auto e = std::make_shared<ObjectRef>();
  e->kind = ObjectKind::kException;
  e->name = "Exception";
  e->data = std::make_shared<ObjectData>();
  e->data->message = message;
  e->data->line = line;
  return e;
}

// A runtime fault that try/except can catch. The message becomes a new Exception object, and the
// same line both prefixes the text and is stored in the object.
void RunFail(int line, const std::string& what) { throw ScriptFault(line, MakeException(what, line)); }

// Unlike RunFail, this throws a ScriptLimit, which ExecTry rethrows past every except and finally,
// so a script cannot catch running out of its limits.
void LimitFail(int line, const std::string& what) { throw ScriptLimit(FaultText(line, what)); }

// Only text values are checked, and their size is counted in bytes, not characters. Numbers, dates
// and booleans always pass.
void CheckSize(const Value& value, int line) {
  if (const auto* text = std::get_if<std::string>(&value); text && text->size() > kMaxText) {
    LimitFail(line, "texto demasiado largo (más de " + std::to_string(kMaxText) + " bytes)");
  }
}

// Builds the zero value of a declared type: 0, 0.0, empty text, false or day 0. Other kinds leave
// the SValue empty. An array gets high - low + 1 elements, each built recursively, and records
// `low`: for low 1 and high 3 of integer it holds three separate 0 slots, and index 1 reaches
// items[0].
SValue DefaultOf(const TypeSpec& type) {
  SValue out;
  switch (type.kind) {
    case TypeSpec::kInteger: out.value = int64_t{0}; break;
    case TypeSpec::kFloat: out.value = 0.0; break;
    case TypeSpec::kString: out.value = std::string(); break;
    case TypeSpec::kBoolean: out.value = false; break;
    case TypeSpec::kDate: out.value = DateTime{0}; break;
    case TypeSpec::kArray: {
      out.array = std::make_shared<ArrayData>();
      out.array->low = type.low;
      // Each element its own value: rows of a matrix share nothing.
      const size_t count = static_cast<size_t>(type.high - type.low + 1);
      out.array->items.reserve(count);
      for (size_t i = 0; i < count; ++i) out.array->items.push_back(DefaultOf(*type.element));
      break;
    }
    default: break;
  }
  return out;
}

namespace {

// TypeOf returns this by reference when no declared type applies, so it needs static lifetime.
const TypeSpec kVariantType;

// Arrays are values: a copy shares nothing with the original, at any depth.
std::shared_ptr<ArrayData> DeepCopy(const ArrayData& array) {
  // The ArrayData copy constructor copies the item vector, but nested arrays would still be shared
  // pointers, so the loop re-copies each of them. An element's object reference is copied as a
  // pointer, so objects stay shared between the copies.
  auto copy = std::make_shared<ArrayData>(array);
  for (SValue& item : copy->items)
    if (item.array) item.array = DeepCopy(*item.array);
  return copy;
}

// The byte offset of character `index` (from 0) of UTF-8 `text`, or npos.
size_t CharacterOffset(const std::string& text, int64_t index) {
  size_t at = 0;
  for (int64_t i = 0; i < index; ++i) {
    if (at >= text.size()) return std::string::npos;
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return at < text.size() ? at : std::string::npos;
}

// Returns the offset just past the character that starts at `at`; `at` must be inside the text.
size_t CharacterEnd(const std::string& text, size_t at) {
  ++at;
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  return at;
}

// Wraps a bare value with no array or object part.
SValue Plain(Value value) {
  SValue out;
  out.value = std::move(value);
  return out;
}

// A fresh Interpreter is made for the entry call and for each routine call. All of them share
// `st_`, which holds the step counters, call depth, globals and the stack of exceptions being
// handled. Only `frame_` belongs to an instance, and Run sets it and restores it.
class Interpreter {
 public:
  // How a statement ended. Loops consume kBreak and kContinue, while kExit travels up through
  // blocks and loops until Run drops it.
  enum class Flow { kNormal, kBreak, kContinue, kExit };

  // Parameters take slots 0..n-1 in their declared order, and locals and the result take the slots
  // the routine names. `refs` has one entry per slot, and a non-null entry redirects that slot to
  // the caller's storage.
  struct Frame {
    const Routine* routine = nullptr;
    std::vector<SValue> slots;
    std::vector<SValue*> refs;  // var parameters: the caller's variable
    // The object that fired the event. Every routine this one calls gets the same sender.
    const SValue* sender = nullptr;
    Frame* outer = nullptr;  // a nested routine's: the frame of the routine around it
  };

  explicit Interpreter(ScriptRun::State& state) : st_(state) {}

  SValue Run(const Routine& routine, const SValue* sender, std::vector<SValue> arguments,
             std::vector<SValue*> refs, Frame* outer = nullptr);

 private:
  const platform::RegionalFormats& Regional() const { return st_.host.Regional(); }
  // Two budgets are counted on every step. Going over the per-event `step_budget` throws an
  // uncatchable ScriptLimit, while going over the document-wide budget throws a RunFail that a try
  // can catch.
  void Step(int line) {
    if (++st_.steps > st_.step_budget) {
      LimitFail(line, "el script no termina: más de " + std::to_string(st_.step_budget) + " pasos en un evento");
    }
    if (++st_.document->spent > st_.document->budget) {
      RunFail(line, "el script no termina: más de " + std::to_string(st_.document->budget) + " pasos en el documento");
    }
  }

  Flow Exec(const Stmt& s);
  Flow ExecInner(const Stmt& s);
  SValue Eval(const Expr& e);
  Value EvalValue(const Expr& e);
  bool EvalBool(const Expr& e);
  SValue EvalName(const Expr& e);
  SValue EvalCall(const Expr& e);
  SValue EvalIndex(const Expr& e);
  SValue CallRoutine(const Expr& call, const Routine& routine);
  SValue CallBuiltin(const Expr& call, Builtin builtin);
  SValue* Place(const Expr& e);
  SValue& SlotOf(int slot) { return SlotIn(*frame_, slot); }
  // A var parameter reads and writes through its ref; every other slot uses the frame's own
  // storage.
  static SValue& SlotIn(Frame& frame, int slot) { return frame.refs[slot] ? *frame.refs[slot] : frame.slots[slot]; }
  // The frame of the routine `level` levels around the current one.
  Frame& OuterFrame(int level, int line) const;
  // The frame a call of nested `routine` sees around it: the nearest frame of
  // the routine it is declared in. Null for a routine of the script itself.
  Frame* OuterFor(const Routine& routine, int line) const;
  Flow ExecTry(const Stmt& s);
  [[noreturn]] void Raise(const Stmt& s);
  // The element `indexes` (args[first..]) select in `base`, an array.
  SValue* Element(SValue* base, const Expr& e, size_t first);
  const TypeSpec& TypeOf(const Expr& e) const;
  SValue Coerce(SValue value, const TypeSpec& type, int line) const;
  void Assign(const Expr& target, SValue value, int line);
  bool InSet(const Value& value, const Expr& set);

  ScriptRun::State& st_;
  Frame* frame_ = nullptr;
};

// Depth is checked before the guard increments it, and the guard's destructor undoes the increment
// even when the body throws. A by-ref parameter is bound to the caller's storage with no
// conversion. A value argument is coerced to the parameter type, which deep-copies arrays. A
// missing argument gets the type's default.
SValue Interpreter::Run(const Routine& routine, const SValue* sender, std::vector<SValue> arguments,
                        std::vector<SValue*> refs, Frame* outer) {
  if (st_.call_depth >= kMaxCallDepth) {
    LimitFail(routine.line, "demasiadas llamadas anidadas (más de " + std::to_string(kMaxCallDepth) +
                              ") al llamar a \"" + routine.name + "\"");
  }
  struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(++d) {}
    ~DepthGuard() { --depth; }
  } guard(st_.call_depth);
  Frame frame;
  frame.routine = &routine;
  frame.sender = sender;
  frame.outer = outer;
  frame.slots.resize(static_cast<size_t>(routine.slot_count));
  frame.refs.assign(static_cast<size_t>(routine.slot_count), nullptr);
  for (size_t i = 0; i < routine.params.size(); ++i) {
    if (i < refs.size() && refs[i]) {
      frame.refs[i] = refs[i];
    } else if (i < arguments.size()) {
      frame.slots[i] = Coerce(std::move(arguments[i]), routine.params[i].type, routine.line);
    } else {
      frame.slots[i] = DefaultOf(routine.params[i].type);
    }
  }
  // Locals and the result start from their defaults on every call, so nothing carries over between
  // calls.
  for (const VarDecl& local : routine.locals) frame.slots[local.slot] = DefaultOf(local.type);
  if (routine.result_slot >= 0) frame.slots[routine.result_slot] = DefaultOf(routine.result);
  // `frame` is destroyed when Run leaves, so `frame_` is restored on both the normal path and the
  // throwing path, and never points at a dead frame.
  Frame* saved = frame_;
  frame_ = &frame;
  try {
    Exec(*routine.body);
  } catch (...) {
    frame_ = saved;
    throw;
  }
  frame_ = saved;
  // A function returns its result slot; a procedure returns an empty value.
  if (routine.result_slot >= 0) return std::move(frame.slots[routine.result_slot]);
  return SValue{};
}

// Level 0 is the current frame, and each level follows one `outer` link. A broken chain means the
// routine owning the variable is not running.
Interpreter::Frame& Interpreter::OuterFrame(int level, int line) const {
  Frame* frame = frame_;
  for (int i = 0; i < level && frame; ++i) frame = frame->outer;
  if (!frame) RunFail(line, "variable de una rutina que no está en curso");
  return *frame;
}

// The search walks `outer` links, not the call stack. If P declares Q and Q calls itself, Q's
// frame has P's frame as its outer, so the search finds it. A call from a routine with no frame of
// P on its chain fails.
Interpreter::Frame* Interpreter::OuterFor(const Routine& routine, int line) const {
  if (!routine.parent) return nullptr;
  for (Frame* frame = frame_; frame; frame = frame->outer) {
    if (frame->routine == routine.parent) return frame;
  }
  RunFail(line, "\"" + routine.name + "\" solo se puede llamar desde \"" + routine.parent->name + "\"");
}

// `downto` marks the try...finally form here. If a ScriptError is thrown, finally runs and the
// error goes on. A ScriptLimit skips finally. On a normal end, a break, continue or exit coming
// out of finally wins over the body's flow.
Interpreter::Flow Interpreter::ExecTry(const Stmt& s) {
  if (s.downto) {  // try ... finally
    Flow flow;
    try {
      flow = Exec(*s.body[0]);
    } catch (const ScriptLimit&) {
      throw;
    } catch (const ScriptError&) {
      Exec(*s.otherwise);
      throw;
    }
    const Flow after = Exec(*s.otherwise);
    return after != Flow::kNormal ? after : flow;
  }
  // A ScriptFault keeps its own Exception object. Any other ScriptError is wrapped in a new one
  // whose message is e.what(), which already carries its own line prefix, and whose line is that
  // of the try statement.
  SValue exception;
  std::exception_ptr caught;
  try {
    return Exec(*s.body[0]);
  } catch (const ScriptLimit&) {
    throw;
  } catch (const ScriptFault& e) {
    exception.object = e.exception;
    caught = std::current_exception();
  } catch (const ScriptError& e) {
    caught = std::current_exception();
    // A fault of an event the script fired (Engine.ShowBand): its message
    // keeps the line it names.
    exception.object = MakeException(e.what(), s.line);
  }
  // With no `on` branches the except body takes every fault. With branches, the first one naming
  // Exception (ASCII case ignored) wins, and if none does the else part takes over. With neither,
  // the original exception is rethrown unchanged.
  const Stmt* handler = s.otherwise.get();
  const CaseBranch* branch = nullptr;
  if (!s.branches.empty()) {
    handler = nullptr;
    // Every fault is of the class Exception: a handler for another class
    // never takes it.
    for (const CaseBranch& b : s.branches) {
      if (platform::SameTextAsciiIgnoringCase(b.class_name, "Exception")) {
        branch = &b;
        break;
      }
    }
    if (!branch) handler = s.otherwise.get();
  }
  if (!branch && !handler) std::rethrow_exception(caught);
  // While a handler runs, the exception sits on top of `st_.handling`, where a bare raise and
  // ExceptionMessage find it. The destructor pops it even if the handler throws, and nested
  // handlers stack with the innermost on top.
  struct Handling {
    std::vector<SValue>& stack;
    Handling(std::vector<SValue>& s, SValue e) : stack(s) { stack.push_back(std::move(e)); }
    ~Handling() { stack.pop_back(); }
  } handling(st_.handling, exception);
  if (branch) {
    // The branch's variable (on E: Exception) receives the exception object.
    if (branch->slot >= 0) SlotOf(branch->slot) = exception;
    return Exec(*branch->body);
  }
  return Exec(*handler);
}

// A bare raise rethrows the innermost exception being handled, keeping its original line. With a
// value, the object and its data are copied before the line is set, so an exception kept in a
// variable keeps its own line.
void Interpreter::Raise(const Stmt& s) {
  if (!s.value) {
    if (st_.handling.empty()) RunFail(s.line, "\"raise\" sin excepción fuera de un bloque \"except\"");
    const auto& e = st_.handling.back().object;
    throw ScriptFault(e->data->line, e);
  }
  SValue v = Eval(*s.value);
  if (!v.object || v.object->kind != ObjectKind::kException) {
    RunFail(s.line, "\"raise\" espera una excepción (Exception.Create('...'))");
  }
  // Raising sets where the exception was raised.
  auto e = std::make_shared<ObjectRef>(*v.object);
  e->data = std::make_shared<ObjectData>(*v.object->data);
  e->data->line = s.line;
  throw ScriptFault(s.line, std::move(e));
}

// Each statement costs one step before it runs. An ExpressionError from evaluation becomes a
// catchable fault carrying the statement's line.
Interpreter::Flow Interpreter::Exec(const Stmt& s) {
  Step(s.line);
  try {
    return ExecInner(s);
  } catch (const ExpressionError& e) {
    RunFail(s.line, e.what());
  }
}

Interpreter::Flow Interpreter::ExecInner(const Stmt& s) {
  switch (s.kind) {
    case StmtKind::kEmpty:
      return Flow::kNormal;
    case StmtKind::kBlock:
      for (const auto& inner : s.body) {
        Flow flow = Exec(*inner);
        if (flow != Flow::kNormal) return flow;
      }
      return Flow::kNormal;
    case StmtKind::kAssign:
      Assign(*s.target, Eval(*s.value), s.line);
      return Flow::kNormal;
    // Only names, member accesses and calls can stand as statements. A bare name that is bound to
    // a routine calls it with no arguments (see EvalName).
    case StmtKind::kCall: {
      const Expr& target = *s.target;
      if (target.kind == ExprKind::kName || target.kind == ExprKind::kMember || target.kind == ExprKind::kCall) {
        Eval(target);
        return Flow::kNormal;
      }
      RunFail(s.line, "la instrucción no hace nada");
    }
    case StmtKind::kIf:
      if (EvalBool(*s.value)) return Exec(*s.body[0]);
      if (s.otherwise) return Exec(*s.otherwise);
      return Flow::kNormal;
    // kContinue goes back to the condition, kBreak ends the loop normally, and kExit leaves. The
    // body's own Exec counts its steps.
    case StmtKind::kWhile:
      while (EvalBool(*s.value)) {
        Flow flow = Exec(*s.body[0]);
        if (flow == Flow::kBreak) break;
        if (flow == Flow::kExit) return flow;
      }
      return Flow::kNormal;
    // The extra Step charges each iteration even when the body is empty. kContinue stops running
    // the statement list and goes on to the until test, and the loop ends when that test is true.
    case StmtKind::kRepeat:
      for (;;) {
        Step(s.line);
        for (const auto& inner : s.body) {
          Flow flow = Exec(*inner);
          if (flow == Flow::kExit) return flow;
          if (flow == Flow::kBreak) return Flow::kNormal;
          if (flow == Flow::kContinue) break;
        }
        if (EvalBool(*s.value)) return Flow::kNormal;
      }
    // Both bounds are evaluated once, so changing them in the body does not change the count. The
    // counter is written through Assign, so it is coerced to the variable's type. "for i := 1 to
    // 3" runs 1, 2, 3; "1 to 0" runs zero times; "3 downto 1" runs 3, 2, 1. kContinue falls
    // through to the next value.
    case StmtKind::kFor: {
      const Value start = EvalValue(*s.value);
      const Value limit = EvalValue(*s.limit);
      if (IsNull(start) || IsNull(limit)) RunFail(s.line, "los límites de \"for\" no pueden ser nulos");
      const int64_t from = ToInteger(start, Regional());
      const int64_t to = ToInteger(limit, Regional());
      for (int64_t i = from; s.downto ? i >= to : i <= to; s.downto ? --i : ++i) {
        Assign(*s.target, Plain(i), s.line);
        Flow flow = Exec(*s.body[0]);
        if (flow == Flow::kBreak) break;
        if (flow == Flow::kExit) return flow;
        Step(s.line);
      }
      return Flow::kNormal;
    }
    // Labels are evaluated in order, and the first match wins. A range needs a non-null selector.
    // A single label uses Compare equality. With x = 2, a label 1..3 matches because Compare(2, 1)
    // >= 0 and Compare(2, 3) <= 0.
    case StmtKind::kCase: {
      const Value selector = EvalValue(*s.value);
      for (const CaseBranch& branch : s.branches) {
        for (const auto& [low, high] : branch.labels) {
          const Value a = EvalValue(*low);
          bool hit;
          if (high) {
            const Value b = EvalValue(*high);
            hit = !IsNull(selector) && Compare(selector, a, Regional()) >= 0 && Compare(selector, b, Regional()) <= 0;
          } else {
            hit = Compare(selector, a, Regional()) == 0;
          }
          if (hit) return Exec(*branch.body);
        }
      }
      if (s.otherwise) return Exec(*s.otherwise);
      return Flow::kNormal;
    }
    // Only the body runs; the with-expression in `value` is not evaluated here.
    case StmtKind::kWith:
      return Exec(*s.body[0]);
    case StmtKind::kExit:
      // Exit(value) is allowed only in a function. It stores the value, coerced to the result
      // type, before leaving.
      if (s.value) {
        if (!frame_->routine || frame_->routine->result_slot < 0) RunFail(s.line, "\"Exit\" con valor fuera de una función");
        SlotOf(frame_->routine->result_slot) =
            Coerce(Eval(*s.value), frame_->routine->result, s.line);
      }
      return Flow::kExit;
    case StmtKind::kBreak:
      return Flow::kBreak;
    case StmtKind::kContinue:
      return Flow::kContinue;
    case StmtKind::kTry:
      return ExecTry(s);
    case StmtKind::kRaise:
      Raise(s);
  }
  return Flow::kNormal;
}

// Arrays and objects are refused. nil passes as its empty value.
Value Interpreter::EvalValue(const Expr& e) {
  SValue v = Eval(e);
  if (v.object || v.array) RunFail(e.line, "se esperaba un valor y no un objeto");
  return std::move(v.value);
}

bool Interpreter::EvalBool(const Expr& e) { return IsTrue(EvalValue(e), Regional()); }

// `set.args` holds pairs of (low, high or null). For x in [1, 5..9] the args are [1, null, 5, 9],
// and x = 7 matches the second pair. The search stops at the first match, so later members are not
// evaluated.
bool Interpreter::InSet(const Value& value, const Expr& set) {
  for (size_t i = 0; i + 1 < set.args.size(); i += 2) {
    const Value low = EvalValue(*set.args[i]);
    if (set.args[i + 1]) {
      const Value high = EvalValue(*set.args[i + 1]);
      if (!IsNull(value) && Compare(value, low, Regional()) >= 0 && Compare(value, high, Regional()) <= 0) return true;
    } else if (Compare(value, low, Regional()) == 0) {
      return true;
    }
  }
  return false;
}

SValue Interpreter::Eval(const Expr& e) {
  switch (e.kind) {
    case ExprKind::kLiteral:
      return Plain(e.value);
    case ExprKind::kNil:
      return SValue{};
    case ExprKind::kName:
      return EvalName(e);
    // <name."field"> reads a data field from the host, and <name> reads a report variable. An
    // unknown variable fails through RunFailUnknownVariable, so the name travels with the error.
    case ExprKind::kAngle: {
      Value out;
      if (!e.field.empty()) {
        if (!st_.host.Field(e.name, e.field, out)) {
          RunFail(e.line, "campo desconocido <" + e.name + ".\"" + e.field + "\">");
        }
        return Plain(std::move(out));
      }
      if (!st_.host.Variable(e.name, out)) RunFailUnknownVariable(e.line, "variable desconocida <" + e.name + ">", e.name);
      return Plain(std::move(out));
    }
    case ExprKind::kMember: {
      SValue base = Eval(*e.args[0]);
      if (!base.object) RunFail(e.line, "\"" + e.name + "\" no es propiedad de un objeto");
      // Member names are upper-cased in ASCII before the lookup, so matching ignores ASCII letter
      // case.
      return GetMember(st_, *base.object, platform::AsciiUpper(e.name), e.line);
    }
    case ExprKind::kIndex:
      return EvalIndex(e);
    // Call results are size-checked, since a called function can build text of any length.
    case ExprKind::kCall: {
      SValue out = EvalCall(e);
      CheckSize(out.value, e.line);
      return out;
    }
    // A null operand gives null. '!' negates a bool, takes the bitwise complement of an integer
    // (not 5 = -6), and for other values negates their truth. INT64_MIN has no positive int64, so
    // its negation becomes a double.
    case ExprKind::kUnary: {
      Value v = EvalValue(*e.args[0]);
      if (IsNull(v)) return SValue{};
      if (e.op == '!') {
        if (const auto* b = std::get_if<bool>(&v)) return Plain(!*b);
        if (const auto* i = std::get_if<int64_t>(&v)) return Plain(~*i);
        return Plain(!IsTrue(v, Regional()));
      }
      if (e.op == '+') return Plain(v);
      if (const auto* i = std::get_if<int64_t>(&v)) {
        if (*i == INT64_MIN) return Plain(-static_cast<double>(*i));
        return Plain(-*i);
      }
      return Plain(-ToDouble(v, Regional()));
    }
    // '&' and '|' short-circuit only when the left side is a bool: False and X never evaluates X.
    // Ordering comparisons give false if either side is null, while '=' and '#' leave null to
    // Compare. 'L' and 'G' are <= and >=.
    case ExprKind::kBinary: {
      const Value a = EvalValue(*e.args[0]);
      if (const auto* b = std::get_if<bool>(&a)) {
        if (e.op == '&' && !*b) return Plain(false);
        if (e.op == '|' && *b) return Plain(true);
      }
      const Value b = EvalValue(*e.args[1]);
      const auto& regional = Regional();
      switch (e.op) {
        case '=': return Plain(Compare(a, b, regional) == 0);
        case '#': return Plain(Compare(a, b, regional) != 0);
        case '<': return Plain(!IsNull(a) && !IsNull(b) && Compare(a, b, regional) < 0);
        case '>': return Plain(!IsNull(a) && !IsNull(b) && Compare(a, b, regional) > 0);
        case 'L': return Plain(!IsNull(a) && !IsNull(b) && Compare(a, b, regional) <= 0);
        case 'G': return Plain(!IsNull(a) && !IsNull(b) && Compare(a, b, regional) >= 0);
        default: {
          SValue out = Plain(Arithmetic(e.op, a, b, regional));
          CheckSize(out.value, e.line);
          return out;
        }
      }
    }
    // The members are OR'ed together, so [1, 4] gives 5. Null members are skipped.
    case ExprKind::kSet: {
      // A set used as a value: the bits of its members (font styles, frame sides).
      int64_t bits = 0;
      for (size_t i = 0; i + 1 < e.args.size(); i += 2) {
        if (e.args[i + 1]) RunFail(e.line, "un conjunto con intervalos solo se admite tras \"in\"");
        const Value v = EvalValue(*e.args[i]);
        if (!IsNull(v)) bits |= ToInteger(v, Regional());
      }
      return Plain(bits);
    }
    case ExprKind::kIn:
      return Plain(InSet(EvalValue(*e.args[0]), *e.args[1]));
  }
  return SValue{};
}

// A variable is returned as a copy of its slot, but an array in it is still shared by pointer.
// Coerce deep-copies it when it is stored.
SValue Interpreter::EvalName(const Expr& e) {
  const Binding& b = e.bind;
  switch (b.kind) {
    case Binding::kLocal:
    case Binding::kResult:
      return SlotOf(b.slot);
    case Binding::kGlobal:
      return st_.globals[b.slot];
    case Binding::kOuter:
      return SlotIn(OuterFrame(b.level, e.line), b.slot);
    case Binding::kConstant:
      return Plain(b.value);
    case Binding::kRoutine: {
      if (!b.routine->params.empty()) RunFail(e.line, "faltan los argumentos de \"" + e.name + "\"");
      // A bare name of a parameterless routine calls it on a new Interpreter with the current
      // sender.
      return Interpreter(st_).Run(*b.routine, frame_->sender, {}, {}, OuterFor(*b.routine, e.line));
    }
    case Binding::kBuiltin: {
      // An empty call expression makes CallBuiltin count zero arguments.
      Expr call;
      call.kind = ExprKind::kCall;
      call.line = e.line;
      return CallBuiltin(call, b.builtin);
    }
    case Binding::kLibrary:
      if (b.function->min_arguments > 0) RunFail(e.line, "faltan los argumentos de \"" + e.name + "\"");
      return Plain(b.function->call({}, st_.host));
    // Each evaluation gives a new ObjectRef copied from the binding.
    case Binding::kObject: {
      SValue out;
      out.object = std::make_shared<ObjectRef>(b.object);
      return out;
    }
    case Binding::kSender:
      return frame_->sender ? *frame_->sender : SValue{};
    case Binding::kVariable: {
      Value out;
      if (!st_.host.Variable(e.name, out)) RunFail(e.line, "variable desconocida \"" + e.name + "\"");
      return Plain(std::move(out));
    }
    case Binding::kUnbound:
      break;
  }
  RunFail(e.line, "identificador desconocido \"" + e.name + "\"");
}

// An array takes all of its indexes through Element. An object gets its one index through its "[]"
// member. Text uses a 1-based character index and yields one whole character, so "año"[2] is "ñ"
// (2 bytes).
SValue Interpreter::EvalIndex(const Expr& e) {
  SValue base = Eval(*e.args[0]);
  if (base.array) return *Element(&base, e, 1);
  if (e.args.size() != 2) RunFail(e.line, "solo se admite un índice");
  const Value index = EvalValue(*e.args[1]);
  if (base.object) return CallMember(st_, *base.object, "[]", {Plain(index)}, e.line);
  if (const auto* text = std::get_if<std::string>(&base.value)) {
    if (IsNull(index)) RunFail(e.line, "índice nulo");
    const int64_t i = ToInteger(index, Regional());
    const size_t at = i >= 1 ? CharacterOffset(*text, i - 1) : std::string::npos;
    if (at == std::string::npos) RunFail(e.line, "índice fuera de los límites del texto");
    return Plain(text->substr(at, CharacterEnd(*text, at) - at));
  }
  RunFail(e.line, "solo se pueden indexar textos, matrices y listas");
}

// Each index has the current level's `low` subtracted. With low 1 and three items, index 3 maps to
// items[2], and index 0 maps to -1, which fails.
SValue* Interpreter::Element(SValue* base, const Expr& e, size_t first) {
  for (size_t k = first; k < e.args.size(); ++k) {
    if (!base->array) RunFail(e.line, "demasiados índices para la matriz");
    const Value index = EvalValue(*e.args[k]);
    if (IsNull(index)) RunFail(e.line, "índice nulo");
    const int64_t i = ToInteger(index, Regional()) - base->array->low;
    if (i < 0 || i >= static_cast<int64_t>(base->array->items.size())) {
      RunFail(e.line, "índice fuera de los límites de la matriz");
    }
    base = &base->array->items[static_cast<size_t>(i)];
  }
  return base;
}

// args[0] is the callee and args[1..] are the arguments. A library function's argument count is
// checked against its min and max, then every argument is evaluated to a plain value.
SValue Interpreter::EvalCall(const Expr& e) {
  const Expr& callee = *e.args[0];
  if (callee.kind == ExprKind::kName) {
    const Binding& b = callee.bind;
    switch (b.kind) {
      case Binding::kRoutine:
        return CallRoutine(e, *b.routine);
      case Binding::kResult:
        // Inside a function its own name is bound to the result. Used with arguments, it is a
        // recursive call of that function.
        if (b.routine) return CallRoutine(e, *b.routine);
        RunFail(e.line, "\"" + callee.name + "\" no es una función");
      case Binding::kBuiltin:
        return CallBuiltin(e, b.builtin);
      case Binding::kLibrary: {
        const int count = static_cast<int>(e.args.size()) - 1;
        if (count < b.function->min_arguments || count > b.function->max_arguments) {
          RunFail(e.line, "número de argumentos incorrecto para \"" + callee.name + "\"");
        }
        std::vector<Value> arguments;
        for (size_t i = 1; i < e.args.size(); ++i) arguments.push_back(EvalValue(*e.args[i]));
        return Plain(b.function->call(arguments, st_.host));
      }
      case Binding::kUnbound:
        RunFail(e.line, "función desconocida \"" + callee.name + "\"");
      default:
        RunFail(e.line, "\"" + callee.name + "\" no es una función");
    }
  }
  if (callee.kind == ExprKind::kMember) {
    SValue base = Eval(*callee.args[0]);
    if (!base.object) RunFail(e.line, "\"" + callee.name + "\" no es método de un objeto");
    std::vector<SValue> arguments;
    for (size_t i = 1; i < e.args.size(); ++i) {
      const Expr& argument = *e.args[i];
      // "[a, b]" passed to a method is an open array of its values.
      if (argument.kind == ExprKind::kSet) {
        auto items = std::make_shared<ArrayData>();
        for (size_t j = 0; j + 1 < argument.args.size(); j += 2) {
          if (argument.args[j + 1]) RunFail(e.line, "un conjunto con intervalos solo se admite tras \"in\"");
          items->items.push_back(Plain(EvalValue(*argument.args[j])));
        }
        SValue array;
        array.array = std::move(items);
        arguments.push_back(std::move(array));
      } else {
        arguments.push_back(Eval(argument));
      }
    }
    return CallMember(st_, *base.object, platform::AsciiUpper(callee.name), arguments, e.line);
  }
  RunFail(e.line, "la expresión no es una función");
}

// The argument count must match exactly, although Run would fill in defaults. Arguments are
// handled left to right. A by-ref argument is resolved to its storage now, so a var parameter
// given a[i] is fixed to the element i selects at the moment of the call.
SValue Interpreter::CallRoutine(const Expr& call, const Routine& routine) {
  const size_t count = call.args.size() - 1;
  if (count != routine.params.size()) {
    RunFail(call.line, "\"" + routine.name + "\" espera " + std::to_string(routine.params.size()) + " argumentos");
  }
  std::vector<SValue> arguments(count);
  std::vector<SValue*> refs(count, nullptr);
  for (size_t i = 0; i < count; ++i) {
    const Expr& arg = *call.args[i + 1];
    if (routine.params[i].by_ref) {
      refs[i] = Place(arg);
      if (!refs[i]) RunFail(call.line, "el argumento " + std::to_string(i + 1) + " de \"" + routine.name +
                                           "\" debe ser una variable");
    } else {
      arguments[i] = Eval(arg);
    }
  }
  return Interpreter(st_).Run(routine, frame_->sender, std::move(arguments), std::move(refs),
                              OuterFor(routine, call.line));
}

// Gives the storage of a variable name, or of an element reached by indexing into an array.
// Anything else yields null: constants, members, characters of text.
SValue* Interpreter::Place(const Expr& e) {
  if (e.kind == ExprKind::kName) {
    switch (e.bind.kind) {
        case Binding::kLocal:
      case Binding::kResult:
        return &SlotOf(e.bind.slot);
      case Binding::kGlobal:
        return &st_.globals[e.bind.slot];
      case Binding::kOuter:
        return &SlotIn(OuterFrame(e.bind.level, e.line), e.bind.slot);
      default:
        return nullptr;
    }
  }
  if (e.kind == ExprKind::kIndex) {
    SValue* base = Place(*e.args[0]);
    if (!base || !base->array) return nullptr;
    return Element(base, e, 1);
  }
  return nullptr;
}

// Finds the declared type of an assignment target for Coerce. An outer variable walks `parent`
// links `level` times from the current routine. A parameter slot is below the parameter count, and
// a local is found by its slot. Any other expression gets kVariantType.
const TypeSpec& Interpreter::TypeOf(const Expr& e) const {
  if (e.kind == ExprKind::kIndex) {
    // An element: the base's type, one array level per index.
    const TypeSpec* type = &TypeOf(*e.args[0]);
    for (size_t k = 1; k < e.args.size(); ++k) {
      if (type->kind != TypeSpec::kArray || !type->element) return kVariantType;
      type = type->element.get();
    }
    return *type;
  }
  if (e.kind != ExprKind::kName) return kVariantType;
  const Binding& b = e.bind;
  if (b.kind == Binding::kGlobal) return st_.script->program().globals[b.slot].type;
  const Routine* routine = frame_->routine;
  if (b.kind == Binding::kOuter) {
    for (int i = 0; i < b.level && routine; ++i) routine = routine->parent;
    if (!routine) return kVariantType;
    if (b.slot == routine->result_slot) return routine->result;
  }
  if (b.kind == Binding::kResult) return routine->result;
  if (b.kind == Binding::kLocal || b.kind == Binding::kOuter) {
    const size_t params = routine->params.size();
    if (static_cast<size_t>(b.slot) < params) return routine->params[b.slot].type;
    for (const VarDecl& local : routine->locals)
      if (local.slot == b.slot) return local.type;
  }
  return kVariantType;
}

// An array is deep-copied on every coercion, so assignment and value parameters never alias.
// Objects pass by reference. For an integer target, null gives 0, a bool gives 1 or 0, and a date
// gives its whole days truncated toward zero (2.75 → 2, -1.5 → -1). Text is parsed as a date with
// the regional formats, and parsing that fails is a fault.
SValue Interpreter::Coerce(SValue v, const TypeSpec& type, int line) const {
  if (v.array) {
    if (type.kind != TypeSpec::kArray && type.kind != TypeSpec::kVariant) RunFail(line, "una matriz no se puede asignar aquí");
    v.array = DeepCopy(*v.array);  // arrays are values
    return v;
  }
  if (v.object) {
    if (type.kind != TypeSpec::kObject && type.kind != TypeSpec::kVariant) RunFail(line, "un objeto no se puede asignar aquí");
    return v;
  }
  const auto& regional = Regional();
  Value& value = v.value;
  try {
    switch (type.kind) {
      case TypeSpec::kInteger:
        if (IsNull(value)) value = int64_t{0};
        else if (const auto* b = std::get_if<bool>(&value)) value = int64_t{*b ? 1 : 0};
        else if (const auto* d = std::get_if<DateTime>(&value)) value = static_cast<int64_t>(std::trunc(d->days));
        else value = ToInteger(value, regional);
        break;
      case TypeSpec::kFloat:
        value = IsNull(value) ? 0.0 : ToDouble(value, regional);
        break;
      case TypeSpec::kString:
        // Bools become "True" or "False", the same words kSet writes.
        if (const auto* b = std::get_if<bool>(&value)) value = std::string(*b ? "True" : "False");
        else value = ValueToText(value, regional);
        break;
      case TypeSpec::kBoolean:
        value = IsTrue(value, regional);
        break;
      case TypeSpec::kDate:
        if (IsNull(value)) {
          value = DateTime{0};
        } else if (const auto* s = std::get_if<std::string>(&value)) {
          auto date = TextToDateTime(*s, regional);
          if (!date) RunFail(line, "'" + *s + "' no es una fecha válida");
          value = *date;
        } else if (!std::holds_alternative<DateTime>(value)) {
          value = DateTime{ToDouble(value, regional)};
        }
        break;
      case TypeSpec::kArray:
        RunFail(line, "solo una matriz se puede asignar a una matriz");
      default:
        break;
    }
  } catch (const ExpressionError& e) {
    RunFail(line, e.what());
  }
  return v;
}

// A named target is coerced to its declared type. A member target is handed to SetMember as given,
// with no coercion here. An indexed target goes to an array element, then a character of text,
// then an object's "[]:=" member.
void Interpreter::Assign(const Expr& target, SValue value, int line) {
  switch (target.kind) {
    case ExprKind::kName: {
      SValue* place = Place(target);
      if (!place) RunFail(line, "no se puede asignar un valor a \"" + target.name + "\"");
      *place = Coerce(std::move(value), TypeOf(target), line);
      return;
    }
    case ExprKind::kMember: {
      SValue base = Eval(*target.args[0]);
      if (!base.object) RunFail(line, "\"" + target.name + "\" no es propiedad de un objeto");
      SetMember(st_, *base.object, platform::AsciiUpper(target.name), value, line);
      return;
    }
    case ExprKind::kIndex: {
      const Expr& base_expr = *target.args[0];
      SValue* base = Place(base_expr);
      if (base && base->array) {
        SValue* element = Place(target);
        *element = Coerce(std::move(value), TypeOf(target), line);
        return;
      }
      if (target.args.size() != 2) RunFail(line, "solo se admite un índice");
      if (base && !base->object) {
        // The variable's own text is changed in place. The new text of the value may be several
        // characters or none, so the length can change. A null index counts as 0 and fails the
        // bounds check.
        auto* text = std::get_if<std::string>(&base->value);
        if (!text) RunFail(line, "solo se pueden indexar textos, matrices y listas");
        const Value index = EvalValue(*target.args[1]);
        const int64_t i = IsNull(index) ? 0 : ToInteger(index, Regional());
        const size_t at = i >= 1 ? CharacterOffset(*text, i - 1) : std::string::npos;
        if (at == std::string::npos) RunFail(line, "índice fuera de los límites del texto");
        if (value.object || value.array) RunFail(line, "se esperaba un carácter");
        text->replace(at, CharacterEnd(*text, at) - at, ValueToText(value.value, Regional()));
        return;
      }
      SValue object = Eval(base_expr);
      if (!object.object) RunFail(line, "solo se pueden indexar textos, matrices y listas");
      CallMember(st_, *object.object, "[]:=", {Plain(EvalValue(*target.args[1])), value}, line);
      return;
    }
    default:
      RunFail(line, "no se puede asignar un valor a esta expresión");
  }
}


// `count` excludes the callee and is zero for the empty call EvalName builds. `place` requires a
// variable argument, and `integer` reads null as 0.
SValue Interpreter::CallBuiltin(const Expr& call, Builtin builtin) {
  const size_t count = call.args.empty() ? 0 : call.args.size() - 1;
  const auto arg = [&](size_t i) -> const Expr& { return *call.args[i + 1]; };
  const auto need = [&](size_t low, size_t high) {
    if (count < low || count > high) RunFail(call.line, "número de argumentos incorrecto");
  };
  const auto& regional = Regional();
  const auto place = [&](size_t i) -> SValue& {
    SValue* p = Place(arg(i));
    if (!p) RunFail(call.line, "el argumento " + std::to_string(i + 1) + " debe ser una variable");
    return *p;
  };
  const auto integer = [&](size_t i) -> int64_t {
    const Value v = EvalValue(arg(i));
    return IsNull(v) ? 0 : ToInteger(v, regional);
  };
  const auto text = [&](size_t i) -> std::string { return ValueToText(EvalValue(arg(i)), regional); };
  switch (builtin) {
    // The target is resolved before the step is evaluated, and a null target starts from 0. The
    // result comes from Arithmetic and is not coerced to the declared type: Inc(x, 2) with x = 5
    // gives 7.
    case Builtin::kInc:
    case Builtin::kDec: {
      need(1, 2);
      SValue& target = place(0);
      const Value step = count == 2 ? EvalValue(arg(1)) : Value(int64_t{1});
      if (target.object || target.array) RunFail(call.line, "Inc y Dec solo cambian números");
      const Value current = IsNull(target.value) ? Value(int64_t{0}) : target.value;
      target.value = Arithmetic(builtin == Builtin::kInc ? '+' : '-', current, step, regional);
      return SValue{};
    }
    // Positions count characters from 1. Nothing is removed when `from` < 1, length <= 0 or `from`
    // lies past the end, and a length running past the end is clipped. Delete(s, 2, 2) on "abcde"
    // gives "ade". The target always ends up as text.
    case Builtin::kDelete: {
      need(3, 3);
      SValue& target = place(0);
      std::string s = ValueToText(target.value, regional);
      const int64_t from = integer(1), length = integer(2);
      if (from >= 1 && length > 0) {
        const size_t at = CharacterOffset(s, from - 1);
        if (at != std::string::npos) {
          size_t end = at;
          for (int64_t i = 0; i < length && end < s.size(); ++i) end = CharacterEnd(s, end);
          s.erase(at, end - at);
        }
      }
      target.value = std::move(s);
      return SValue{};
    }
    // The piece is evaluated before the target is resolved. A position below 1 counts as 1, and
    // one past the end appends: Insert('X', s, 2) on "abc" gives "aXbc".
    case Builtin::kInsert: {
      need(3, 3);
      const std::string piece = text(0);
      SValue& target = place(1);
      std::string s = ValueToText(target.value, regional);
      int64_t at_char = integer(2);
      if (at_char < 1) at_char = 1;
      size_t at = CharacterOffset(s, at_char - 1);
      if (at == std::string::npos) at = s.size();
      s.insert(at, piece);
      target.value = std::move(s);
      CheckSize(target.value, call.line);
      return SValue{};
    }
    // The host variable receives an expression. Doubles and dates are written with %.17g, which
    // keeps every digit of the value, and a date is written as its day count. A null value leaves
    // the expression empty.
    case Builtin::kSet: {
      need(2, 2);
      const std::string name = text(0);
      const Value v = EvalValue(arg(1));
      std::string expression;
      // A text is the variable's expression; other values are written as
      // literals of the expression language.
      if (const auto* s = std::get_if<std::string>(&v)) expression = *s;
      else if (const auto* b = std::get_if<bool>(&v)) expression = *b ? "True" : "False";
      else if (const auto* i = std::get_if<int64_t>(&v)) expression = std::to_string(*i);
      else if (const auto* d = std::get_if<double>(&v)) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.17g", *d);
        expression = buffer;
      } else if (const auto* t = std::get_if<DateTime>(&v)) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.17g", t->days);
        expression = buffer;
      }
      st_.host.SetVariable(name, expression);
      return SValue{};
    }
    case Builtin::kGet: {
      need(1, 1);
      const std::string name = text(0);
      Value out;
      if (!st_.host.Variable(name, out)) RunFailUnknownVariable(call.line, "variable desconocida \"" + name + "\"", name);
      return Plain(std::move(out));
    }
    // The message goes to the host log.
    case Builtin::kShowMessage:
      need(1, 1);
      st_.host.Log(text(0));
      return SValue{};
    case Builtin::kShowModal:
      // The arguments are neither checked nor evaluated.
      return Plain(int64_t{1});  // mrOk: no dialog shows in an unattended run
    // An array gives its declared bounds. Text gives 1 and its length in UTF-8 characters, so
    // High("año") is 3.
    case Builtin::kLow:
    case Builtin::kHigh: {
      need(1, 1);
      SValue v = Eval(arg(0));
      if (v.array) {
        const int64_t low = v.array->low;
        return Plain(builtin == Builtin::kLow ? low : low + static_cast<int64_t>(v.array->items.size()) - 1);
      }
      if (const auto* s = std::get_if<std::string>(&v.value)) {
        return Plain(builtin == Builtin::kLow ? int64_t{1} : static_cast<int64_t>(platform::Utf8Length(*s)));
      }
      RunFail(call.line, "Low y High esperan una matriz o un texto");
    }
    // The date may be a DateTime or a number of days. Year, month and day are written as integers
    // to the three variable arguments.
    case Builtin::kDecodeDate: {
      need(4, 4);
      const Value v = EvalValue(arg(0));
      DateTime date{IsNull(v) ? 0 : ToDouble(v, regional)};
      if (const auto* t = std::get_if<DateTime>(&v)) date = *t;
      const DateParts parts = DecodeDateTime(date);
      place(1).value = int64_t{parts.year};
      place(2).value = int64_t{parts.month};
      place(3).value = int64_t{parts.day};
      return SValue{};
    }
    // Only the chosen branch is evaluated.
    case Builtin::kIif:
      need(3, 3);
      return EvalBool(arg(0)) ? Eval(arg(1)) : Eval(arg(2));
    // The argument is returned unchanged.
    case Builtin::kCast: {
      need(1, 1);
      return Eval(arg(0));
    }
    // Inside a handler this is the message of the innermost exception being handled; outside any
    // handler it is empty text.
    case Builtin::kExceptionMessage:
      need(0, 0);
      if (st_.handling.empty()) return Plain(std::string());
      return Plain(st_.handling.back().object->data->message);
    case Builtin::kNone:
      break;
  }
  RunFail(call.line, "función no admitida");
}

}  // namespace

// The entry point has no outer frame and no var arguments, so every argument is coerced to its
// parameter type and missing ones get defaults.
SValue RunRoutine(ScriptRun::State& state, const Routine& routine, const SValue* sender,
                  std::vector<SValue> arguments) {
  return Interpreter(state).Run(routine, sender, std::move(arguments), {});
}

}  // namespace report::script
