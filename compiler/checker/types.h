// The types of the kz language and the symbols the checker declares.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "parser/ast.h"

namespace kzc {

enum class TKind {
  Error,
  Void,
  Int,       // 32-bit signed
  Bool,
  Char,
  Real,      // 64-bit
  Enum,
  Subrange,  // of Int, Char, Bool or an enumeration; byte is 0..255 of Int
  Array,
  Record,
  Pointer,
  String,    // bounded: `capacity` places and a free count
  HeapStr,   // a string whose capacity is in the descriptor before it (a heap string, or a `string` parameter)
  Chars,     // `capacity` characters, blank-padded
  StrValue,  // the value of a string expression that is no variable: a literal, a concatenation, a slice
  Text,
  Nil,
};

struct Field {
  std::string name;
  const Type* type;
};

struct Type {
  TKind kind = TKind::Error;
  int id = 0;
  std::string name;    // the declared name, empty for an anonymous type
  std::string module;  // the module that declared it
  int64_t low = 0, high = 0;  // Subrange and Enum bounds; Array index bounds
  const Type* base = nullptr;  // Subrange: the ordinal type; Array: element; Pointer: target
  const Type* index = nullptr; // Array index type
  std::vector<Field> fields;
  std::vector<std::string> enumNames;
  int64_t capacity = 0;  // String, Chars
  bool hasInit = false;
  ConstValue init;  // the type's initial value
};

enum class SymKind { Const, Type, Var, Param, Proc, Builtin };

enum class Builtin {
  None, Len, Trim, TrimLeft, TrimRight, Find, Ord, Chr, Succ, Pred, Abs, New, Dispose,
  OpenOut, OpenIn, Close, Eof, Eoln, ReadLine, ExitCode,
  Raise, Reraise, ExcCode, ExcName, ExcInfo, ExcText, AtExit,
  OpenRead, OpenWrite, OpenAppend, OpenStr, Delete, Rename, ReadInt, ReadReal, ReadChar, ArgCount, Arg, Trunc,
};

struct Symbol {
  SymKind kind = SymKind::Var;
  std::string name;
  Position pos;
  const Type* type = nullptr;  // Const, Var, Param: its type; Type: the type; Proc: the result (or Void)
  ConstValue value;            // Const; Var: the initial value when hasInit
  bool hasInit = false;
  bool exported = false;
  bool readonly = false;  // an exported variable that importers may only read
  bool byRef = false;     // Param
  bool global = false;
  bool imported = false;  // declared by an imported module
  bool used = false;
  bool loopControl = false;
  Builtin builtin = Builtin::None;
  std::string module;  // the declaring module
  std::string cname;   // its name in C
  std::vector<Symbol*> params;  // Proc
  Decl* decl = nullptr;
  int procIndex = -1;  // Var/Param: the index of its procedure in the module, -1 for module level
  int parentProc = -1;  // Proc: the procedure it is nested in (an index in the module), -1 for none
};

// Owns every type of a compilation.
class TypePool {
 public:
  TypePool();
  Type* Make(TKind kind);
  const Type* error() const { return error_; }
  const Type* voidType() const { return void_; }
  const Type* intType() const { return int_; }
  const Type* boolType() const { return bool_; }
  const Type* charType() const { return char_; }
  const Type* realType() const { return real_; }
  const Type* byteType() const { return byte_; }
  const Type* textType() const { return text_; }
  const Type* nilType() const { return nil_; }
  const Type* strValue() const { return strValue_; }
  const Type* heapStr() const { return heapStr_; }

 private:
  std::vector<std::unique_ptr<Type>> types_;
  Type *error_, *void_, *int_, *bool_, *char_, *real_, *byte_, *text_, *nil_, *strValue_, *heapStr_;
};

bool IsOrdinal(const Type* t);
// The type a subrange is of; the type itself for other types.
const Type* OrdinalBase(const Type* t);
bool IsIntegral(const Type* t);  // Int or a subrange of it
bool IsNumeric(const Type* t);
bool IsStringLike(const Type* t);  // a string of any form, or a character
bool IsString(const Type* t);      // String, HeapStr, Chars or StrValue
// The least and greatest value of an ordinal type.
int64_t OrdinalLow(const Type* t);
int64_t OrdinalHigh(const Type* t);
bool SameType(const Type* a, const Type* b);
// How a type is written in a message or an interface file.
std::string TypeName(const Type* t);
// True when a value of the type lives in one byte (uint8_t in C).
bool IsByteSized(const Type* t);
// True when the type contains a file (which cannot be copied).
bool ContainsText(const Type* t);

}  // namespace kzc
