#pragma once

// The tree of a compiled script: routines, statements and expressions, with
// every name bound to what it refers to once the whole script is read.
// Internal to the script module.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "report/base/value.h"
#include "report/expr/expr_functions.h"

namespace report::script {

constexpr int kMaxNesting = 200;  // deeper nesting is refused (stack safety)
constexpr int kMaxHeight = 256;   // so are taller expressions ("1 + 1 + ... + 1")
constexpr int64_t kMaxArrayItems = 100000;  // elements of one array, all its dimensions together


// Where a script object lives in the model: a page, a band of a page, or a
// view of a band (band -1: a view placed on the page itself).
struct ObjectPath {
  int page = -1, band = -1, view = -1;
  bool operator==(const ObjectPath&) const = default;
};

enum class ObjectKind {
  kView,
  kBand,
  kPage,
  kReport,
  kEngine,
  kDataSet,    // by its user name, found when the script runs
  kField,      // FieldByName('F') of a dataset
  kVariables,  // Report.Variables
  kQuery,      // a query component of the template: a dataset with a statement
  kParameter,  // ParamByName('P') of a template's query: `part` holds the parameter
  kClass,      // a class the script creates objects of: TStringList, Exception
  kStringList, // a TStringList the script created: `data` holds its lines
  kException,  // an exception object: `data` holds its message
  kDialog,     // a dialog page: path.page is its index in the model's dialogs
  kControl,    // a control of a dialog page: path.page, path.view
};

// The state of an object the script created (a string list, an exception).
// Shared by every reference to the object.
struct ObjectData {
  std::vector<std::string> lines;
  size_t bytes = 0;  // of the lines, each with its line break
  std::string message;
  int line = 0;  // where an exception was raised
};

// An object as the script holds it. `part` names the sub-object reached
// through it, upper case: "FONT", "FRAME", "FILL", "MEMO", "LINES",
// "DISPLAYFORMAT"; empty for the object itself.
struct ObjectRef {
  ObjectRef() = default;
  ObjectRef(ObjectKind k, ObjectPath p, std::string n, std::string sub, std::shared_ptr<ObjectData> d = nullptr)
      : kind(k), path(p), name(std::move(n)), part(std::move(sub)), data(std::move(d)) {}

  ObjectKind kind = ObjectKind::kView;
  ObjectPath path;
  std::string name;  // datasets and fields: dataset user name; field: `part` holds the field
  std::string part;
  std::shared_ptr<ObjectData> data;  // kStringList, kException
};

struct TypeSpec {
  enum Kind { kVariant, kInteger, kFloat, kString, kBoolean, kDate, kArray, kObject } kind = kVariant;
  int64_t low = 0, high = -1;                // arrays
  std::shared_ptr<const TypeSpec> element;  // arrays
};

struct Expr;
struct Stmt;
struct Routine;
using ExprPtr = std::unique_ptr<Expr>;
using StmtPtr = std::unique_ptr<Stmt>;

// Script functions and procedures beyond the expression library's: those
// that change their arguments, reach the run's state, take arrays or
// evaluate only the argument they choose.
enum class Builtin {
  kNone,
  kInc, kDec, kDelete, kInsert, kDecodeDate,  // change their arguments
  kSet, kGet, kShowMessage, kShowModal,
  kLow, kHigh, kIif, kCast, kExceptionMessage,
};

// What a name in the script refers to, found after the whole script is read.
struct Binding {
  enum Kind {
    kUnbound,
    kLocal,      // slot of the current call
    kGlobal,     // slot of the script's globals
    kConstant,   // `value`
    kRoutine,    // a procedure or function of the script
    kBuiltin,    // `builtin`
    kLibrary,    // a function of the expression library
    kObject,     // `object`
    kSender,     // the object whose event runs
    kVariable,   // a report variable or system variable (Page, Line#...)
    kResult,     // Result, or a function's own name inside it
    kOuter,      // slot `slot` of the routine `level` levels out (nested routines)
  } kind = kUnbound;
  int slot = 0;
  int level = 0;  // kOuter
  Value value;
  const Routine* routine = nullptr;
  Builtin builtin = Builtin::kNone;
  const FunctionInfo* function = nullptr;
  ObjectRef object;
};

enum class ExprKind {
  kLiteral,   // value
  kNil,
  kName,      // name, bound
  kAngle,     // <Name> or <DS."Field">: name (and field)
  kMember,    // args[0].name
  kIndex,     // args[0][args[1..]]
  kCall,      // args[0](args[1..]) where args[0] is a name or a member
  kUnary,     // op args[0]: '-', '+', '!'
  kBinary,    // args[0] op args[1], operator characters as the expression language's
  kSet,       // [a, b..c]: args in pairs (low, high or null)
  kIn,        // args[0] in args[1] (a kSet)
};

struct Expr {
  ExprKind kind = ExprKind::kLiteral;
  int line = 0;
  Value value;
  std::string name, field;
  char op = 0;
  std::vector<ExprPtr> args;
  int height = 1;  // of the tree below, itself included
  Binding bind;  // kName; kMember on a model object: the member's object
};

enum class StmtKind {
  kEmpty, kAssign, kCall, kIf, kCase, kFor, kWhile, kRepeat, kBlock, kExit, kBreak, kContinue, kWith,
  kTry,    // body: the protected block; branches: "on" handlers; otherwise: except block, or
           // finally block when `downto` (finally) is set
  kRaise,  // value: the exception, or null to raise the one being handled again
};

// A case branch; in a try statement, an "on E: Class do" handler: `name`
// the variable (may be empty), `class_name` the class.
struct CaseBranch {
  std::vector<std::pair<ExprPtr, ExprPtr>> labels;  // value, or low..high
  StmtPtr body;
  std::string name, class_name;
  int slot = -1;  // the handler variable's slot in the routine
};

struct Stmt {
  StmtKind kind = StmtKind::kEmpty;
  int line = 0;
  ExprPtr target;     // assign target, call, for variable, with object
  ExprPtr value;      // assign value, condition, case selector, for start
  ExprPtr limit;      // for end
  bool downto = false;
  std::vector<StmtPtr> body;  // block, then branch, loop body (one), repeat body
  StmtPtr otherwise;          // else branch
  std::vector<CaseBranch> branches;
};

struct VarDecl {
  std::string name;
  TypeSpec type;
  ExprPtr initial;
  int line = 0;
  int slot = 0;
};

struct Param {
  std::string name;
  bool by_ref = false;
  TypeSpec type;
};

struct Routine {
  std::string name;
  const Routine* parent = nullptr;  // the routine a nested routine is declared in
  std::map<std::string, const Routine*> nested_by_name;  // its own nested routines, upper case
  int line = 0;
  bool is_function = false;
  TypeSpec result;
  std::vector<Param> params;  // slots 0..n-1
  std::vector<VarDecl> locals;  // slots n.. ; then "on E" handler variables; result slot last
  std::map<std::string, Value> constants;  // by upper-case name
  StmtPtr body;
  int slot_count = 0;
  int result_slot = -1;
  bool has_code = false;  // its body holds a statement
  bool reachable = false;  // the main block or an event reaches it: its names are checked
  bool bound = false;
};

struct Program {
  std::vector<VarDecl> globals;
  std::map<std::string, Value> constants;                   // by upper-case name
  std::vector<std::unique_ptr<Routine>> routines;           // nested ones too, after their parent
  std::map<std::string, const Routine*> routine_by_name;    // upper case
  Routine main;  // the main block; its slots are the globals
};

// Reads the text of a script into a program with unbound names. Throws
// ScriptError naming the line of the first fault.
std::unique_ptr<Program> Parse(std::string_view text);

}  // namespace report::script
