// Compiling a script: parsing it, then binding every name to what it refers
// to. Routines that the main block or an event reaches are checked when the
// template loads: an unknown name there is a ScriptError. Routines that
// nothing reaches (dialog handlers, designer leftovers) bind what they can;
// the rest fails only if they ever run.

#include <cmath>
#include <utility>

#include "platform/text_case.h"
#include "report/script/script.h"
#include "report/script/script_run.h"
#include "report/script/script_tree.h"

namespace report {
namespace script {
namespace {

// A name, spelt in upper case because BindName compares it with the upper-cased identifier, bound
// to a fixed Value.
struct NamedConstant {
  const char* name;
  Value value;
};

// Predeclared names a script may use without declaring them. BindName tries these only after the
// script's own names, routines, builtins, library functions, Engine and Report, so any of those
// with the same name shadows an entry here.
const NamedConstant kConstants[] = {
    {"TRUE", true}, {"FALSE", false}, {"NULL", Value()}, {"UNASSIGNED", Value()},
    {"MAXINT", int64_t{2147483647}},
    {"CLBLACK", int64_t{0x000000}}, {"CLMAROON", int64_t{0x000080}}, {"CLGREEN", int64_t{0x008000}},
    {"CLOLIVE", int64_t{0x008080}}, {"CLNAVY", int64_t{0x800000}}, {"CLPURPLE", int64_t{0x800080}},
    {"CLTEAL", int64_t{0x808000}}, {"CLGRAY", int64_t{0x808080}}, {"CLSILVER", int64_t{0xC0C0C0}},
    {"CLRED", int64_t{0x0000FF}}, {"CLLIME", int64_t{0x00FF00}}, {"CLYELLOW", int64_t{0x00FFFF}},
    {"CLBLUE", int64_t{0xFF0000}}, {"CLFUCHSIA", int64_t{0xFF00FF}}, {"CLAQUA", int64_t{0xFFFF00}},
    {"CLWHITE", int64_t{0xFFFFFF}}, {"CLLTGRAY", int64_t{0xC0C0C0}}, {"CLDKGRAY", int64_t{0x808080}},
    {"CLMONEYGREEN", int64_t{0xC0DCC0}}, {"CLSKYBLUE", int64_t{0xF0CAA6}}, {"CLCREAM", int64_t{0xF0FBFF}},
    {"CLMEDGRAY", int64_t{0xA4A0A0}}, {"CLNONE", int64_t{0x1FFFFFFF}}, {"CLTRANSPARENT", int64_t{0x1FFFFFFF}},
    {"CLBTNFACE", int64_t{-16777201}}, {"CLWINDOW", int64_t{-16777211}}, {"CLWINDOWTEXT", int64_t{-16777208}},
    {"FSBOLD", int64_t{1}}, {"FSITALIC", int64_t{2}}, {"FSUNDERLINE", int64_t{4}}, {"FSSTRIKEOUT", int64_t{8}},
    {"HALEFT", int64_t{0}}, {"HARIGHT", int64_t{1}}, {"HACENTER", int64_t{2}}, {"HABLOCK", int64_t{3}},
    {"VATOP", int64_t{0}}, {"VABOTTOM", int64_t{1}}, {"VACENTER", int64_t{2}},
    {"FTLEFT", int64_t{1}}, {"FTRIGHT", int64_t{2}}, {"FTTOP", int64_t{4}}, {"FTBOTTOM", int64_t{8}},
    {"FKTEXT", int64_t{0}}, {"FKNUMERIC", int64_t{1}}, {"FKDATETIME", int64_t{2}}, {"FKBOOLEAN", int64_t{3}},
    {"MRNONE", int64_t{0}}, {"MROK", int64_t{1}}, {"MRCANCEL", int64_t{2}}, {"MRYES", int64_t{6}},
    {"MRNO", int64_t{7}}, {"RFREPLACEALL", int64_t{1}}, {"RFIGNORECASE", int64_t{2}},
    {"FR1CM", 37.7953}, {"FR1MM", 3.77953}, {"FR01CM", 3.77953}, {"FR1IN", 96.0}, {"FR01IN", 9.6},
    {"FR1CHARX", 9.6}, {"FR1CHARY", 17.0},
};

// Upper-case name of a routine the interpreter runs itself.
struct NamedBuiltin {
  const char* name;
  Builtin builtin;
};

// Builtins are tried after the script's routines, so a script routine called Inc replaces the
// builtin. The cast builtin is not listed: any TFRX-prefixed name binds to it.
const NamedBuiltin kBuiltins[] = {
    {"INC", Builtin::kInc}, {"DEC", Builtin::kDec}, {"DELETE", Builtin::kDelete},
    {"INSERT", Builtin::kInsert}, {"DECODEDATE", Builtin::kDecodeDate}, {"SET", Builtin::kSet},
    {"GET", Builtin::kGet}, {"SHOWMESSAGE", Builtin::kShowMessage}, {"SHOWMODAL", Builtin::kShowModal},
    {"LOW", Builtin::kLow}, {"HIGH", Builtin::kHigh}, {"IIF", Builtin::kIif},
    {"EXCEPTIONMESSAGE", Builtin::kExceptionMessage},
};

// The classes a script creates objects of, by upper-case name.
const char* const kClasses[][2] = {{"TSTRINGLIST", "TStringList"}, {"EXCEPTION", "Exception"}};

// Bindings that name storage a by-reference argument can write to: a routine slot, a global, a
// function result, or a slot of an enclosing routine.
bool IsVariable(const Binding& b) {
  return b.kind == Binding::kLocal || b.kind == Binding::kGlobal || b.kind == Binding::kResult ||
         b.kind == Binding::kOuter;
}

// Report variables a script may name even though no template variable declares them; they bind as
// kVariable, like declared ones.
const char* const kSystemVariables[] = {"PAGE", "LINE", "TOTALPAGES"};

// Walks a parsed Program once, turning each name into a Binding and rewriting members used inside
// "with". In strict mode an unknown name or a bad call fails compilation. In lax mode it is left
// unbound.
class Binder {
 public:
  // Gathers, in upper case, every dataset name the model mentions: designed datasets, and those
  // named by bands and by the views inside bands. It gathers queries by both name and user name,
  // and report variables. Duplicates are harmless because lookups take the first match.
  Binder(Program& program, const ReportModel& model) : program_(program), model_(model) {
    for (const auto& name : model.designed_datasets) datasets_.push_back(platform::AsciiUpper(name));
    for (const TemplateQuery& query : model.queries) {
      queries_.push_back(platform::AsciiUpper(query.name));
      queries_.push_back(platform::AsciiUpper(query.user_name));
    }
    for (const Page& page : model.pages) {
      for (const Band& band : page.bands) {
        if (!band.dataset_name.empty()) datasets_.push_back(platform::AsciiUpper(band.dataset_name));
        for (const View& view : band.views)
          if (!view.dataset_name.empty()) datasets_.push_back(platform::AsciiUpper(view.dataset_name));
      }
    }
    // Variables with a category set are not collected, so their names do not bind as report
    // variables.
    for (const Variable& variable : model.variables)
      if (!variable.category) variables_.push_back(platform::AsciiUpper(variable.name));
  }

  void Run();

 private:
  // Every compile error carries the script line. No unknown variable is recorded.
  [[noreturn]] void Fail(int line, const std::string& what) const {
    throw ScriptError("Error en el script, línea " + std::to_string(line) + ": " + what);
  }
  // The reachable flag makes each routine enter the work list at most once, so recursive and
  // mutual calls cannot loop. The const_cast is needed because bindings hold const Routine
  // pointers.
  void Reach(const Routine* routine) {
    if (routine && !routine->reachable) {
      const_cast<Routine*>(routine)->reachable = true;
      pending_.push_back(const_cast<Routine*>(routine));
    }
  }
  void BindRoutine(Routine& routine, bool strict);
  void BindStmt(Stmt& s);
  void BindExpr(Expr& e, bool callee = false);
  void BindName(Expr& e);
  bool FindObject(const std::string& name, ObjectRef& out) const;
  // Gives each routine its slots: parameters, locals, the result.
  void Layout(Routine& routine);
  // A parameter, local or the result of `routine` (not the main block)
  // called `name`: its slot, or -1.
  int SlotIn(const Routine& routine, const std::string& name, const std::string& key) const;
  // `with` objects around the statement being bound, innermost last.
  std::vector<const Expr*> with_;
  // "on E: Exception do" variables around the statement: name, slot.
  std::vector<std::pair<std::string, int>> handler_vars_;

  Program& program_;
  const ReportModel& model_;
  // The routine whose body is being bound; names are looked up in it first.
  Routine* routine_ = nullptr;
  // Whether unknown names and bad calls throw; lax binding is for routines nothing reaches.
  bool strict_ = true;
  std::vector<std::string> datasets_, variables_;
  std::vector<std::string> queries_;  // the template's own query components
  // Routines reached but not yet bound, taken last-in first-out.
  std::vector<Routine*> pending_;
};

// Lookup order decides which object a shared name binds to. For each page it checks views inside
// bands, then the page's own views. Next come bands and page names across all pages, then dialogs
// and their controls, then queries, then datasets. Paths are {page, band, view}, with -1 where a
// level is absent; dialogs put their index first. Model objects keep the model's spelling. Queries
// and datasets get no path and keep the script's spelling.
bool Binder::FindObject(const std::string& name, ObjectRef& out) const {
  for (size_t p = 0; p < model_.pages.size(); ++p) {
    const Page& page = model_.pages[p];
    for (size_t b = 0; b < page.bands.size(); ++b) {
      for (size_t v = 0; v < page.bands[b].views.size(); ++v) {
        if (platform::SameTextIgnoringCase(page.bands[b].views[v].name, name)) {
          out.kind = ObjectKind::kView;
          out.path = {static_cast<int>(p), static_cast<int>(b), static_cast<int>(v)};
          out.name = page.bands[b].views[v].name;
          return true;
        }
      }
    }
    for (size_t v = 0; v < page.views.size(); ++v) {
      if (platform::SameTextIgnoringCase(page.views[v].name, name)) {
        out.kind = ObjectKind::kView;
        out.path = {static_cast<int>(p), -1, static_cast<int>(v)};
        out.name = page.views[v].name;
        return true;
      }
    }
  }
  for (size_t p = 0; p < model_.pages.size(); ++p) {
    const Page& page = model_.pages[p];
    for (size_t b = 0; b < page.bands.size(); ++b) {
      if (platform::SameTextIgnoringCase(page.bands[b].name, name)) {
        out.kind = ObjectKind::kBand;
        out.path = {static_cast<int>(p), static_cast<int>(b), -1};
        out.name = page.bands[b].name;
        return true;
      }
    }
    if (platform::SameTextIgnoringCase(page.name, name)) {
      out.kind = ObjectKind::kPage;
      out.path = {static_cast<int>(p), -1, -1};
      out.name = page.name;
      return true;
    }
  }
  // Dialog pages and their controls, read as the designer left them.
  for (size_t d = 0; d < model_.dialogs.size(); ++d) {
    const DialogPage& dialog = model_.dialogs[d];
    if (platform::SameTextIgnoringCase(dialog.name, name)) {
      out.kind = ObjectKind::kDialog;
      out.path = {static_cast<int>(d), -1, -1};
      out.name = dialog.name;
      return true;
    }
    for (size_t c = 0; c < dialog.controls.size(); ++c) {
      if (platform::SameTextIgnoringCase(dialog.controls[c].name, name)) {
        out.kind = ObjectKind::kControl;
        out.path = {static_cast<int>(d), -1, static_cast<int>(c)};
        out.name = dialog.controls[c].name;
        return true;
      }
    }
  }
  // Queries are checked before datasets, so a name that is both binds as a query.
  const std::string key = platform::AsciiUpper(name);
  for (const std::string& query : queries_) {
    if (query == key) {
      out.kind = ObjectKind::kQuery;
      out.name = name;
      return true;
    }
  }
  for (const std::string& dataset : datasets_) {
    if (dataset == key) {
      out.kind = ObjectKind::kDataSet;
      out.name = name;
      return true;
    }
  }
  return false;
}

// The order matters. Handlers named by the objects are queued first, globals and routine slots are
// numbered, and the main block is bound strictly. Then every queued routine is bound strictly, and
// binding may queue more. What is left is bound laxly.
void Binder::Run() {
  // The handlers the objects name are reached by the events.
  auto reach_handlers = [&](const std::vector<std::pair<std::string, std::string>>& attributes) {
    for (const auto& [key, value] : attributes) {
      // A case-sensitive prefix test: only attributes whose key starts with "On" name handlers. A
      // handler without code is not reached, so it is never checked strictly.
      if (key.rfind("On", 0) != 0) continue;
      auto it = program_.routine_by_name.find(platform::AsciiUpper(value));
      if (it != program_.routine_by_name.end() && it->second->has_code) Reach(it->second);
    }
  };
  reach_handlers(model_.attributes);
  for (const Page& page : model_.pages) {
    reach_handlers(page.attributes);
    for (const View& view : page.views) reach_handlers(view.attributes);
    for (const Band& band : page.bands) {
      reach_handlers(band.attributes);
      for (const View& view : band.views) reach_handlers(view.attributes);
    }
  }
  // Globals are numbered 0, 1, 2… in declaration order.
  int slot = 0;
  for (VarDecl& global : program_.globals) global.slot = slot++;
  // Slots first: a nested routine may be bound before the routine around it.
  for (auto& routine : program_.routines) Layout(*routine);
  BindRoutine(program_.main, true);
  while (!pending_.empty()) {
    Routine* next = pending_.back();
    pending_.pop_back();
    BindRoutine(*next, true);
  }
  // These are the routines that nothing reached strictly. A call from a laxly bound routine does
  // not reach anything either, because Reach runs only in strict mode.
  for (auto& routine : program_.routines) {
    if (!routine->bound) BindRoutine(*routine, false);
  }
}

// Parameters take slots 0 to n-1, then locals, then the result. For example, a function with 2
// parameters and 3 locals puts its locals in slots 2, 3 and 4 and its result in 5, and slot_count
// is 6. Named exception handlers add slots later.
void Binder::Layout(Routine& routine) {
  int slot = static_cast<int>(routine.params.size());
  for (VarDecl& local : routine.locals) local.slot = slot++;
  routine.result_slot = routine.is_function ? slot++ : -1;
  routine.slot_count = slot;
}

// Looks up in the same order Layout assigned the slots. A function's result answers both to RESULT
// and to the function's own name.
int Binder::SlotIn(const Routine& routine, const std::string& name, const std::string& key) const {
  for (size_t i = 0; i < routine.params.size(); ++i) {
    if (platform::SameTextIgnoringCase(routine.params[i].name, name)) return static_cast<int>(i);
  }
  for (const VarDecl& local : routine.locals) {
    if (platform::SameTextIgnoringCase(local.name, name)) return local.slot;
  }
  if (routine.is_function && (key == "RESULT" || platform::SameTextIgnoringCase(routine.name, name))) {
    return routine.result_slot;
  }
  return -1;
}

// Marks the routine bound before binding it, and restores the binder's current routine and mode
// afterwards.
void Binder::BindRoutine(Routine& routine, bool strict) {
  routine.bound = true;
  Routine* saved = routine_;
  const bool saved_strict = strict_;
  routine_ = &routine;
  strict_ = strict;
  if (&routine != &program_.main) {
    for (VarDecl& local : routine.locals)
      if (local.initial) Fail(local.line, "construcción no admitida \"variable local con valor inicial\"");
  } else {
    for (VarDecl& global : program_.globals) {
      if (global.initial) {
        BindExpr(*global.initial);
        // The value is checked after binding and must be a literal or a unary expression, such as
        // -1. A bare name, even a named constant, stays kName and fails.
        if (global.initial->kind != ExprKind::kLiteral && global.initial->kind != ExprKind::kUnary) {
          Fail(global.line, "el valor inicial de \"" + global.name + "\" no es constante");
        }
      }
    }
  }
  BindStmt(*routine.body);
  routine_ = saved;
  strict_ = saved_strict;
}

void Binder::BindStmt(Stmt& s) {
  if (s.target) {
    if (s.kind == StmtKind::kWith) {
      BindExpr(*s.target);
      // with TfrxMemoView(Sender) do: the cast keeps the object.
      if (s.target->kind == ExprKind::kCall && s.target->args.size() == 2 &&
          s.target->args[0]->bind.kind == Binding::kBuiltin && s.target->args[0]->bind.builtin == Builtin::kCast) {
        ExprPtr inner = std::move(s.target->args[1]);
        s.target = std::move(inner);
      }
      const Binding::Kind kind = s.target->bind.kind;
      // A with target must be a plain name bound to a model object, Sender, or a script variable
      // whose object is only known at run time.
      if (s.target->kind != ExprKind::kName || (kind != Binding::kObject && kind != Binding::kSender &&
                                                 kind != Binding::kLocal && kind != Binding::kGlobal &&
                                                 kind != Binding::kOuter)) {
        Fail(s.line, "\"with\" solo se admite con un objeto del informe");
      }
      with_.push_back(s.target.get());
      for (auto& body : s.body) BindStmt(*body);
      with_.pop_back();
      return;
    }
    BindExpr(*s.target, s.kind == StmtKind::kCall);
    if (s.kind == StmtKind::kFor) {
      const Binding::Kind kind = s.target->bind.kind;
      // kUnbound is allowed so that a lax routine with an unknown loop variable still binds.
      if (kind != Binding::kLocal && kind != Binding::kGlobal && kind != Binding::kOuter && kind != Binding::kUnbound) {
        Fail(s.line, "la variable de \"for\" debe ser una variable del script");
      }
    }
  }
  if (s.value) BindExpr(*s.value);
  if (s.limit) BindExpr(*s.limit);
  for (auto& body : s.body) BindStmt(*body);
  if (s.otherwise) BindStmt(*s.otherwise);
  // Case labels may be ranges, low..high, and both ends are bound. Try handlers share this
  // structure.
  for (CaseBranch& branch : s.branches) {
    for (auto& [low, high] : branch.labels) {
      BindExpr(*low);
      if (high) BindExpr(*high);
    }
    if (s.kind == StmtKind::kTry && !branch.name.empty()) {
      // The handler's variable gets a slot of its own in the routine.
      branch.slot = routine_->slot_count++;
      handler_vars_.emplace_back(branch.name, branch.slot);
      BindStmt(*branch.body);
      handler_vars_.pop_back();
      continue;
    }
    BindStmt(*branch.body);
  }
}

void Binder::BindExpr(Expr& e, bool callee) {
  (void)callee;
  switch (e.kind) {
    case ExprKind::kName:
      BindName(e);
      return;
    case ExprKind::kMember: {
      BindExpr(*e.args[0]);
      const Expr& base = *e.args[0];
      // A member of a model object is checked now: a misspelt property
      // would otherwise fail only on the rows that reach it.
      if (base.kind == ExprKind::kName && base.bind.kind == Binding::kObject) {
        const ObjectRef& ref = base.bind.object;
        const std::string member = platform::AsciiUpper(e.name);
        const bool known = ref.kind == ObjectKind::kDialog || ref.kind == ObjectKind::kControl
                               ? KnownDialogMember(model_, ref, member)
                               : KnownMember(ref.kind, ref.part, member);
        if (!known && strict_) {
          Fail(e.line, "propiedad o método desconocido \"" + base.name + "." + e.name + "\"");
        }
      }
      return;
    }
    case ExprKind::kCall: {
      Expr& callee_expr = *e.args[0];
      BindExpr(callee_expr, true);
      for (size_t i = 1; i < e.args.size(); ++i) BindExpr(*e.args[i]);
      if (callee_expr.kind == ExprKind::kName) {
        const Binding& b = callee_expr.bind;
        const int count = static_cast<int>(e.args.size()) - 1;
        // A function's own name bound as its result counts as a routine here, so calling it with
        // arguments is a recursive call and is checked the same way.
        if (b.kind == Binding::kRoutine || (b.kind == Binding::kResult && b.routine)) {
          // Arguments are args minus the callee. For example, a two-parameter routine called with
          // three arguments gives a count of 3 and fails with "espera 2 argumentos".
          if (count != static_cast<int>(b.routine->params.size()) && strict_) {
            Fail(e.line, "\"" + callee_expr.name + "\" espera " + std::to_string(b.routine->params.size()) +
                             " argumentos");
          }
          // The loop stops at whichever runs out first, parameters or arguments, so a wrong count
          // in lax mode cannot read past either.
          for (size_t i = 0; i < b.routine->params.size() && i + 1 < e.args.size(); ++i) {
            if (!b.routine->params[i].by_ref) continue;
            const Expr& arg = *e.args[i + 1];
            // A by-reference argument must be a variable or an indexed element, so the routine has
            // somewhere to write back.
            const bool variable = arg.kind == ExprKind::kIndex || (arg.kind == ExprKind::kName && IsVariable(arg.bind));
            if (!variable && strict_) Fail(e.line, "el argumento " + std::to_string(i + 1) + " de \"" +
                                                      callee_expr.name + "\" debe ser una variable");
          }
        } else if (b.kind == Binding::kLibrary) {
          if ((count < b.function->min_arguments || count > b.function->max_arguments) && strict_) {
            Fail(e.line, "número de argumentos incorrecto para \"" + callee_expr.name + "\"");
          }
        } else if (b.kind == Binding::kConstant || b.kind == Binding::kVariable) {
          if (strict_) Fail(e.line, "\"" + callee_expr.name + "\" no es una función");
        }
      }
      return;
    }
    default:
      // Other expressions just bind their children; absent children are null and skipped.
      for (auto& arg : e.args)
        if (arg) BindExpr(*arg);
      return;
  }
}

// Resolution order, first match wins. Inside a routine: with-members, handler variables,
// parameters, locals, constants, the result, names of enclosing routines, visible nested routines,
// Sender. Then globals, script constants, top-level routines, builtins, library functions, Engine
// and Report. Then predeclared constants, model objects, report variables, system variables,
// classes and TFRX casts.
void Binder::BindName(Expr& e) {
  const std::string key = platform::AsciiUpper(e.name);
  Binding& b = e.bind;
  Routine& routine = *routine_;
  // Inside `with`: a member of the object comes first.
  for (auto it = with_.rbegin(); it != with_.rend(); ++it) {
    const Binding& object = (*it)->bind;
    // An object known only when the script runs (Sender, a variable) may be
    // a view or a band.
    const bool dialog = object.kind == Binding::kObject &&
                        (object.object.kind == ObjectKind::kDialog || object.object.kind == ObjectKind::kControl);
    const bool member = dialog ? KnownDialogMember(model_, object.object, key)
                        : object.kind == Binding::kObject
                            ? KnownMember(object.object.kind, "", key)
                            : KnownMember(ObjectKind::kView, "", key) || KnownMember(ObjectKind::kBand, "", key);
    if (member) {
      auto base = std::make_unique<Expr>();
      base->kind = ExprKind::kName;
      base->line = e.line;
      base->name = (*it)->name;
      base->bind = object;
      e.kind = ExprKind::kMember;
      e.args.push_back(std::move(base));
      return;
    }
  }
  // Innermost handler first, so an inner handler's variable hides an outer one of the same name.
  for (auto it = handler_vars_.rbegin(); it != handler_vars_.rend(); ++it) {
    if (platform::SameTextIgnoringCase(it->first, e.name)) {
      b.kind = Binding::kLocal;
      b.slot = it->second;
      return;
    }
  }
  // The main block has no parameters, locals or result, and Sender binds only inside a routine.
  if (&routine != &program_.main) {
    for (size_t i = 0; i < routine.params.size(); ++i) {
      if (platform::SameTextIgnoringCase(routine.params[i].name, e.name)) {
        b.kind = Binding::kLocal;
        b.slot = static_cast<int>(i);
        return;
      }
    }
    for (const VarDecl& local : routine.locals) {
      if (platform::SameTextIgnoringCase(local.name, e.name)) {
        b.kind = Binding::kLocal;
        b.slot = local.slot;
        return;
      }
    }
    if (auto it = routine.constants.find(key); it != routine.constants.end()) {
      b.kind = Binding::kConstant;
      b.value = it->second;
      return;
    }
    if (routine.is_function && (key == "RESULT" || platform::SameTextIgnoringCase(routine.name, e.name))) {
      b.kind = Binding::kResult;
      b.slot = routine.result_slot;
      b.routine = &routine;  // called with arguments, the name is a recursive call
      return;
    }
    // A nested routine sees the names of the routines around it.
    int level = 0;
    for (const Routine* outer = routine.parent; outer; outer = outer->parent) {
      ++level;
      if (const int slot = SlotIn(*outer, e.name, key); slot >= 0) {
        b.kind = Binding::kOuter;
        b.slot = slot;
        b.level = level;
        return;
      }
      if (auto it = outer->constants.find(key); it != outer->constants.end()) {
        b.kind = Binding::kConstant;
        b.value = it->second;
        return;
      }
    }
    // Searches nested routines from this scope outward, so a routine can call its siblings and
    // those declared in any enclosing routine.
    for (const Routine* scope = &routine; scope; scope = scope->parent) {
      if (auto it = scope->nested_by_name.find(key); it != scope->nested_by_name.end()) {
        b.kind = Binding::kRoutine;
        b.routine = it->second;
        if (strict_) Reach(it->second);
        return;
      }
    }
    if (key == "SENDER") {
      b.kind = Binding::kSender;
      return;
    }
  }
  // Globals come after everything local, so a local or parameter hides a global of the same name.
  for (const VarDecl& global : program_.globals) {
    if (platform::SameTextIgnoringCase(global.name, e.name)) {
      b.kind = Binding::kGlobal;
      b.slot = global.slot;
      return;
    }
  }
  if (auto it = program_.constants.find(key); it != program_.constants.end()) {
    b.kind = Binding::kConstant;
    b.value = it->second;
    return;
  }
  if (auto it = program_.routine_by_name.find(key); it != program_.routine_by_name.end()) {
    b.kind = Binding::kRoutine;
    b.routine = it->second;
    if (strict_) Reach(it->second);
    return;
  }
  for (const NamedBuiltin& builtin : kBuiltins) {
    if (key == builtin.name) {
      b.kind = Binding::kBuiltin;
      b.builtin = builtin.builtin;
      return;
    }
  }
  if (const FunctionInfo* function = FindFunction(e.name)) {
    b.kind = Binding::kLibrary;
    b.function = function;
    return;
  }
  // Engine and Report bind as objects of their own kinds, not through the model.
  if (key == "ENGINE" || key == "REPORT") {
    b.kind = Binding::kObject;
    b.object.kind = key == "ENGINE" ? ObjectKind::kEngine : ObjectKind::kReport;
    b.object.name = e.name;
    return;
  }
  for (const NamedConstant& constant : kConstants) {
    if (key == constant.name) {
      b.kind = Binding::kConstant;
      b.value = constant.value;
      return;
    }
  }
  // Model objects come after the predeclared constants, so an object named like one of them binds
  // as the constant.
  if (FindObject(e.name, b.object)) {
    b.kind = Binding::kObject;
    return;
  }
  for (const std::string& variable : variables_) {
    if (variable == key) {
      b.kind = Binding::kVariable;
      return;
    }
  }
  for (const char* system : kSystemVariables) {
    if (key == system) {
      b.kind = Binding::kVariable;
      return;
    }
  }
  for (const auto& [upper, name] : kClasses) {
    if (key == upper) {
      b.kind = Binding::kObject;
      b.object.kind = ObjectKind::kClass;
      b.object.name = name;
      return;
    }
  }
  // Casts to the report's classes keep the object: TfrxMemoView(Sender).
  if (key.rfind("TFRX", 0) == 0) {
    b.kind = Binding::kBuiltin;
    b.builtin = Builtin::kCast;
    return;
  }
  // In lax mode the binding is left as the parser made it.
  if (strict_) Fail(e.line, "identificador desconocido \"" + e.name + "\"");
}

}  // namespace
}  // namespace script

// Private: only Compile builds a Script, and only from a program that bound without error.
Script::Script(std::unique_ptr<script::Program> program) : program_(std::move(program)) {}
Script::~Script() = default;

// Parses, binds, then decides whether anything is left to run. The whole model is needed because
// binding resolves names of its objects, datasets and variables.
std::shared_ptr<const Script> Script::Compile(const ReportModel& model) {
  std::unique_ptr<script::Program> program;
  try {
    program = script::Parse(model.script);
    script::Binder(*program, model).Run();
  } catch (const ScriptError& e) {
    // Only the Pascal-like language is understood; a script in another that
    // has code reads as faulty Pascal.
    if (!model.script_language.empty() && !platform::SameTextAsciiIgnoringCase(model.script_language, "PascalScript")) {
      throw ScriptError(std::string(e.what()) + " (lenguaje de script no admitido \"" + model.script_language + "\")");
    }
    throw;
  }
  // Memo texts may call any function of the script, so one with code is
  // enough to keep the script.
  bool live = program->main.has_code;
  for (const auto& routine : program->routines) live = live || routine->has_code;
  if (!live) return nullptr;
  // Built with new because the constructor is private and make_shared cannot reach it.
  return std::shared_ptr<const Script>(new Script(std::move(program)));
}

}  // namespace report
