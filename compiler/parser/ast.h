// The syntax tree of one kz source file.  The checker fills in the fields
// marked "checked".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "source/source_file.h"

namespace kzc {

struct Type;
struct Symbol;

// A constant value: an ordinal (integers, characters, booleans, enumeration
// values), a real, a string, an aggregate (the fields of a record or the
// elements of an array, in order), or nil.
struct ConstValue {
  enum class Kind { None, Ordinal, Real, String, Aggregate, Nil } kind = Kind::None;
  int64_t ordinal = 0;
  double real = 0;
  std::string text;
  std::vector<ConstValue> elements;
};

enum class ExprKind {
  IntLit, RealLit, StringLit, CharLit, BoolLit, NilLit,
  Name,       // name
  Field,      // kids[0].name
  Index,      // kids[0][kids[1]]
  Slice,      // kids[0][kids[1] .. kids[2]]; kids[1] may be null (from 1)
  Deref,      // kids[0]^
  Call,       // name(kids...)
  Unary,      // op kids[0]
  Binary,     // kids[0] op kids[1]
  RecordAgg,  // (names[i]: kids[i], ...)
  ArrayAgg,   // [kids...]
};

enum class Op { None, Add, Sub, Mul, RealDiv, Div, Mod, Eq, Ne, Lt, Le, Gt, Ge, And, Or, Not, Neg, Pos };

struct Expr {
  ExprKind kind;
  Position pos;
  Op op = Op::None;
  std::string name;
  int64_t integer = 0;
  bool tooLarge = false;
  double real = 0;
  std::string text;
  std::vector<std::string> names;  // field names of a record aggregate
  std::vector<Position> namePositions;
  std::vector<std::unique_ptr<Expr>> kids;
  // checked
  const Type* type = nullptr;
  Symbol* symbol = nullptr;       // Name: what it names; Call: the procedure
  bool isConst = false;
  ConstValue value;
};
using ExprPtr = std::unique_ptr<Expr>;

struct TypeExpr;
using TypeExprPtr = std::unique_ptr<TypeExpr>;

struct FieldDecl {
  std::string name;
  Position pos;
  TypeExprPtr type;
};

struct TypeExpr {
  enum class Kind { Named, Enum, Subrange, Array, Record, Pointer, String, Chars } kind;
  Position pos;
  std::string name;                // Named
  std::vector<std::string> names;  // Enum
  std::vector<Position> namePositions;
  ExprPtr low, high;               // Subrange; String/Chars: low is the capacity (may be null: a string of run-time capacity)
  TypeExprPtr index, element;      // Array (index), Array element, Pointer target
  std::vector<FieldDecl> fields;   // Record
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

struct CaseLabel {
  ExprPtr low, high;  // high null for a single value
};
struct CaseArm {
  Position pos;
  std::vector<CaseLabel> labels;
  Block body;
};

struct WriteItem {
  ExprPtr value, width, fraction;
};

struct Stmt {
  enum class Kind { Assign, Call, If, Case, While, Repeat, For, Return, Halt, Write, Assert, Try, Goto, Label } kind;
  Position pos;
  ExprPtr target, value;            // Assign; Write (Str): target is the string; Call: value is the call; Return/Halt: value; For: target is the variable
  std::vector<ExprPtr> conditions;  // If: one per branch; While/Repeat: one
  std::vector<Block> blocks;        // If: one per condition; While/Repeat/For: one
  Block elseBlock;
  bool hasElse = false;
  std::vector<CaseArm> arms;
  ExprPtr from, to;  // For bounds
  bool down = false;
  enum class WriteKind { Write, Writeln, Page, Str } writeKind = WriteKind::Write;
  std::vector<WriteItem> items;  // Write; Str: target is the string written into
  ExprPtr message;  // Assert
  std::string label;  // Goto, Label: the label's name
  // Try: blocks[0] is the protected region, arms the handlers (their labels
  // name exceptions: CaseLabel::names), elseBlock the handler of every other.
  std::vector<std::vector<std::string>> handlerNames;
  std::vector<std::vector<Position>> handlerPositions;
  // checked: Try: the codes each arm takes (indices into the code list); Goto: non-local
  std::vector<std::vector<int>> handlerCodes;
  bool nonLocal = false;
  int labelProc = -1;  // Goto: the procedure whose label it reaches
};

struct Param {
  std::string name;
  Position pos;
  bool byRef = false;
  TypeExprPtr type;
};

struct Decl;
using DeclPtr = std::unique_ptr<Decl>;

struct Decl {
  enum class Kind { Const, Type, Var, Proc, Check } kind;
  Position pos;
  bool exported = false;
  bool readonly = false;
  std::vector<std::string> names;  // Var: several; others: one
  std::vector<Position> namePositions;
  TypeExprPtr type;  // Const (optional), Type, Var, Proc result (optional)
  ExprPtr value;     // Const value, Type initial value, Var initial value
  std::vector<Param> params;
  std::vector<DeclPtr> locals;
  Block body;
  bool hasBody = false;
  Position endPos;  // the 'end' of a procedure body
  bool checkOn = false;  // Check: the checks `names` are turned on or off
  // checked
  std::vector<Symbol*> symbols;
};

struct Import {
  std::string name;
  Position pos;
};

struct Unit {
  enum class Kind { Program, Module, Interface } kind = Kind::Program;
  std::string name;
  Position pos;
  int file = -1;
  std::vector<Import> imports;
  std::vector<DeclPtr> decls;
  Block mainBody, initBody, finalBody;
  bool hasInit = false, hasFinal = false;
  Position mainPos, initPos, finalPos;
  bool usesReals = false;  // an interface: the module writes or computes reals
};

}  // namespace kzc
