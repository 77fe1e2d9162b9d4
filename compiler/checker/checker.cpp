/*
 * Takes a parsed module and settles what its names and expressions mean: names are bound to
 * symbols, expressions get a type and, where it can be computed, a constant value, and mistakes go
 * to the diagnostics. Check makes a Checker and calls Run, which brings in the imports, checks
 * declarations in source order, then the bodies, and at the end writes the interface text and its
 * digest. Control runs from declarations through statements to CheckExpr, which annotates the tree
 * in place, so type, isConst and value may be read only after that call. The error type marks what
 * could not be checked and keeps one mistake from being reported again further up. The scope
 * stack, the current procedure's index and the depth counters are shared by the methods, and
 * CheckProcBody saves and restores the per-procedure ones around nested bodies.
 */
#include "checker/checker.h"

#include <cmath>
#include <cstdio>
#include <set>

namespace kzc {

// A name's position here is its index in CheckSettings' value array: CheckDirective finds
// "integer" at 3 and sets value[3]. Reordering the names would make directives switch other
// checks.
const char* const kCheckNames[kCheckCount] = {"range", "index", "selector", "integer", "overflow", "substring"};

// The names a handler may give. CheckTry compares them letter by letter, case included, so "CASE"
// is known and "Case" is not.
const char* const kExceptionNames[] = {
    "Predefined", "Language", "System", "User", "Access", "Assignment", "BindUnbind", "Control", "File", "Format",
    "Nonstatic", "Numeric", "Variants", "Other", "ArrayIndex", "StringIndex", "Substring", "Pointer", "Field",
    "RefUndefined", "RefExists", "OrdinalValue", "StringOverflow", "SetOverflow", "StructuredValue", "Nonbindable",
    "AlreadyBound", "FileType", "Incomplete", "CASE", "GOTO", "UndefinedFile", "IncorrectMode", "UndefinedBuffer",
    "DirectAccess", "ReadOnly", "AtEndOfFile", "InputInteger", "InputNumber", "TotalWidth", "FracDigits", "Readstr",
    "Writestr", "TypeMismatch", "Subrange", "EmptyDomain", "ActualDiscriminant", "ParameterType", "ResultType",
    "NotConformable", "IntegerOverflow", "FloatingOverflow", "FloatingUnderflow", "IllegalValue", "Precision",
    "FixedVariant", "SchematicVariant", "DisposeVariant", "Date", "ResultUndefined", "LocalExtension",
    "AccessViolation", "StackOverflow", "AllocationFailure", "OSFailure", "Initialization", "Termination", "Threads",
    "LocalLimit",
};
// Taken from the array itself, so a name added above is found by CheckTry without a change here.
const int kExceptionNameCount = static_cast<int>(sizeof kExceptionNames / sizeof kExceptionNames[0]);

namespace {

// Integers, characters, booleans and enumeration values share this one form of constant: 'A' is
// ordinal 65, true is 1, the third name of an enumeration is 2. What the number means comes from
// the type kept beside it.
ConstValue Ordinal(int64_t v) {
  ConstValue c;
  c.kind = ConstValue::Kind::Ordinal;
  c.ordinal = v;
  return c;
}
ConstValue RealValue(double v) {
  ConstValue c;
  c.kind = ConstValue::Kind::Real;
  c.real = v;
  return c;
}
ConstValue StringValue(std::string s) {
  ConstValue c;
  c.kind = ConstValue::Kind::String;
  c.text = std::move(s);
  return c;
}

// Constants are folded in 64 bits and tested afterwards. The sum, difference or product of two
// 32-bit values cannot overflow there, so 2147483647 + 1 arrives as 2147483648 and is refused
// rather than wrapped.
bool FitsInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Writes a string or character as a literal between the given quotes. The quote itself and the
// backslash get a backslash, other printable ASCII stays as it is, and the remaining bytes become
// \x with two hex digits, so a newline is \x0a and the result stays on one line.
std::string Quote(const std::string& s, char quote) {
  static const char hex[] = "0123456789abcdef";
  std::string out(1, quote);
  // The bytes are taken as unsigned: with a signed char, a byte above 0x7F would be negative and c
  // >> 4 would index before the start of hex.
  for (unsigned char c : s) {
    if (c == '\\' || c == static_cast<unsigned char>(quote)) {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out + quote;
}

// Made for one module and one call of Run. It holds references to the type pool, the diagnostics
// and the loader, which must outlive it, while the symbols and procedure records it makes go into
// the module and stay after it is gone.
class Checker {
 public:
  Checker(Module* module, TypePool& types, Diagnostics& diagnostics, const ModuleLoader& loader)
      : m_(module), types_(types), diag_(diagnostics), loader_(loader) {}

  // The order of the steps matters: imports must be in scope before the declarations that use
  // them, the declarations before the bodies, and the interface comes last because the bodies
  // still change what goes into it.
  void Run() {
    Unit& unit = m_->unit;
    // Set before a symbol is made, since NewSymbol, NewType and CName copy the module's name into
    // what they produce.
    m_->name = unit.name;
    m_->fromInterface = unit.kind == Unit::Kind::Interface;
    m_->usesReals = unit.usesReals;
    // Scope 0 holds the predeclared names, scope 1 the imported ones and scope 2 the module's own.
    // Procedures push more on top, so a size of exactly 3 means module level, which Declare and
    // the enumeration case of ResolveType rely on.
    scopes_.resize(3);
    DeclareUniverse();
    for (const Import& import : unit.imports) {
      if (import.name == unit.name) {
        diag_.Error(import.pos, "a module cannot import itself");
        continue;
      }
      // Compared with the modules loaded so far. An import whose loading failed is not in that
      // list, so naming it a second time asks the loader again.
      bool repeated = false;
      for (Module* other : m_->imports) repeated |= other->name == import.name;
      if (repeated) {
        diag_.Error(import.pos, "'" + import.name + "' is imported twice");
        continue;
      }
      Module* other = loader_(import.name, import.pos);
      // No message is given here for a null module. The names it would have brought are then
      // unknown to the rest of the check.
      if (!other) continue;
      m_->imports.push_back(other);
      for (Symbol* s : other->exports) {
        // insert keeps the first symbol under a name. The same symbol arriving through two imports
        // is no conflict; two different symbols with one name are.
        auto [it, fresh] = scopes_[1].insert({s->name, s});
        if (!fresh && it->second != s)
          diag_.Error(import.pos, "'" + s->name + "' is exported by both " + it->second->module + " and " +
                                      other->name);
      }
    }
    // Only the heads of procedures are handled here. A constant or type must stand before its use,
    // apart from the target of a pointer, which may come later.
    for (DeclPtr& d : unit.decls) CheckDecl(*d, true);
    // With true, a pointer target that is still unknown is reported now, so no pointer is left
    // waiting when the bodies are checked.
    ResolvePendingPointers(true);
    // Bodies after every module-level name is known, so that procedures may
    // call the ones declared after them.
    for (DeclPtr& d : unit.decls)
      if (d->kind == Decl::Kind::Proc && d->hasBody && !d->symbols.empty()) CheckProcBody(*d);
    // The main, init and final parts are checked as procedures without a symbol. The suffix gives
    // the latter two names such as "m.init" for a module m.
    if (unit.kind == Unit::Kind::Program) CheckPart(unit.mainBody, unit.name, unit.mainPos);
    if (unit.hasInit) CheckPart(unit.initBody, unit.name + ".init", unit.initPos);
    if (unit.hasFinal) CheckPart(unit.finalBody, unit.name + ".final", unit.finalPos);
    if (unit.kind == Unit::Kind::Program)
      for (DeclPtr& d : unit.decls)
        if (d->exported) diag_.Error(d->pos, "a program exports nothing; only a module can");
    // After an error a variable may look unused only because its statement was dropped.
    if (diag_.ErrorCount() == 0)
      for (Symbol* g : m_->globals)
        if (!g->used && !g->exported && !g->imported) diag_.Warning(g->pos, "variable '" + g->name + "' is never used");
    // Has to be last: a body can still set usesReals, which shows in the interface's first line,
    // and CheckVisible needs the complete list of exports to tell whether a type is among them.
    BuildInterface();
  }

 private:
  // ---- symbols and scopes ----

  Symbol* NewSymbol(SymKind kind, const std::string& name, const Position& pos) {
    // The module owns the symbol through a unique_ptr, so the raw pointers kept in scopes,
    // declarations and expressions stay valid while the vector grows.
    m_->symbols.push_back(std::make_unique<Symbol>());
    Symbol* s = m_->symbols.back().get();
    s->kind = kind;
    s->name = name;
    s->pos = pos;
    s->module = m_->name;
    return s;
  }

  // Enters a symbol in the innermost scope. A symbol with an empty name is left out silently, and
  // on a duplicate the first one stays in force, so later uses refer to the earlier declaration.
  void Declare(Symbol* s) {
    if (s->name.empty()) return;
    auto& scope = scopes_.back();
    auto [it, fresh] = scope.insert({s->name, s});
    if (!fresh) {
      diag_.Error(s->pos, "'" + s->name + "' is already declared in this scope");
      return;
    }
    // Only module-level names are held against the imports. A parameter or local may hide an
    // imported name, and a module-level name may hide a predeclared one, because Lookup reaches
    // the inner scope first.
    if (scopes_.size() == 3 && scopes_[1].count(s->name))
      diag_.Error(s->pos, "'" + s->name + "' is already declared by the imported module " +
                              scopes_[1][s->name]->module);
  }

  // Searches from the innermost scope outwards and returns null when the name is nowhere. The
  // message is left to the caller, who knows whether a type, a value or a procedure was wanted.
  Symbol* Lookup(const std::string& name) {
    // The test comes before the decrement, so the body sees size - 1 down to 0 and the unsigned
    // index is not used after it has wrapped.
    for (size_t i = scopes_.size(); i-- > 0;) {
      auto it = scopes_[i].find(name);
      if (it != scopes_[i].end()) return it->second;
    }
    return nullptr;
  }

  // Fills scope 0 directly instead of through Declare, which would put the names into the module's
  // own scope on top and make a redeclaration of one of them an error.
  void DeclareUniverse() {
    auto type = [this](const char* name, const Type* t) {
      Symbol* s = NewSymbol(SymKind::Type, name, Position{});
      s->type = t;
      scopes_[0][name] = s;
    };
    type("int", types_.intType());
    type("byte", types_.byteType());
    type("bool", types_.boolType());
    type("char", types_.charType());
    type("real", types_.realType());
    type("text", types_.textType());
    // Adding a builtin takes an entry here and a case in CheckBuiltinCall, and if it gives no
    // value, a place in the isProcedure list there as well.
    const std::pair<const char*, Builtin> builtins[] = {
        {"len", Builtin::Len},         {"trim", Builtin::Trim},       {"triml", Builtin::TrimLeft},
        {"trimr", Builtin::TrimRight}, {"find", Builtin::Find},       {"ord", Builtin::Ord},
        {"chr", Builtin::Chr},         {"succ", Builtin::Succ},       {"pred", Builtin::Pred},
        {"abs", Builtin::Abs},         {"new", Builtin::New},         {"dispose", Builtin::Dispose},
        {"openout", Builtin::OpenOut}, {"openin", Builtin::OpenIn},   {"close", Builtin::Close},
        {"eof", Builtin::Eof},         {"eoln", Builtin::Eoln},       {"readln", Builtin::ReadLine},
        {"exitcode", Builtin::ExitCode},
        {"raise", Builtin::Raise},         {"reraise", Builtin::Reraise},     {"exccode", Builtin::ExcCode},
        {"excname", Builtin::ExcName},     {"excinfo", Builtin::ExcInfo},     {"exctext", Builtin::ExcText},
        {"atexit", Builtin::AtExit},       {"openread", Builtin::OpenRead},   {"openwrite", Builtin::OpenWrite},
        {"openappend", Builtin::OpenAppend}, {"openstr", Builtin::OpenStr},   {"delete", Builtin::Delete},
        {"rename", Builtin::Rename},       {"readint", Builtin::ReadInt},     {"readreal", Builtin::ReadReal},
        {"readchar", Builtin::ReadChar},   {"argcount", Builtin::ArgCount},   {"arg", Builtin::Arg},
        {"trunc", Builtin::Trunc},
    };
    for (const auto& [name, b] : builtins) {
      Symbol* s = NewSymbol(SymKind::Builtin, name, Position{});
      s->builtin = b;
      scopes_[0][name] = s;
    }
  }

  // The C name of a module-level thing: x in module m becomes k_m__x, so equal names in two
  // modules do not meet in the generated C.
  std::string CName(const std::string& name) const { return "k_" + m_->name + "__" + name; }

  // ---- types ----

  const Type* ResolveType(TypeExpr& te, int depth = 0) {
    // The result is the error type when something is wrong, so callers test its kind and not for
    // null. A named type gives back the very object it was declared with; the other forms make a
    // new one, apart from the shared string without capacity.
    switch (te.kind) {
      case TypeExpr::Kind::Named: {
        // An empty name yields the error type without a message.
        if (te.name.empty()) return types_.error();
        Symbol* s = Lookup(te.name);
        if (!s) {
          diag_.Error(te.pos, "unknown type '" + te.name + "'");
          return types_.error();
        }
        s->used = true;
        if (s->kind != SymKind::Type) {
          diag_.Error(te.pos, "'" + te.name + "' is not a type");
          return types_.error();
        }
        return s->type;
      }
      // The values are numbered from 0 in the order written, and each name is declared as a
      // constant in the scope where the type stands, next to the other names of that scope.
      case TypeExpr::Kind::Enum: {
        Type* t = NewType(TKind::Enum);
        t->low = 0;
        // Three names give low 0 and high 2.
        t->high = static_cast<int64_t>(te.names.size()) - 1;
        if (te.names.size() > 256) diag_.Error(te.pos, "an enumeration has at most 256 values");
        for (size_t i = 0; i < te.names.size(); ++i) {
          t->enumNames.push_back(te.names[i]);
          Symbol* c = NewSymbol(SymKind::Const, te.names[i], te.namePositions[i]);
          c->type = t;
          c->value = Ordinal(static_cast<int64_t>(i));
          c->global = scopes_.size() == 3;
          Declare(c);
          // Remembered so that CheckTypeDecl or CheckVarDecl can export the names along with the
          // declaration they came from.
          pendingEnumConsts_.push_back(c);
        }
        return t;
      }
      case TypeExpr::Kind::Subrange: {
        CheckExpr(*te.low);
        CheckExpr(*te.high);
        const Type* lowType = te.low->type;
        if (lowType->kind == TKind::Error || te.high->type->kind == TKind::Error) return types_.error();
        // The test for an ordinal type looks at the low bound only; the high bound is held to the
        // same base type just below.
        if (!te.low->isConst || !te.high->isConst || !IsOrdinal(lowType)) {
          diag_.Error(te.pos, "the bounds of a subrange are constants of an ordinal type");
          return types_.error();
        }
        if (!SameType(OrdinalBase(lowType), OrdinalBase(te.high->type))) {
          diag_.Error(te.high->pos, "the bounds of a subrange are of one type");
          return types_.error();
        }
        // Equal bounds are fine: 5..5 has one value, 5..4 is refused. High is thus at least low,
        // which the element counts taken from array bounds depend on.
        if (te.low->value.ordinal > te.high->value.ordinal) {
          diag_.Error(te.pos, "the subrange is empty: its low bound is above its high bound");
          return types_.error();
        }
        Type* t = NewType(TKind::Subrange);
        // The base is what OrdinalBase gives, not the bound's own type, so a bound that is a
        // constant of another subrange leads to the type beneath that one.
        t->base = OrdinalBase(lowType);
        t->low = te.low->value.ordinal;
        t->high = te.high->value.ordinal;
        return t;
      }
      case TypeExpr::Kind::Array: {
        // Index and element are both resolved before either is tested, so mistakes in both are
        // reported in one run.
        const Type* index = ResolveType(*te.index, depth + 1);
        const Type* element = ResolveType(*te.element, depth + 1);
        if (index->kind == TKind::Error || element->kind == TKind::Error) return types_.error();
        // Plain int is ordinal but refused as an index, since such an array would have 4294967296
        // elements.
        if (!IsOrdinal(index) || index->kind == TKind::Int) {
          diag_.Error(te.index->pos, "an array index is a subrange, an enumeration, char or bool");
          return types_.error();
        }
        // A string without a capacity has no size known at compile time, so it cannot be laid out
        // as an element.
        if (element->kind == TKind::Void || element->kind == TKind::HeapStr) {
          diag_.Error(te.element->pos, "a string of run-time capacity is reached through a pointer");
          return types_.error();
        }
        Type* t = NewType(TKind::Array);
        t->index = index;
        t->base = element;
        // The bounds are copied from the index type, so that index checks and SizeOf need only the
        // array: [3..7] gives 3 and 7, five elements.
        t->low = OrdinalLow(index);
        t->high = OrdinalHigh(index);
        return Limited(t, te.pos);
      }
      case TypeExpr::Kind::Record: {
        Type* t = NewType(TKind::Record);
        std::set<std::string> names;
        for (FieldDecl& f : te.fields) {
          const Type* ft = ResolveType(*f.type, depth + 1);
          if (ft->kind == TKind::HeapStr) {
            diag_.Error(f.type->pos, "a string of run-time capacity is reached through a pointer");
            // The field is kept with the error type instead of being dropped. A later use of its
            // name then passes quietly, where a missing field would bring a second message.
            ft = types_.error();
          }
          if (!names.insert(f.name).second) diag_.Error(f.pos, "field '" + f.name + "' is declared twice");
          t->fields.push_back({f.name, ft});
        }
        if (t->fields.empty()) diag_.Error(te.pos, "a record has at least one field");
        return Limited(t, te.pos);
      }
      case TypeExpr::Kind::Pointer: {
        const Type* target;
        // Only under ptr does a string without a capacity get a meaning of its own: the heap
        // string, whose capacity is given to new.
        if (te.element->kind == TypeExpr::Kind::String && !te.element->low) {
          target = types_.heapStr();
        } else if (te.element->kind == TypeExpr::Kind::Named && !te.element->name.empty() &&
                   !Lookup(te.element->name)) {
          // A type declared later, or the one being declared (a linked
          // list): the target is filled in at the end of the declaration.
          Type* t = NewType(TKind::Pointer);
          // The target stays the error type until ResolvePendingPointers fills it in, so following
          // the pointer before that gives no misleading message.
          t->base = types_.error();
          // Keeps a raw pointer into the syntax tree, which must therefore stay in place until the
          // target has been resolved. Only a name that is not visible at all waits here; a name
          // already visible, in an outer scope too, is bound at once.
          pendingPointers_.push_back({t, te.element.get(), te.pos});
          return t;
        } else {
          target = ResolveType(*te.element, depth + 1);
        }
        if (target->kind == TKind::Error) return target;
        if (ContainsText(target)) {
          diag_.Error(te.pos, "a file variable cannot be on the heap");
          return types_.error();
        }
        Type* t = NewType(TKind::Pointer);
        t->base = target;
        return t;
      }
      case TypeExpr::Kind::String: case TypeExpr::Kind::Chars: {
        bool isString = te.kind == TypeExpr::Kind::String;
        if (!te.low) {
          // The declarations of types, variables, results and reference parameters, and the array
          // and record cases, turn this type away. A value parameter keeps it and then takes
          // strings of differing capacities.
          if (isString) return types_.heapStr();  // only valid as a parameter; the caller checks
          return types_.error();
        }
        CheckExpr(*te.low);
        if (te.low->type->kind == TKind::Error) return types_.error();
        if (!te.low->isConst || !IsIntegral(te.low->type)) {
          diag_.Error(te.low->pos, "a capacity is an integer constant");
          return types_.error();
        }
        int64_t n = te.low->value.ordinal;
        // The upper limit is the one string literals and folded concatenations are held to, so a
        // constant that passed those tests fits the largest bounded string.
        if (n < 1 || n > 32760) {
          diag_.Error(te.low->pos, "a capacity is from 1 to 32760, not " + std::to_string(n));
          return types_.error();
        }
        Type* t = NewType(isString ? TKind::String : TKind::Chars);
        t->capacity = n;
        return t;
      }
    }
    return types_.error();
  }

  // Fills in the targets of the pointers whose type was not yet declared;
  // at the end of a declaration part, a name still unknown is an error.
  void ResolvePendingPointers(bool final) {
    // Collects the pointers that must go on waiting. With final set nothing is kept back, and
    // ResolveType itself reports a name that is still unknown.
    std::vector<PendingPointer> still;
    for (PendingPointer& p : pendingPointers_) {
      if (!final && !Lookup(p.target->name)) {
        still.push_back(p);
        continue;
      }
      // The stored targets are plain names, for which ResolveType adds nothing to
      // pendingPointers_. That is what makes it possible to call it while walking the list.
      const Type* target = ResolveType(*p.target);
      if (target->kind != TKind::Error && ContainsText(target)) {
        diag_.Error(p.pos, "a file variable cannot be on the heap");
        target = types_.error();
      }
      // Written into the existing pointer type, so whoever holds that type already, such as a
      // record's field, sees the target from now on.
      p.pointer->base = target;
    }
    pendingPointers_ = std::move(still);
  }

  // The bytes a variable of the type takes, about; big types are refused so
  // that no declaration makes an image the C compiler cannot hold.
  static double SizeOf(const Type* t) {
    // Counts in double because the product of nested array bounds can exceed 64 bits. A pointer
    // counts 8 and is not followed, so a record that points to itself ends the recursion. Ten
    // elements of string(20) count 10 * 22 = 220.
    switch (t->kind) {
      case TKind::Array: return static_cast<double>(t->high - t->low + 1) * SizeOf(t->base);
      case TKind::Record: {
        double n = 0;
        for (const Field& f : t->fields) n += SizeOf(f.type);
        return n;
      }
      case TKind::String: return static_cast<double>(t->capacity) + 2;
      case TKind::Chars: return static_cast<double>(t->capacity);
      case TKind::Text: return 64;
      default: return 8;
    }
  }
  // Returns the type, or the error type when its estimate passes 16777216 bytes. Since a char
  // counts 8 here like other scalars, an array of 2097152 chars just passes and one more element
  // is refused.
  const Type* Limited(const Type* t, const Position& at) {
    if (SizeOf(t) <= static_cast<double>(1 << 24)) return t;
    diag_.Error(at, "the type is too large: a variable of it takes more than 16 MB");
    return types_.error();
  }

  // Makes a type marked as this module's own. CheckVisible goes by that mark when it decides
  // whether a type has to be exported here.
  Type* NewType(TKind kind) {
    Type* t = types_.Make(kind);
    t->module = m_->name;
    m_->types.push_back(t);
    return t;
  }

  // ---- declarations ----

  void CheckDecl(Decl& d, bool global) {
    switch (d.kind) {
      case Decl::Kind::Const: return CheckConstDecl(d, global);
      case Decl::Kind::Type: return CheckTypeDecl(d, global);
      case Decl::Kind::Var: return CheckVarDecl(d, global);
      // Checks the head alone. Run and CheckProcBody go through the bodies in a second pass, when
      // the names of the whole declaration part are known.
      case Decl::Kind::Proc: return CheckProcDecl(d);
      case Decl::Kind::Check: return CheckDirective(d, global);
    }
  }

  // check NAME, ... on|off: the module's checks, or its procedure's.
  void CheckDirective(Decl& d, bool global) {
    // Settings of the module at module level, otherwise those of the procedure whose declarations
    // are being read. The reference points into the procs vector, so no procedure may be added
    // while it is in use.
    CheckSettings& settings = global || currentProc_ < 0 ? m_->checks : m_->procs[static_cast<size_t>(currentProc_)].checks;
    for (size_t i = 0; i < d.names.size(); ++i) {
      int kind = 0;
      while (kind < kCheckCount && d.names[i] != kCheckNames[kind]) ++kind;
      // Not found. An empty name is passed over without a message, and the remaining names of the
      // directive still take effect.
      if (kind == kCheckCount) {
        if (!d.names[i].empty())
          diag_.Error(d.namePositions[i], "unknown check '" + d.names[i] +
                                              "': range, index, selector, integer, overflow or substring");
        continue;
      }
      // A later directive overrides an earlier one for the same check.
      settings.value[kind] = d.checkOn ? 1 : 0;
    }
  }

  void CheckConstDecl(Decl& d, bool global) {
    // The declared type is worked out first, because a record or array value takes its shape from
    // the type expected of it.
    const Type* declared = d.type ? ResolveType(*d.type) : nullptr;
    CheckExpr(*d.value, declared);
    Symbol* s = NewSymbol(SymKind::Const, d.names[0], d.namePositions[0]);
    s->exported = d.exported;
    s->global = global;
    s->cname = CName(d.names[0]);
    s->type = d.value->type;
    if (d.value->type->kind != TKind::Error && !d.value->isConst) {
      diag_.Error(d.value->pos, "the value of a constant must be known at compile time");
      s->type = types_.error();
    } else if (declared && declared->kind != TKind::Error) {
      // The declared type is taken over only when the value can be stored in it. Otherwise the
      // constant keeps the value's own type and its later uses are checked against that.
      if (CheckAssignable(declared, *d.value, "the constant")) s->type = declared;
    }
    s->value = d.value->value;
    if (s->type->kind == TKind::StrValue) s->value.kind = ConstValue::Kind::String;
    // Declared after its value was checked, so a constant cannot refer to itself: the name inside
    // the value is looked up without it.
    Declare(s);
    d.symbols.push_back(s);
    if (s->type->kind == TKind::Array || s->type->kind == TKind::Record) m_->consts.push_back(s);
    if (s->exported) m_->exports.push_back(s);
  }

  void CheckTypeDecl(Decl& d, bool global) {
    // The list may still hold enumeration names from a procedure head or a constant's type,
    // neither of which clears it. They must not be exported with this declaration.
    pendingEnumConsts_.clear();
    const Type* t = ResolveType(*d.type);
    Symbol* s = NewSymbol(SymKind::Type, d.names[0], d.namePositions[0]);
    s->exported = d.exported;
    s->global = global;
    // Only a type without a name takes the declared one. In 'type a = b' the symbol a shares b's
    // type object and the name b stays on it, which is how the code below and BuildInterface tell
    // an alias from a new type.
    if (t->kind != TKind::Error && t->kind != TKind::HeapStr && t->name.empty()) {
      // The declaration names the type it makes.
      Type* named = const_cast<Type*>(t);
      named->name = d.names[0];
    } else if (t->kind == TKind::HeapStr) {
      diag_.Error(d.type->pos, "a string type has a capacity: string(N)");
      t = types_.error();
    }
    if (d.value && t->kind != TKind::Error) {
      // A name different from the declared one means an alias. Storing the initial value would
      // change the existing type for its other users too.
      if (t->name != d.names[0]) {
        diag_.Error(d.value->pos, "an initial value belongs to a new type, not to a name for an existing one");
      } else {
        CheckExpr(*d.value, t);
        if (d.value->type->kind != TKind::Error) {
          if (!d.value->isConst) {
            diag_.Error(d.value->pos, "an initial value must be known at compile time");
          } else if (CheckAssignable(t, *d.value, "the initial value")) {
            // The initial value is kept in the type object itself. From there BuildInterface
            // writes it after "init".
            Type* withInit = const_cast<Type*>(t);
            withInit->hasInit = true;
            withInit->init = d.value->value;
            if (ContainsText(t)) diag_.Error(d.value->pos, "a type with a file has no initial value");
          }
        }
      }
    }
    s->type = t;
    Declare(s);
    d.symbols.push_back(s);
    // The new name may be the target an earlier pointer waits for. With 'link = ptr node' followed
    // by a record node that holds a link, the pointer stays open after the first declaration and
    // is filled in here after the second.
    ResolvePendingPointers(false);
    if (s->exported) {
      m_->exports.push_back(s);
      for (Symbol* c : pendingEnumConsts_) {
        // The names of an enumeration go out together with its type; without them an importer
        // could declare a variable but not write a value for it.
        c->exported = true;
        m_->exports.push_back(c);
      }
    }
    pendingEnumConsts_.clear();
  }

  void CheckVarDecl(Decl& d, bool global) {
    // As for types, names left over from an earlier declaration must not be exported with these
    // variables.
    pendingEnumConsts_.clear();
    const Type* t = ResolveType(*d.type);
    if (t->kind == TKind::HeapStr) {
      diag_.Error(d.type->pos, "a string variable has a capacity: string(N), or is a 'ptr string'");
      t = types_.error();
    }
    if (d.exported && !global) diag_.Error(d.pos, "only module-level variables can be exported");
    // Worked out once and copied to each name, so in a declaration of a and b with one value both
    // start with it.
    ConstValue init;
    bool hasInit = false;
    if (d.value) {
      CheckExpr(*d.value, t);
      if (d.value->type->kind != TKind::Error && t->kind != TKind::Error) {
        if (!d.value->isConst) {
          diag_.Error(d.value->pos, "an initial value must be known at compile time");
        } else if (CheckAssignable(t, *d.value, "the initial value")) {
          init = d.value->value;
          hasInit = true;
        }
      }
    }
    if (t->kind == TKind::Real) m_->usesReals = true;
    for (size_t i = 0; i < d.names.size(); ++i) {
      Symbol* s = NewSymbol(SymKind::Var, d.names[i], d.namePositions[i]);
      s->type = t;
      s->exported = d.exported;
      s->readonly = d.readonly;
      s->global = global;
      s->value = init;
      s->hasInit = hasInit;
      // Locals get the prefix l_ and parameters p_. A local may hide a parameter of the same name,
      // and the prefixes keep the two apart in C.
      s->cname = global ? CName(d.names[i]) : "l_" + d.names[i];
      s->imported = m_->fromInterface;
      // Records the owner. The name case of CheckExprInner compares it with the current procedure,
      // and -1 stands for a variable shared by the module.
      s->procIndex = global ? -1 : currentProc_;
      Declare(s);
      d.symbols.push_back(s);
      if (global) {
        m_->globals.push_back(s);
      } else {
        // locals_ is set here: declarations that are not global come only from CheckProcBody,
        // which points it at its own list first.
        locals_->push_back(s);
      }
      if (s->exported) m_->exports.push_back(s);
    }
    if (d.exported)
      for (Symbol* c : pendingEnumConsts_) {
        c->exported = true;
        m_->exports.push_back(c);
      }
    pendingEnumConsts_.clear();
  }

  void CheckProcDecl(Decl& d) {
    // Builds the procedure's symbol from its head. It is declared before bodies are looked at, so
    // procedures of one declaration part can call each other in either direction.
    Symbol* s = NewSymbol(SymKind::Proc, d.names[0], d.namePositions[0]);
    s->exported = d.exported;
    s->global = true;
    s->cname = CName(d.names[0]);
    if (locals_ && currentProc_ >= 0) {
      // Nested: named after the procedure it is in, which it may leave with goto.
      s->parentProc = currentProc_;
      // For inner declared in outer of module m this gives k_m__outer__inner, so procedures with
      // one name in different parents stay distinct. A parent without a symbol is a main, init or
      // final part and counts as "main".
      const ProcInfo& parent = m_->procs[static_cast<size_t>(currentProc_)];
      s->cname = (parent.symbol ? parent.symbol->cname : CName("main")) + "__" + d.names[0];
    }
    // Points into the syntax tree, so the declaration must not move afterwards.
    s->decl = &d;
    s->type = d.type ? ResolveType(*d.type) : types_.voidType();
    if (s->type->kind == TKind::HeapStr) {
      diag_.Error(d.type->pos, "a string result has a capacity: string(N)");
      s->type = types_.error();
    }
    if (ContainsText(s->type)) {
      diag_.Error(d.type->pos, "a function cannot return a file");
      s->type = types_.error();
    }
    if (s->type->kind == TKind::Real) m_->usesReals = true;
    std::set<std::string> names;
    for (Param& p : d.params) {
      // The parameter symbols are only made here. They enter a scope when CheckProcBody runs, and
      // until then serve CheckArguments for calls.
      Symbol* ps = NewSymbol(SymKind::Param, p.name, p.pos);
      ps->type = ResolveType(*p.type);
      ps->byRef = p.byRef;
      ps->cname = "p_" + p.name;
      // A string without capacity is allowed for a value parameter only.
      if (ps->type->kind == TKind::HeapStr && p.byRef) {
        diag_.Error(p.pos, "a reference parameter of string type has a capacity: string(N)");
        ps->type = types_.error();
      }
      if (ContainsText(ps->type) && !p.byRef) diag_.Error(p.pos, "a file is passed by reference ('ref')");
      if (ps->type->kind == TKind::Real) m_->usesReals = true;
      if (!names.insert(p.name).second) diag_.Error(p.pos, "parameter '" + p.name + "' is declared twice");
      s->params.push_back(ps);
    }
    if (d.params.size() > 64) diag_.Error(d.pos, "a procedure has at most 64 parameters");
    // A module read from its interface has heads alone, which is why the missing body is accepted
    // there.
    if (!d.hasBody && !m_->fromInterface) diag_.Error(d.pos, "the procedure has no body");
    Declare(s);
    d.symbols.push_back(s);
    if (s->exported) m_->exports.push_back(s);
  }

  void CheckProcBody(Decl& d) {
    // Checks a body in its own scopes: parameters, then local declarations, then the nested
    // procedures' bodies, then its own statements. The shared per-procedure state is saved on
    // entry and put back at the end, so the recursion for nested procedures leaves the caller's
    // state as it was.
    Symbol* s = d.symbols[0];
    ProcInfo info;
    info.symbol = s;
    info.name = s->name;
    info.pos = d.pos;
    info.body = &d.body;
    info.parent = s->parentProc;
    // Copied into the vector before nested bodies add theirs, so a parent's index is lower than
    // its children's. Those additions may move the elements, which is why the record is later
    // reached through its index and not through a reference.
    m_->procs.push_back(info);
    // The state of an enclosing procedure, whose body is checked after this one's.
    int savedProc = currentProc_, savedHandlers = handlerDepth_, savedTries = tryDepth_;
    std::vector<Symbol*>* savedLocals = locals_;
    const Type* savedResult = result_;
    const Block* savedTop = topBlock_;
    // Try statements and handlers are counted per procedure, so a body starts outside both.
    handlerDepth_ = tryDepth_ = 0;
    currentProc_ = static_cast<int>(m_->procs.size()) - 1;
    // Has to come before the nested bodies, since a goto in one of them may aim at a label of this
    // body.
    CollectLabels(d.body);
    std::vector<Symbol*> locals;
    // Points at a vector of this call. It is replaced by the saved pointer before the vector goes
    // away.
    locals_ = &locals;
    scopes_.emplace_back();
    for (Symbol* p : s->params) {
      p->procIndex = currentProc_;
      Declare(p);
    }
    // A second scope above the parameters, so a local may have a parameter's name and hides it
    // instead of clashing with it.
    scopes_.emplace_back();
    for (DeclPtr& local : d.locals) CheckDecl(*local, false);
    // Local pointer types find their targets among the locals first. This runs before nested
    // bodies and statements follow such pointers.
    ResolvePendingPointers(true);
    for (DeclPtr& local : d.locals)
      if (local->kind == Decl::Kind::Proc && local->hasBody && !local->symbols.empty()) {
        // Set through the index anew for each nested procedure, because the call below may have
        // moved the vector's elements.
        m_->procs[static_cast<size_t>(currentProc_)].hasNested = true;
        CheckProcBody(*local);
      }
    result_ = s->type;
    inProc_ = true;
    topBlock_ = &d.body;
    CheckBlock(d.body);
    inProc_ = false;
    result_ = savedResult;
    // The unused warning waits for the whole body, and is left out after an error, when the
    // statement that used the variable may not have been kept.
    for (Symbol* l : locals)
      if (!l->used && diag_.ErrorCount() == 0) diag_.Warning(l->pos, "variable '" + l->name + "' is never used");
    scopes_.pop_back();
    scopes_.pop_back();
    // The list is copied into the record by index, after the nested procedures have been added.
    m_->procs[static_cast<size_t>(currentProc_)].locals = locals;
    locals_ = savedLocals;
    currentProc_ = savedProc;
    handlerDepth_ = savedHandlers;
    tryDepth_ = savedTries;
    topBlock_ = savedTop;
    inProc_ = savedProc >= 0;
  }

  // The labels of a body stand at its top level: a goto from a nested
  // procedure arrives through a mark made as the procedure starts.
  void CollectLabels(const Block& body) {
    // Gathers the label names that gotos are matched with. Only the direct statements of the body
    // are looked at; CheckBlock reports a label that stands deeper. The reference holds because
    // nothing is added to procs meanwhile.
    ProcInfo& info = m_->procs[static_cast<size_t>(currentProc_)];
    for (const StmtPtr& st : body)
      if (st && st->kind == Stmt::Kind::Label) {
        bool repeated = false;
        for (const std::string& l : info.labels) repeated |= l == st->label;
        if (repeated) {
          diag_.Error(st->pos, "label '" + st->label + "' is declared twice");
        } else {
          info.labels.push_back(st->label);
        }
      }
  }

  void CheckPart(Block& body, const std::string& name, const Position& pos) {
    // Treats the main, init or final part as a procedure without symbol, parameters or
    // declarations, so its statements go through the same code as a body and gotos find its labels
    // under its own index.
    ProcInfo info;
    info.name = name;
    info.pos = pos;
    info.body = &body;
    m_->procs.push_back(info);
    currentProc_ = static_cast<int>(m_->procs.size()) - 1;
    CollectLabels(body);
    std::vector<Symbol*> none;
    locals_ = &none;
    scopes_.emplace_back();
    // With a void result, a return with a value is refused in these parts.
    result_ = types_.voidType();
    inProc_ = true;
    topBlock_ = &body;
    handlerDepth_ = tryDepth_ = 0;
    CheckBlock(body);
    topBlock_ = nullptr;
    inProc_ = false;
    scopes_.pop_back();
    // The vector it pointed to ends with this call, and a set pointer together with a current
    // procedure is what marks a procedure head as nested.
    locals_ = nullptr;
    currentProc_ = -1;
  }

  // ---- assignment compatibility ----

  // Reports why a value of `source` cannot be stored where `target` is expected; true when it can.
  bool CheckAssignable(const Type* target, Expr& source, const std::string& what) {
    // Call it after CheckExpr, as it reads the source's type and constant. An error type on either
    // side gives false without a message, because that mistake has been reported.
    const Type* s = source.type;
    if (target->kind == TKind::Error || s->kind == TKind::Error) return false;
    bool ok = false;
    // Ordinals agree when their base types do, so an int may go into a subrange. A constant
    // outside the bounds brings only a warning and still counts as assignable: 300 for 0..255 is
    // left to the range check when the program runs.
    if (IsOrdinal(target) && IsOrdinal(s)) {
      ok = SameType(OrdinalBase(target), OrdinalBase(s));
      if (ok && target->kind == TKind::Subrange && source.isConst && source.value.kind == ConstValue::Kind::Ordinal &&
          (source.value.ordinal < target->low || source.value.ordinal > target->high))
        diag_.Warning(source.pos, "the value " + std::to_string(source.value.ordinal) + " does not fit " +
                                      TypeName(target) + " (" + std::to_string(target->low) + ".." +
                                      std::to_string(target->high) + "); it raises a range error when stored");
    } else if (target->kind == TKind::Real) {
      // An integer may be stored as a real. The reverse is not allowed: a real is not ordinal, so
      // for an int target no branch accepts it.
      ok = IsNumeric(s);
    } else if (IsString(target) && target->kind != TKind::StrValue) {
      ok = IsStringLike(s);
      // Only a constant's length is known here. "abcd" for string(3) has 4 characters against a
      // capacity of 3 and is warned about, yet accepted.
      if (ok && (target->kind == TKind::String || target->kind == TKind::Chars) && source.isConst &&
          source.value.kind == ConstValue::Kind::String &&
          static_cast<int64_t>(source.value.text.size()) > target->capacity)
        diag_.Warning(source.pos, "the string of " + std::to_string(source.value.text.size()) +
                                      " characters is longer than " + TypeName(target) +
                                      " holds; it is cut (or raises StringOverflow with --check-overflow)");
    } else if (target->kind == TKind::Pointer) {
      // nil goes with each pointer type; otherwise the two pointer types must be the same.
      ok = s->kind == TKind::Nil || SameType(target, s);
    } else if (target->kind == TKind::Record || target->kind == TKind::Array) {
      // A record or array with a file somewhere inside cannot be copied, even between variables of
      // one type.
      ok = SameType(target, s) && !ContainsText(target);
      if (source.kind == ExprKind::RecordAgg || source.kind == ExprKind::ArrayAgg) ok = true;  // checked already
    }
    if (!ok)
      diag_.Error(source.pos, "cannot use a value of type " + TypeName(s) + " as " + what + " of type " +
                                  TypeName(target));
    return ok;
  }

  // ---- statements ----

  void CheckBlock(Block& block) {
    for (StmtPtr& s : block) {
      if (!s) continue;
      // Compared by address: the body's own statement list is the same object as topBlock_, while
      // the block of an if, a loop or a handler is another one.
      if (s->kind == Stmt::Kind::Label && &block != topBlock_)
        diag_.Error(s->pos, "a label stands among the statements of a procedure's body, not inside another statement");
      CheckStmt(*s);
    }
  }

  // Reports a condition that is not boolean. A subrange of bool passes, since the base type is
  // compared.
  bool CheckCondition(Expr& e) {
    CheckExpr(e);
    if (e.type->kind == TKind::Error) return false;
    if (OrdinalBase(e.type)->kind != TKind::Bool) {
      diag_.Error(e.pos, "a condition is of type bool, not " + TypeName(e.type));
      return false;
    }
    return true;
  }

  // A variable, field, element, slice or pointer target that can be stored to.
  bool CheckWritable(Expr& e) {
    // Follows fields, elements and slices down to the variable they belong to, so that for r.f[3]
    // the answer depends on r. A false result normally comes with a message, given here or by
    // CheckExpr before.
    switch (e.kind) {
      case ExprKind::Name:
        if (!e.symbol) return false;
        if (e.symbol->kind != SymKind::Var && e.symbol->kind != SymKind::Param) {
          diag_.Error(e.pos, "'" + e.name + "' is not a variable");
          return false;
        }
        // A read-only variable can be changed by the module that declares it, and by no other. An
        // imported variable without that mark may be stored to.
        if (e.symbol->imported || (e.symbol->module != m_->name && e.symbol->readonly)) {
          if (e.symbol->readonly) {
            diag_.Error(e.pos, "'" + e.name + "' is exported read-only by " + e.symbol->module);
            return false;
          }
        }
        // The flag is up only while the loop's own block is checked, so the variable can be
        // assigned again after the loop.
        if (e.symbol->loopControl) {
          diag_.Error(e.pos, "'" + e.name + "' controls a for loop and cannot be changed in it");
          return false;
        }
        return true;
      case ExprKind::Field: case ExprKind::Index: case ExprKind::Slice:
        // Behind a pointer the store goes to the heap and not into the variable, so neither a
        // read-only pointer variable nor a constant at the root stands in its way.
        if (e.kids[0]->kind == ExprKind::Deref) return true;
        // CheckExpr has already refused to index or slice something that is no designator, so no
        // second message is given.
        if (e.kind != ExprKind::Field && IsString(e.kids[0]->type) && e.kids[0]->kind != ExprKind::Name &&
            e.kids[0]->kind != ExprKind::Field && e.kids[0]->kind != ExprKind::Index &&
            e.kids[0]->kind != ExprKind::Deref)
          return false;
        return CheckWritable(*e.kids[0]);
      case ExprKind::Deref: return true;
      default:
        diag_.Error(e.pos, "cannot assign to this expression");
        return false;
    }
  }

  void CheckStmt(Stmt& s) {
    switch (s.kind) {
      case Stmt::Kind::Assign: {
        // The target is checked first, because its type is what a record or array value on the
        // right is checked against.
        CheckExpr(*s.target);
        if (s.target->type->kind == TKind::Error) {
          // Still looked at for mistakes of its own, and so that the variables in it count as
          // used.
          CheckExpr(*s.value);
          return;
        }
        CheckExpr(*s.value, s.target->type);
        if (!CheckWritable(*s.target)) return;
        const Type* t = s.target->type;
        if (ContainsText(t)) {
          diag_.Error(s.pos, "a file variable cannot be assigned");
          return;
        }
        // A slice has the type of a string value and no capacity of its own, so CheckAssignable
        // would refuse it. Strings and characters are taken, and their length is not compared
        // here.
        if (t->kind == TKind::StrValue && s.target->kind == ExprKind::Slice) {
          if (!IsStringLike(s.value->type) && s.value->type->kind != TKind::Error)
            diag_.Error(s.value->pos, "cannot store a value of type " + TypeName(s.value->type) + " into a slice");
          return;
        }
        CheckAssignable(t, *s.value, "the target");
        return;
      }
      case Stmt::Kind::Call: {
        // The last argument marks a call that stands as a statement: there a procedure without a
        // result is wanted, and a function's unused result is an error.
        CheckExpr(*s.value, nullptr, true);
        return;
      }
      case Stmt::Kind::If:
        // Condition i belongs to block i, and the else block is checked even when it is empty.
        for (size_t i = 0; i < s.conditions.size(); ++i) {
          CheckCondition(*s.conditions[i]);
          CheckBlock(s.blocks[i]);
        }
        CheckBlock(s.elseBlock);
        return;
      case Stmt::Kind::While: case Stmt::Kind::Repeat:
        CheckCondition(*s.conditions[0]);
        CheckBlock(s.blocks[0]);
        return;
      case Stmt::Kind::For: {
        CheckExpr(*s.target);
        CheckExpr(*s.from);
        CheckExpr(*s.to);
        Symbol* v = s.target->kind == ExprKind::Name ? s.target->symbol : nullptr;
        // The control variable must be a plain name: a variable or a value parameter. A reference
        // parameter is refused, as it stands for a variable of the caller.
        if (!v || (v->kind != SymKind::Var && !(v->kind == SymKind::Param && !v->byRef))) {
          if (s.target->type->kind != TKind::Error)
            diag_.Error(s.target->pos, "a for loop is controlled by a variable of the procedure or module");
        } else if (!IsOrdinal(v->type)) {
          diag_.Error(s.target->pos, "a for loop's variable is of an ordinal type, not " + TypeName(v->type));
        } else if (CheckWritable(*s.target)) {
          CheckAssignable(v->type, *s.from, "the start value");
          CheckAssignable(v->type, *s.to, "the end value");
          // Raised after the bounds were checked and lowered after the block. An inner loop over
          // the same variable fails in CheckWritable, goes to the check of its block further down
          // and leaves the flag up for the outer loop.
          v->loopControl = true;
          CheckBlock(s.blocks[0]);
          v->loopControl = false;
          return;
        }
        // After a mistake in the loop's head its statements are checked all the same.
        CheckBlock(s.blocks[0]);
        return;
      }
      case Stmt::Kind::Case: {
        CheckExpr(*s.value);
        const Type* t = s.value->type;
        // The error type passes as ordinal so that a faulty selector is not reported twice. The
        // labels are then not compared with its type.
        bool ordinal = t->kind == TKind::Error || IsOrdinal(t);
        if (!ordinal) diag_.Error(s.value->pos, "a case selector is of an ordinal type, not " + TypeName(t));
        std::vector<std::pair<int64_t, int64_t>> seen;
        for (CaseArm& arm : s.arms) {
          for (CaseLabel& label : arm.labels) {
            // Low and high value of a label. A single value such as 7 has no high expression and
            // becomes the range 7..7.
            int64_t bounds[2] = {0, 0};
            bool ok = true;
            for (int i = 0; i < 2; ++i) {
              Expr* e = i == 0 ? label.low.get() : label.high.get();
              if (!e) {
                bounds[1] = bounds[0];
                break;
              }
              CheckExpr(*e);
              if (e->type->kind == TKind::Error) {
                ok = false;
                continue;
              }
              if (!e->isConst || !IsOrdinal(e->type)) {
                diag_.Error(e->pos, "a case label is an ordinal constant");
                ok = false;
              } else if (ordinal && t->kind != TKind::Error && !SameType(OrdinalBase(t), OrdinalBase(e->type))) {
                diag_.Error(e->pos, "a case label of type " + TypeName(e->type) + " for a selector of type " +
                                        TypeName(t));
                ok = false;
              } else {
                bounds[i] = e->value.ordinal;
              }
            }
            if (!ok) continue;
            if (bounds[0] > bounds[1]) {
              diag_.Error(label.low->pos, "the label range is empty");
              continue;
            }
            // Two ranges meet when each starts no later than the other ends. After 5..9, the label
            // 3..6 is caught since 3 <= 9 and 5 <= 6.
            for (const auto& [lo, hi] : seen)
              if (bounds[0] <= hi && lo <= bounds[1]) {
                diag_.Error(label.low->pos, "a case label repeats a value of an earlier label");
                break;
              }
            // Entered even after a repeat was reported, so later labels are compared with this
            // range as well.
            seen.push_back({bounds[0], bounds[1]});
          }
          CheckBlock(arm.body);
        }
        CheckBlock(s.elseBlock);
        return;
      }
      case Stmt::Kind::Return:
        if (!inProc_) return;
        if (s.value) {
          // The result type is passed as the expected one, which lets a function return a record
          // or array value written out in place.
          CheckExpr(*s.value, result_);
          if (result_->kind == TKind::Void) {
            diag_.Error(s.value->pos, "a procedure without a result returns no value");
          } else {
            CheckAssignable(result_, *s.value, "the result");
          }
        } else if (result_ && result_->kind != TKind::Void && result_->kind != TKind::Error) {
          diag_.Error(s.pos, "a function returns a value of type " + TypeName(result_));
        }
        return;
      case Stmt::Kind::Halt:
        CheckExpr(*s.value);
        if (s.value->type->kind != TKind::Error && !IsIntegral(s.value->type))
          diag_.Error(s.value->pos, "halt takes an integer exit code");
        return;
      case Stmt::Kind::Assert:
        CheckCondition(*s.conditions[0]);
        if (s.message) {
          CheckExpr(*s.message);
          if (s.message->type->kind != TKind::Error && !IsStringLike(s.message->type))
            diag_.Error(s.message->pos, "an assertion's message is a string");
        }
        return;
      case Stmt::Kind::Write: return CheckWrite(s);
      case Stmt::Kind::Label: return;
      case Stmt::Kind::Try: return CheckTry(s);
      case Stmt::Kind::Goto: return CheckGoto(s);
    }
  }

  void CheckTry(Stmt& s) {
    // blocks[0] is the guarded part and blocks[arm + 1] the handler for the names in
    // handlerNames[arm]. The mark on the procedure tells that it contains a region with handlers.
    m_->procs[static_cast<size_t>(currentProc_)].hasHandlerRegion = true;
    ++tryDepth_;
    CheckBlock(s.blocks[0]);
    // Shared by the arms, so a name may be handled once in the whole statement and not just once
    // per arm.
    std::set<std::string> seen;
    for (size_t arm = 0; arm < s.handlerNames.size(); ++arm) {
      for (size_t i = 0; i < s.handlerNames[arm].size(); ++i) {
        const std::string& name = s.handlerNames[arm][i];
        if (name.empty()) continue;
        bool known = false;
        for (int c = 0; c < kExceptionNameCount; ++c) known |= name == kExceptionNames[c];
        if (!known) {
          diag_.Error(s.handlerPositions[arm][i], "unknown exception '" + name + "'");
        } else if (!seen.insert(name).second) {
          diag_.Error(s.handlerPositions[arm][i], "exception '" + name + "' is handled twice");
        }
      }
      // While this is above zero, reraise and the exc functions are accepted. It stays so inside a
      // try nested in the handler, since the count belongs to the procedure.
      ++handlerDepth_;
      CheckBlock(s.blocks[arm + 1]);
      --handlerDepth_;
    }
    // The else part is a handler too, so the same builtins may stand in it.
    ++handlerDepth_;
    CheckBlock(s.elseBlock);
    --handlerDepth_;
    // Lowered only after the handlers, so a goto inside a handler counts as leaving the try as
    // well.
    --tryDepth_;
  }

  void CheckGoto(Stmt& s) {
    if (s.label.empty()) return;
    // Looks in the goto's own procedure, then outwards through the parents, so the nearest label
    // of that name wins. The walk ends because a main, init or final part, like an outermost
    // procedure, has no parent.
    for (int p = currentProc_; p >= 0; p = m_->procs[static_cast<size_t>(p)].parent) {
      ProcInfo& info = m_->procs[static_cast<size_t>(p)];
      bool found = false;
      for (const std::string& l : info.labels) found |= l == s.label;
      if (!found) continue;
      // The statement keeps the index of the procedure that holds the label. A goto in procedure 2
      // to a label of its parent 1 gets labelProc 1 and nonLocal true.
      s.labelProc = p;
      s.nonLocal = p != currentProc_;
      // Labels stand only at the top level of a body, so a local goto written inside a try must
      // lead out of it. A jump to an enclosing procedure is not refused here.
      if (!s.nonLocal && tryDepth_ > 0)
        diag_.Error(s.pos, "a goto cannot leave a try statement of its own procedure");
      // The target's locals must survive the jump into it.
      if (s.nonLocal) info.hasHandlerRegion = true;
      return;
    }
    diag_.Error(s.pos, "unknown label '" + s.label + "'");
  }

  void CheckWrite(Stmt& s) {
    // Index of the first item to be written: 1 when the first item is the file, otherwise 0.
    size_t first = 0;
    if (s.writeKind == Stmt::WriteKind::Str) {
      if (!s.target) return;  // a syntax error
      // The target: a bounded string or a heap string, that can be stored to.
      CheckExpr(*s.target);
      const Type* t = s.target->type;
      if (t->kind != TKind::Error) {
        // A bounded string variable or p^ for a heap string. A parameter declared as plain string
        // has the heap type as well but is no dereference, so it is refused.
        bool target = t->kind == TKind::String || (t->kind == TKind::HeapStr && s.target->kind == ExprKind::Deref);
        if (!target) diag_.Error(s.target->pos, "'writestr' writes into a string variable or a heap string's p^, not a value of type " +
                                        TypeName(t));
        else CheckWritable(*s.target);
      }
      for (WriteItem& item : s.items) CheckExpr(*item.value);
    } else if (!s.items.empty()) {
      Expr& f = *s.items[0].value;
      CheckExpr(f);
      // Whether the first item is a file is known only from its type, so it has to be checked
      // before the loop.
      if (f.type->kind == TKind::Text) {
        if (s.items[0].width) diag_.Error(s.items[0].width->pos, "a file takes no field width");
        first = 1;
      }
    }
    for (size_t i = first; i < s.items.size(); ++i) {
      WriteItem& item = s.items[i];
      // Items must not be checked twice, or their mistakes would be reported twice. For writestr
      // the loop above has handled them, and otherwise item 0 was done when looking for a file.
      if (i > 0 && s.writeKind != Stmt::WriteKind::Str) CheckExpr(*item.value);
      const Type* t = item.value->type;
      if (t->kind == TKind::Error) continue;
      const Type* base = OrdinalBase(t);
      if (t->kind == TKind::Real) m_->usesReals = true;
      // Subranges are judged by their base. Enumerations, pointers, records and arrays are left
      // out and get the message below.
      bool writable = base->kind == TKind::Int || base->kind == TKind::Char || base->kind == TKind::Bool ||
                      t->kind == TKind::Real || IsString(t);
      if (!writable) {
        diag_.Error(item.value->pos, "cannot write a value of type " + TypeName(t));
        continue;
      }
      // Width and number of decimals follow the same rules. A constant outside 0..32760 is only
      // warned about, since the error is raised when the program runs.
      for (Expr* w : {item.width.get(), item.fraction.get()}) {
        if (!w) continue;
        CheckExpr(*w);
        if (w->type->kind != TKind::Error && !IsIntegral(w->type))
          diag_.Error(w->pos, "a field width is an integer");
        else if (w->isConst && w->value.kind == ConstValue::Kind::Ordinal &&
                 (w->value.ordinal < 0 || w->value.ordinal > 32760))
          diag_.Warning(w->pos, "a field width of " + std::to_string(w->value.ordinal) +
                                    " is outside 0..32760; it raises a width error");
      }
      if (item.fraction && t->kind != TKind::Real)
        diag_.Error(item.fraction->pos, "only a real has a number of decimals");
    }
  }

  // ---- expressions ----

  void SetConst(Expr& e, const Type* t, ConstValue v) {
    // Type, flag and value are set together, so where isConst is true the value is there to be
    // folded further.
    e.type = t;
    e.isConst = true;
    e.value = std::move(v);
  }

  // Checks a call's arguments against a procedure's parameters.
  void CheckArguments(Expr& e, Symbol* proc) {
    // With the wrong number of arguments none can be matched to a parameter. They are still
    // checked one by one for their own mistakes.
    if (e.kids.size() != proc->params.size()) {
      diag_.Error(e.pos, "'" + proc->name + "' takes " + std::to_string(proc->params.size()) + " argument" +
                             (proc->params.size() == 1 ? "" : "s") + ", not " + std::to_string(e.kids.size()));
      for (ExprPtr& a : e.kids) CheckExpr(*a);
      return;
    }
    for (size_t i = 0; i < e.kids.size(); ++i) {
      Symbol* p = proc->params[i];
      Expr& a = *e.kids[i];
      CheckExpr(a, p->type);
      if (a.type->kind == TKind::Error || p->type->kind == TKind::Error) continue;
      // A reference needs a variable of the parameter's own type, for the procedure may both read
      // and store through it; an int is not converted to a real here. A slice is no designator and
      // is refused.
      if (p->byRef) {
        bool designator = a.kind == ExprKind::Name || a.kind == ExprKind::Field || a.kind == ExprKind::Index ||
                          a.kind == ExprKind::Deref;
        if (!designator || (a.kind == ExprKind::Name && a.symbol && a.symbol->kind != SymKind::Var &&
                            a.symbol->kind != SymKind::Param)) {
          diag_.Error(a.pos, "a reference parameter takes a variable");
        } else if (!SameType(p->type, a.type) && !(OrdinalBase(a.type)->kind == TKind::Char && false)) {
          diag_.Error(a.pos, "a reference parameter of type " + TypeName(p->type) + " takes a variable of that type, not " +
                                 TypeName(a.type));
        } else {
          // Also catches a read-only variable of another module, a running loop's variable and a
          // field or element of a constant.
          CheckWritable(a);
        }
      } else if (p->type->kind == TKind::HeapStr) {
        if (!IsStringLike(a.type))
          diag_.Error(a.pos, "cannot pass a value of type " + TypeName(a.type) + " as a string");
      } else {
        // A value parameter takes what an assignment to it would take, including an integer for a
        // real.
        CheckAssignable(p->type, a, "an argument");
      }
    }
  }

  void CheckBuiltinCall(Expr& e, Builtin b, bool statement) {
    auto args = [&](size_t n) {
      if (e.kids.size() == n) return true;
      diag_.Error(e.pos, "'" + e.name + "' takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s"));
      return false;
    };
    // The type stays the error type until a case below has accepted the arguments, so the early
    // returns need not set it and the surrounding expression stays quiet.
    e.type = types_.error();
    // Must come before the arguments are checked: its argument is a procedure's bare name, which
    // CheckExpr refuses as a value.
    if (b == Builtin::AtExit) return CheckAtExit(e, statement);
    for (ExprPtr& a : e.kids) CheckExpr(*a);
    bool isProcedure = b == Builtin::New || b == Builtin::Dispose || b == Builtin::OpenOut ||
                       b == Builtin::OpenIn || b == Builtin::Close || b == Builtin::ReadLine ||
                       b == Builtin::ExitCode || b == Builtin::Raise || b == Builtin::Reraise ||
                       b == Builtin::OpenRead || b == Builtin::OpenWrite || b == Builtin::OpenAppend ||
                       b == Builtin::OpenStr || b == Builtin::Delete || b == Builtin::Rename;
    // A builtin either gives a value or stands as a statement. The two flags must agree, so an
    // unused len(s) and a close(f) inside an expression are both refused.
    if (isProcedure != statement) {
      diag_.Error(e.pos, isProcedure ? "'" + e.name + "' is a procedure and gives no value"
                                     : "the value of '" + e.name + "' is not used");
      return;
    }
    for (ExprPtr& a : e.kids)
      if (a->type->kind == TKind::Error) return;
    // Reports `message` at the first argument unless `ok`.
    auto require = [&](bool ok, const std::string& message) {
      // Reads the first argument's position, so it may be called only after args has confirmed
      // that there is one. The cases below see to that with the order of their conditions.
      if (!ok) diag_.Error(e.kids[0]->pos, message);
      return ok;
    };
    auto stringArg = [&](size_t i) {
      if (IsStringLike(e.kids[i]->type)) return true;
      diag_.Error(e.kids[i]->pos, "'" + e.name + "' takes a string, not " + TypeName(e.kids[i]->type));
      return false;
    };
    auto fileArg = [&](size_t i) {
      // Even eof and the reading functions need a file that may be changed, so a file exported
      // read-only by another module is refused.
      if (e.kids[i]->type->kind == TKind::Text) return CheckWritable(*e.kids[i]);
      diag_.Error(e.kids[i]->pos, "'" + e.name + "' takes a text file");
      return false;
    };
    switch (b) {
      case Builtin::Len:
        if (!args(1) || !stringArg(0)) return;
        e.type = types_.intType();
        if (e.kids[0]->isConst) SetConst(e, types_.intType(), Ordinal(static_cast<int64_t>(ConstText(*e.kids[0]).size())));
        // A chars(N) value has length N whatever text was given for it: a chars(10) constant
        // written as "abc" was folded to 3 on the line before and is set to 10 here.
        if (e.kids[0]->type->kind == TKind::Chars) SetConst(e, types_.intType(), Ordinal(e.kids[0]->type->capacity));
        return;
      case Builtin::Trim: case Builtin::TrimLeft: case Builtin::TrimRight:
        if (!args(1) || !stringArg(0)) return;
        e.type = types_.strValue();
        if (e.kids[0]->isConst) {
          std::string s = ConstText(*e.kids[0]);
          // Only blanks are cut, not tabs. A string of nothing but blanks has no first other
          // character and is erased whole; otherwise "  ab " loses its first two characters here
          // and the last one in the next step.
          if (b != Builtin::TrimRight) s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
          if (b != Builtin::TrimLeft) s.erase(s.find_last_not_of(' ') == std::string::npos ? 0 : s.find_last_not_of(' ') + 1);
          SetConst(e, types_.strValue(), StringValue(s));
        }
        return;
      case Builtin::Find:
        if (!args(2) || !stringArg(0) || !stringArg(1)) return;
        e.type = types_.intType();
        return;
      case Builtin::Ord:
        if (!args(1) || !require(IsOrdinal(e.kids[0]->type), "'ord' takes a value of an ordinal type")) return;
        e.type = types_.intType();
        // The number stays and only the type changes: ord('A') is the int 65.
        if (e.kids[0]->isConst) SetConst(e, types_.intType(), Ordinal(e.kids[0]->value.ordinal));
        return;
      case Builtin::Chr:
        if (!args(1) || !require(IsIntegral(e.kids[0]->type), "'chr' takes an integer")) return;
        e.type = types_.charType();
        // Only a constant code can be judged here. For other arguments the call is typed as char
        // without a look at the range.
        if (e.kids[0]->isConst) {
          int64_t v = e.kids[0]->value.ordinal;
          if (v < 0 || v > 255) {
            diag_.Error(e.kids[0]->pos, "chr(" + std::to_string(v) + ") is no character: a code is from 0 to 255");
          } else {
            SetConst(e, types_.charType(), Ordinal(v));
          }
        }
        return;
      case Builtin::Succ: case Builtin::Pred: {
        if (!args(1) || !require(IsOrdinal(e.kids[0]->type), "'" + e.name + "' takes a value of an ordinal type")) return;
        const Type* t = e.kids[0]->type;
        e.type = t;
        if (e.kids[0]->isConst) {
          // Computed in 64 bits, so the successor of 2147483647 is seen as 2147483648 and not
          // wrapped. The limits are those of the argument's own type: for a constant of type 1..5
          // with value 5, succ is refused.
          int64_t v = e.kids[0]->value.ordinal + (b == Builtin::Succ ? 1 : -1);
          if (v < OrdinalLow(t) || v > OrdinalHigh(t)) {
            diag_.Error(e.pos, "'" + e.name + "' of the " + (b == Builtin::Succ ? "last" : "first") + " value");
          } else {
            SetConst(e, t, Ordinal(v));
          }
        }
        return;
      }
      case Builtin::Abs:
        if (!args(1) || !require(IsNumeric(e.kids[0]->type), "'abs' takes a number")) return;
        e.type = e.kids[0]->type->kind == TKind::Real ? types_.realType() : types_.intType();
        if (e.kids[0]->isConst) {
          if (e.type->kind == TKind::Real) {
            SetConst(e, e.type, RealValue(std::fabs(e.kids[0]->value.real)));
          } else if (e.kids[0]->value.ordinal == INT32_MIN) {
            diag_.Error(e.pos, "abs of the least integer does not fit an int");
          } else {
            SetConst(e, e.type, Ordinal(std::llabs(e.kids[0]->value.ordinal)));
          }
        }
        return;
      case Builtin::New: {
        if (e.kids.empty() || e.kids.size() > 2) {
          diag_.Error(e.pos, "'new' takes a pointer variable, and a capacity for a 'ptr string'");
          return;
        }
        const Type* t = e.kids[0]->type;
        if (t->kind != TKind::Pointer) {
          diag_.Error(e.kids[0]->pos, "'new' takes a pointer variable");
          return;
        }
        if (!CheckWritable(*e.kids[0])) return;
        bool heapString = t->base->kind == TKind::HeapStr;
        // True when the number of arguments does not suit the pointer: new(p, n) belongs to a 'ptr
        // string', and new(p) to the other pointers.
        if (heapString != (e.kids.size() == 2)) {
          diag_.Error(e.pos, heapString ? "'new' of a 'ptr string' takes its capacity: new(p, n)"
                                        : "'new' takes a capacity only for a 'ptr string'");
          return;
        }
        if (heapString && !IsIntegral(e.kids[1]->type)) {
          diag_.Error(e.kids[1]->pos, "a capacity is an integer");
          return;
        }
        e.type = types_.voidType();
        return;
      }
      case Builtin::Dispose:
        if (!args(1) || !require(e.kids[0]->type->kind == TKind::Pointer, "'dispose' takes a pointer variable") ||
            !CheckWritable(*e.kids[0]))
          return;
        e.type = types_.voidType();
        return;
      case Builtin::OpenOut: case Builtin::OpenIn: case Builtin::Close:
        if (!args(1) || !fileArg(0)) return;
        e.type = types_.voidType();
        return;
      case Builtin::Eof: case Builtin::Eoln:
        if (!args(1) || !fileArg(0)) return;
        e.type = types_.boolType();
        return;
      case Builtin::ReadLine: {
        if (e.kids.empty() || e.kids.size() > 2) {
          diag_.Error(e.pos, "'readln' takes a text file, and a string variable to read the line into");
          return;
        }
        if (!fileArg(0)) return;
        if (e.kids.size() == 2) {
          const Type* t = e.kids[1]->type;
          // The same targets that CheckWrite allows for writestr: a bounded string or p^ of a heap
          // string.
          bool target = t->kind == TKind::String || (t->kind == TKind::HeapStr && e.kids[1]->kind == ExprKind::Deref);
          if (!target || !CheckWritable(*e.kids[1])) {
            diag_.Error(e.kids[1]->pos, "'readln' reads into a string variable");
            return;
          }
        }
        e.type = types_.voidType();
        return;
      }
      case Builtin::Raise:
        if (e.kids.empty() || e.kids.size() > 2) {
          diag_.Error(e.pos, "'raise' takes a message, and an information value");
          return;
        }
        if (!stringArg(0)) return;
        if (e.kids.size() == 2 && !IsIntegral(e.kids[1]->type)) {
          diag_.Error(e.kids[1]->pos, "an exception's information is an integer");
          return;
        }
        e.type = types_.voidType();
        return;
      case Builtin::Reraise: case Builtin::ExcCode: case Builtin::ExcName: case Builtin::ExcInfo:
      case Builtin::ExcText:
        if (!args(0)) return;
        // The depth counts handlers of the current procedure only. A procedure called from a
        // handler cannot use these builtins unless it has a handler of its own around them.
        if (handlerDepth_ == 0) {
          diag_.Error(e.pos, "'" + e.name + "' stands only in a handler of a try statement");
          return;
        }
        e.type = b == Builtin::Reraise ? types_.voidType()
                 : b == Builtin::ExcCode || b == Builtin::ExcInfo ? types_.intType() : types_.strValue();
        return;
      case Builtin::OpenRead: case Builtin::OpenWrite: case Builtin::OpenAppend:
        if (!args(2) || !fileArg(0) || !stringArg(1)) return;
        e.type = types_.voidType();
        return;
      case Builtin::OpenStr:
        if (!args(2) || !fileArg(0)) return;
        // The file reads from the variable itself, so a computed string, such as a concatenation
        // or a slice, is not accepted.
        if (!IsString(e.kids[1]->type) || !IsDesignator(*e.kids[1])) {
          diag_.Error(e.kids[1]->pos, "'openstr' reads from a string variable, which stays while it is read");
          return;
        }
        e.type = types_.voidType();
        return;
      case Builtin::Delete:
        if (!args(1) || !stringArg(0)) return;
        e.type = types_.voidType();
        return;
      case Builtin::Rename:
        if (!args(2) || !stringArg(0) || !stringArg(1)) return;
        e.type = types_.voidType();
        return;
      case Builtin::ReadInt: case Builtin::ReadReal: case Builtin::ReadChar:
        if (!args(1) || !fileArg(0)) return;
        // Set here since a program may read a real without declaring a variable of that type.
        if (b == Builtin::ReadReal) m_->usesReals = true;
        e.type = b == Builtin::ReadInt ? types_.intType() : b == Builtin::ReadReal ? types_.realType() : types_.charType();
        return;
      case Builtin::ArgCount:
        if (!args(0)) return;
        e.type = types_.intType();
        return;
      case Builtin::Arg:
        if (!args(1) || !require(IsIntegral(e.kids[0]->type), "an argument's index is an integer")) return;
        e.type = types_.strValue();
        return;
      case Builtin::Trunc:
        if (!args(1) || !require(IsNumeric(e.kids[0]->type), "'trunc' takes a number")) return;
        // The result is not folded, even for a constant argument, so trunc(2.5) cannot stand where
        // a constant is required.
        e.type = types_.intType();
        return;
      // Not reached, because CheckAtExit has taken over before the switch.
      case Builtin::AtExit: return;
      case Builtin::ExitCode:
        if (!args(1) || !require(IsIntegral(e.kids[0]->type), "an exit code is an integer")) return;
        e.type = types_.voidType();
        return;
      case Builtin::None: return;
    }
  }

  // atexit(p): p, a procedure of the module without parameters or result,
  // runs after the main body (the last registered first).
  void CheckAtExit(Expr& e, bool statement) {
    if (!statement) {
      diag_.Error(e.pos, "'atexit' is a procedure and gives no value");
      return;
    }
    // Looks the name up by itself and does not go through CheckExpr. Anything but a single plain
    // name gives null and ends in the message below.
    Symbol* p = e.kids.size() == 1 && e.kids[0]->kind == ExprKind::Name ? Lookup(e.kids[0]->name) : nullptr;
    if (!p || p->kind != SymKind::Proc || !p->params.empty() || p->type->kind != TKind::Void || p->parentProc >= 0) {
      diag_.Error(e.kids.empty() ? e.pos : e.kids[0]->pos,
                  "'atexit' takes the name of a procedure of the module without parameters or result");
      return;
    }
    // Does what CheckExpr would have done for the name: marks the symbol as used and ties symbol
    // and type to the argument.
    p->used = true;
    e.kids[0]->symbol = p;
    e.kids[0]->type = types_.voidType();
    e.type = types_.voidType();
  }

  // The text of a string or character constant. A character is held as an ordinal, so 65 becomes
  // the one-character string "A". Meant for constants that have passed IsStringLike.
  static std::string ConstText(const Expr& e) {
    if (e.value.kind == ConstValue::Kind::String) return e.value.text;
    return std::string(1, static_cast<char>(e.value.ordinal));
  }

  void CheckExpr(Expr& e, const Type* expected = nullptr, bool statement = false) {
    // Bounds the recursion, so that a very deep expression ends in an error and not in an
    // exhausted stack. The counter is lowered on both ways out, and the message is given at most
    // once per module.
    if (++exprDepth_ > 400) {
      --exprDepth_;
      // The parser has reported most nestings this deep already.
      if (!depthReported_ && diag_.ErrorCount() == 0) diag_.Error(e.pos, "the expression is nested too deeply");
      depthReported_ = true;
      e.type = types_.error();
      return;
    }
    CheckExprInner(e, expected, statement);
    --exprDepth_;
    // Callers follow e.type without testing it, so a null taken over from another type is replaced
    // here.
    if (!e.type) e.type = types_.error();
  }

  void CheckExprInner(Expr& e, const Type* expected, bool statement) {
    // The starting point is failure. A path that just returns leaves the error type, and one that
    // succeeds overwrites it.
    e.type = types_.error();
    if (statement && e.kind != ExprKind::Call) return;
    switch (e.kind) {
      case ExprKind::IntLit:
        if (!e.name.empty()) return;  // stands for a syntax error, reported already
        if (e.tooLarge || e.integer > INT32_MAX) {
          // -2147483648 is written as the negation of a literal one too large.
          if (!e.tooLarge && e.integer == static_cast<int64_t>(INT32_MAX) + 1 && negatedLiteral_ == &e) {
            // Holds 2147483648 for a moment, one above the largest int. CheckUnary, which named
            // this literal in negatedLiteral_, negates it at once and then tests the range.
            SetConst(e, types_.intType(), Ordinal(e.integer));
            return;
          }
          diag_.Error(e.pos, "the integer is too large for an int");
          return;
        }
        SetConst(e, types_.intType(), Ordinal(e.integer));
        return;
      case ExprKind::RealLit:
        m_->usesReals = true;
        // A literal such as 1e999 is beyond the range of a double and arrives here as infinity.
        if (!std::isfinite(e.real)) {
          diag_.Error(e.pos, "the real number is too large");
          return;
        }
        SetConst(e, types_.realType(), RealValue(e.real));
        return;
      case ExprKind::StringLit:
        if (e.text.size() > 32760) {
          diag_.Error(e.pos, "a string literal has at most 32760 characters");
          return;
        }
        SetConst(e, types_.strValue(), StringValue(e.text));
        return;
      case ExprKind::CharLit:
        // Through unsigned char, so a byte such as 0xE9 becomes 233 and not a negative ordinal
        // where char is signed.
        SetConst(e, types_.charType(), Ordinal(static_cast<unsigned char>(e.text[0])));
        return;
      case ExprKind::BoolLit: SetConst(e, types_.boolType(), Ordinal(e.integer)); return;
      case ExprKind::NilLit: {
        ConstValue v;
        v.kind = ConstValue::Kind::Nil;
        SetConst(e, types_.nilType(), v);
        return;
      }
      case ExprKind::Name: {
        Symbol* s = Lookup(e.name);
        if (!s) {
          diag_.Error(e.pos, "unknown name '" + e.name + "'");
          return;
        }
        // A variable that is only assigned to counts as used too, since assignment targets come
        // through here as well.
        s->used = true;
        e.symbol = s;
        switch (s->kind) {
          case SymKind::Const:
            // The constant's value is copied into the expression, so folding further up does not
            // look at the symbol again.
            SetConst(e, s->type, s->value);
            return;
          case SymKind::Var: case SymKind::Param:
            e.type = s->type;
            // A nested procedure finds the names of the enclosing one through the scope stack, but
            // may not use its variables or parameters. Its constants and types, and the module's
            // variables, are open to it.
            if (s->procIndex >= 0 && s->procIndex != currentProc_ && !s->global) {
              diag_.Error(e.pos, "'" + e.name + "' belongs to another procedure");
              e.type = types_.error();
            }
            return;
          case SymKind::Type: diag_.Error(e.pos, "'" + e.name + "' is a type, not a value"); return;
          case SymKind::Proc: case SymKind::Builtin:
            diag_.Error(e.pos, "'" + e.name + "' is a procedure; call it with ()");
            return;
        }
        return;
      }
      case ExprKind::Field: {
        CheckExpr(*e.kids[0]);
        const Type* t = e.kids[0]->type;
        if (t->kind == TKind::Error) return;
        if (t->kind != TKind::Record) {
          diag_.Error(e.pos, t->kind == TKind::Pointer ? "a pointer's record is reached with ^ first"
                                                       : "a value of type " + TypeName(t) + " has no fields");
          return;
        }
        for (size_t i = 0; i < t->fields.size(); ++i)
          if (t->fields[i].name == e.name) {
            e.type = t->fields[i].type;
            // A field of a constant record is itself constant. The elements are kept in the order
            // of the type's fields, so one index serves both.
            if (e.kids[0]->isConst && e.kids[0]->value.kind == ConstValue::Kind::Aggregate &&
                i < e.kids[0]->value.elements.size())
              SetConst(e, e.type, e.kids[0]->value.elements[i]);
            return;
          }
        diag_.Error(e.pos, TypeName(t) + " has no field '" + e.name + "'");
        return;
      }
      case ExprKind::Index: {
        CheckExpr(*e.kids[0]);
        // The index expression may be absent from the tree, so it is tested before it is followed.
        if (!e.kids[1]) {
          diag_.Error(e.pos, "expected an index");
          return;
        }
        CheckExpr(*e.kids[1]);
        const Type* t = e.kids[0]->type;
        const Type* it = e.kids[1]->type;
        if (t->kind == TKind::Error || it->kind == TKind::Error) return;
        if (t->kind == TKind::Array) {
          if (!IsOrdinal(it) || !SameType(OrdinalBase(t->index), OrdinalBase(it))) {
            diag_.Error(e.kids[1]->pos, "an index of type " + TypeName(it) + " for an array indexed by " +
                                            TypeName(t->index));
            return;
          }
          e.type = t->base;
          if (e.kids[1]->isConst) {
            int64_t v = e.kids[1]->value.ordinal;
            // Unlike an assignment that does not fit, a constant index outside the bounds is an
            // error at once.
            if (v < t->low || v > t->high) {
              diag_.Error(e.kids[1]->pos, "the index " + std::to_string(v) + " is outside the array's bounds " +
                                              std::to_string(t->low) + ".." + std::to_string(t->high));
              e.type = types_.error();
              return;
            }
            // Elements are stored from 0, so the low bound is taken off: in an array [3..7] the
            // index 5 selects element 2.
            if (e.kids[0]->isConst && e.kids[0]->value.kind == ConstValue::Kind::Aggregate &&
                static_cast<size_t>(v - t->low) < e.kids[0]->value.elements.size())
              SetConst(e, e.type, e.kids[0]->value.elements[static_cast<size_t>(v - t->low)]);
          }
          return;
        }
        if (IsString(t)) {
          // A computed string has no place in memory to take a character from, so it must be put
          // into a variable first.
          if (!IsDesignator(*e.kids[0])) {
            diag_.Error(e.pos, "only a string variable can be indexed");
            return;
          }
          if (!IsIntegral(it)) {
            diag_.Error(e.kids[1]->pos, "a string index is an integer");
            return;
          }
          e.type = types_.charType();
          return;
        }
        diag_.Error(e.pos, "a value of type " + TypeName(t) + " cannot be indexed");
        return;
      }
      case ExprKind::Slice: {
        CheckExpr(*e.kids[0]);
        // kids[1] and kids[2] are the two bounds, and either may be left out.
        for (size_t i = 1; i < 3; ++i)
          if (e.kids[i]) {
            CheckExpr(*e.kids[i]);
            if (e.kids[i]->type->kind != TKind::Error && !IsIntegral(e.kids[i]->type)) {
              diag_.Error(e.kids[i]->pos, "a slice bound is an integer");
              return;
            }
          }
        const Type* t = e.kids[0]->type;
        if (t->kind == TKind::Error) return;
        if (!IsString(t) || !IsDesignator(*e.kids[0])) {
          diag_.Error(e.pos, "only a string variable can be sliced");
          return;
        }
        // A slice is a string value of unknown length. As the target of an assignment it is
        // recognised by this type together with its kind.
        e.type = types_.strValue();
        return;
      }
      case ExprKind::Deref: {
        CheckExpr(*e.kids[0]);
        const Type* t = e.kids[0]->type;
        if (t->kind == TKind::Error) return;
        if (t->kind != TKind::Pointer) {
          diag_.Error(e.pos, "'^' follows a pointer, not a value of type " + TypeName(t));
          return;
        }
        // For a pointer whose target is still waiting for its declaration this is the error type,
        // so uses of the result stay quiet.
        e.type = t->base;
        return;
      }
      case ExprKind::Call: {
        Symbol* s = Lookup(e.name);
        if (!s) {
          diag_.Error(e.pos, "unknown procedure '" + e.name + "'");
          // The arguments are checked although nothing can be matched, for their own mistakes and
          // to mark their variables as used.
          for (ExprPtr& a : e.kids) CheckExpr(*a);
          return;
        }
        s->used = true;
        e.symbol = s;
        if (s->kind == SymKind::Builtin) return CheckBuiltinCall(e, s->builtin, statement);
        if (s->kind != SymKind::Proc) {
          diag_.Error(e.pos, "'" + e.name + "' is not a procedure");
          for (ExprPtr& a : e.kids) CheckExpr(*a);
          return;
        }
        CheckArguments(e, s);
        bool function = s->type->kind != TKind::Void;
        // A function's result may not be dropped, and a procedure may not stand where a value is
        // needed.
        if (statement && function) {
          diag_.Error(e.pos, "the result of '" + e.name + "' is not used");
        } else if (!statement && !function) {
          diag_.Error(e.pos, "'" + e.name + "' gives no value");
          return;
        }
        e.type = function ? s->type : types_.voidType();
        // inProc_ is set while the statements of a body or part are checked. Without it the call
        // stands in something that must be known at compile time, such as a constant's value or a
        // capacity.
        if (!inProc_) diag_.Error(e.pos, "a procedure cannot be called in a constant");
        return;
      }
      case ExprKind::Unary: return CheckUnary(e);
      case ExprKind::Binary: return CheckBinary(e);
      case ExprKind::RecordAgg: return CheckRecordAgg(e, expected);
      case ExprKind::ArrayAgg: return CheckArrayAgg(e, expected);
    }
  }

  static bool IsDesignator(const Expr& e) {
    // Judges the form only: a name may still be a constant. Whether the thing can be stored to is
    // for CheckWritable to say.
    return e.kind == ExprKind::Name || e.kind == ExprKind::Field || e.kind == ExprKind::Index ||
           e.kind == ExprKind::Deref;
  }

  void CheckRecordAgg(Expr& e, const Type* expected) {
    // Turns a record value into a constant when the expected type is a record. Without such a type
    // the fields cannot be named, so the parts are only checked for their own mistakes.
    if (!expected || expected->kind != TKind::Record) {
      for (ExprPtr& k : e.kids) CheckExpr(*k);
      if (!expected || expected->kind != TKind::Error)
        diag_.Error(e.pos, "a record value stands where a record type is known: an initial value or a constant of that type");
      return;
    }
    ConstValue v;
    v.kind = ConstValue::Kind::Aggregate;
    // One place per field in the order of the type, not of the text: for fields x and y, the value
    // (y: 2, x: 1) is stored as 1, 2. Fields not given keep the default value.
    v.elements.resize(expected->fields.size());
    std::set<size_t> given;
    // A mistake clears the flag but the loop goes on, so the other fields are reported in the same
    // run. Only a record without mistakes becomes a constant.
    bool ok = true;
    for (size_t i = 0; i < e.names.size(); ++i) {
      size_t f = 0;
      while (f < expected->fields.size() && expected->fields[f].name != e.names[i]) ++f;
      if (f == expected->fields.size()) {
        CheckExpr(*e.kids[i]);
        diag_.Error(e.namePositions[i], TypeName(expected) + " has no field '" + e.names[i] + "'");
        ok = false;
        continue;
      }
      if (!given.insert(f).second) {
        diag_.Error(e.namePositions[i], "field '" + e.names[i] + "' is given twice");
        ok = false;
        continue;
      }
      Expr& k = *e.kids[i];
      CheckExpr(k, expected->fields[f].type);
      if (k.type->kind == TKind::Error) {
        ok = false;
        continue;
      }
      if (!k.isConst) {
        diag_.Error(k.pos, "a field's value must be known at compile time");
        ok = false;
        continue;
      }
      if (!CheckAssignable(expected->fields[f].type, k, "field '" + e.names[i] + "'")) {
        ok = false;
        continue;
      }
      // Stored in the form the field's type reads, so that later uses need not convert it.
      v.elements[f] = Convert(k.value, expected->fields[f].type);
    }
    if (ok) SetConst(e, expected, v);
  }

  void CheckArrayAgg(Expr& e, const Type* expected) {
    // An array value is given by position and must be complete. Like a record value it needs an
    // expected type, here an array.
    if (!expected || expected->kind != TKind::Array) {
      for (ExprPtr& k : e.kids) CheckExpr(*k);
      if (!expected || expected->kind != TKind::Error)
        diag_.Error(e.pos, "an array value stands where an array type is known: an initial value or a constant of that type");
      return;
    }
    // For an array [3..7] this is 5.
    int64_t count = expected->high - expected->low + 1;
    // The elements are checked before they are counted, so their mistakes show even when the
    // number is wrong.
    for (ExprPtr& k : e.kids) CheckExpr(*k, expected->base);
    if (static_cast<int64_t>(e.kids.size()) != count) {
      diag_.Error(e.pos, "the array has " + std::to_string(count) + " elements; the value gives " +
                             std::to_string(e.kids.size()));
      return;
    }
    ConstValue v;
    v.kind = ConstValue::Kind::Aggregate;
    for (ExprPtr& k : e.kids) {
      if (k->type->kind == TKind::Error) return;
      if (!k->isConst) {
        diag_.Error(k->pos, "an element's value must be known at compile time");
        return;
      }
      if (!CheckAssignable(expected->base, *k, "an element")) return;
      v.elements.push_back(Convert(k->value, expected->base));
    }
    SetConst(e, expected, v);
  }

  // A constant as stored in a variable of `t` (an integer as a real).
  static ConstValue Convert(const ConstValue& v, const Type* t) {
    // An integer in a real field or element becomes a real, 3 turning into 3.0, and a character in
    // a string one becomes a string of length 1. Other constants stay as they are.
    if (t->kind == TKind::Real && v.kind == ConstValue::Kind::Ordinal) return RealValue(static_cast<double>(v.ordinal));
    if (IsString(t) && v.kind == ConstValue::Kind::Ordinal) return StringValue(std::string(1, static_cast<char>(v.ordinal)));
    return v;
  }

  void CheckUnary(Expr& e) {
    Expr& a = *e.kids[0];
    // Names the one literal that may be 2147483648. Comparing addresses keeps the exception from
    // reaching other literals, and the mark is taken away right after the operand was checked.
    if (e.op == Op::Neg && a.kind == ExprKind::IntLit) negatedLiteral_ = &a;
    CheckExpr(a);
    negatedLiteral_ = nullptr;
    if (a.type->kind == TKind::Error) return;
    if (e.op == Op::Not) {
      if (OrdinalBase(a.type)->kind != TKind::Bool) {
        diag_.Error(e.pos, "'not' takes a bool, not " + TypeName(a.type));
        return;
      }
      e.type = types_.boolType();
      if (a.isConst) SetConst(e, e.type, Ordinal(!a.value.ordinal));
      return;
    }
    if (!IsNumeric(a.type)) {
      diag_.Error(e.pos, "a sign goes before a number, not a value of type " + TypeName(a.type));
      return;
    }
    e.type = a.type->kind == TKind::Real ? types_.realType() : types_.intType();
    if (!a.isConst) return;
    if (e.type->kind == TKind::Real) {
      SetConst(e, e.type, RealValue(e.op == Op::Neg ? -a.value.real : a.value.real));
    } else {
      // Negated in 64 bits and tested afterwards: 2147483648 becomes the least int and passes,
      // while negating the least int gives 2147483648 and is refused.
      int64_t v = e.op == Op::Neg ? -a.value.ordinal : a.value.ordinal;
      if (!FitsInt32(v)) {
        diag_.Error(e.pos, "the constant " + std::to_string(v) + " does not fit an int");
        e.type = types_.error();
        return;
      }
      SetConst(e, e.type, Ordinal(v));
    }
  }

  void CheckBinary(Expr& e) {
    // Both operands are checked before either type is tested, so mistakes on both sides are
    // reported. An operand in error ends the check without a message about the operator.
    Expr& a = *e.kids[0];
    Expr& b = *e.kids[1];
    CheckExpr(a);
    CheckExpr(b);
    const Type* ta = a.type;
    const Type* tb = b.type;
    if (ta->kind == TKind::Error || tb->kind == TKind::Error) return;
    // Folding needs both sides constant: 'false and x' is not folded, though its value is known.
    bool both = a.isConst && b.isConst;
    // Leaves e.type untouched. For the arithmetic and logical operators that is still the error
    // type; for a comparison bool has been set by then, so a condition around it is not reported
    // as well.
    auto mismatch = [&]() {
      diag_.Error(e.pos, "the operator does not apply to " + TypeName(ta) + " and " + TypeName(tb));
    };
    switch (e.op) {
      case Op::And: case Op::Or: {
        if (OrdinalBase(ta)->kind != TKind::Bool || OrdinalBase(tb)->kind != TKind::Bool) return mismatch();
        e.type = types_.boolType();
        if (both)
          SetConst(e, e.type, Ordinal(e.op == Op::And ? (a.value.ordinal && b.value.ordinal)
                                                      : (a.value.ordinal || b.value.ordinal)));
        return;
      }
      // Two characters are joined too, though neither is a string: 'a' + 'b' is the string "ab".
      // With no string involved, other operands fall through to arithmetic.
      case Op::Add:
        if (IsString(ta) || IsString(tb) ||
            (OrdinalBase(ta)->kind == TKind::Char && OrdinalBase(tb)->kind == TKind::Char)) {
          if (!IsStringLike(ta) || !IsStringLike(tb)) return mismatch();
          e.type = types_.strValue();
          if (both) {
            std::string s = ConstText(a) + ConstText(b);
            if (s.size() > 32760) {
              diag_.Error(e.pos, "the string constant is longer than 32760 characters");
              e.type = types_.error();
              return;
            }
            SetConst(e, e.type, StringValue(s));
          }
          return;
        }
        [[fallthrough]];
      case Op::Sub: case Op::Mul: case Op::RealDiv: {
        if (!IsNumeric(ta) || !IsNumeric(tb)) return mismatch();
        // The real division gives a real even for two integers, so 1 / 4 folds to 0.25 and not to
        // 0.
        bool real = ta->kind == TKind::Real || tb->kind == TKind::Real || e.op == Op::RealDiv;
        if (real) m_->usesReals = true;
        e.type = real ? types_.realType() : types_.intType();
        if (!both) return;
        if (real) {
          double x = a.type->kind == TKind::Real ? a.value.real : static_cast<double>(a.value.ordinal);
          double y = b.type->kind == TKind::Real ? b.value.real : static_cast<double>(b.value.ordinal);
          // A zero divisor is turned into NaN without dividing. The test for a finite result then
          // catches it together with overflow, and the message tells the two apart.
          double r = e.op == Op::Add ? x + y : e.op == Op::Sub ? x - y : e.op == Op::Mul ? x * y : y == 0 ? NAN : x / y;
          if (!std::isfinite(r)) {
            diag_.Error(e.pos, y == 0 && e.op == Op::RealDiv ? "division by zero" : "the real constant overflows");
            e.type = types_.error();
            return;
          }
          SetConst(e, e.type, RealValue(r));
          return;
        }
        int64_t x = a.value.ordinal, y = b.value.ordinal;
        // Cannot overflow in 64 bits: the largest product of two ints has the magnitude 2 to the
        // power 62.
        int64_t r = e.op == Op::Add ? x + y : e.op == Op::Sub ? x - y : x * y;
        if (!FitsInt32(r)) {
          diag_.Error(e.pos, "the constant " + std::to_string(r) + " does not fit an int");
          e.type = types_.error();
          return;
        }
        SetConst(e, e.type, Ordinal(r));
        return;
      }
      case Op::Div: case Op::Mod: {
        if (!IsIntegral(ta) || !IsIntegral(tb)) return mismatch();
        e.type = types_.intType();
        // A constant zero divisor is an error even when the dividend is known only at run time.
        if (b.isConst && b.value.ordinal == 0) {
          diag_.Error(b.pos, "division by zero");
          e.type = types_.error();
          return;
        }
        if (!both) return;
        int64_t x = a.value.ordinal, y = b.value.ordinal;
        // As in C++, division cuts towards zero and the remainder takes the dividend's sign: -7
        // gives -3 and -1 when divided by 2.
        int64_t r = e.op == Op::Div ? x / y : x % y;
        // Fails for one pair of ints, the least one divided by -1, whose quotient is 2147483648.
        if (!FitsInt32(r)) {
          diag_.Error(e.pos, "the constant " + std::to_string(r) + " does not fit an int");
          e.type = types_.error();
          return;
        }
        SetConst(e, e.type, Ordinal(r));
        return;
      }
      default: break;
    }
    // Comparisons.
    e.type = types_.boolType();
    bool equality = e.op == Op::Eq || e.op == Op::Ne;
    int order = 0;  // -1, 0, 1 when both are constant
    bool folded = false;
    if (IsString(ta) || IsString(tb)) {
      if (!IsStringLike(ta) || !IsStringLike(tb)) return mismatch();
      if (both) {
        std::string x = ConstText(a), y = ConstText(b);
        // Only = and <> ignore trailing blanks, so "ab" = "ab  " is true. For the ordering
        // operators nothing is padded, and a string that is the start of a longer one comes before
        // it.
        if (equality) {
          // Blank-padded: the longer one's extra characters must be blanks.
          std::string& shorter = x.size() < y.size() ? x : y;
          shorter.resize(std::max(x.size(), y.size()), ' ');
        }
        order = x < y ? -1 : x > y ? 1 : 0;
        folded = true;
      }
    } else if (IsNumeric(ta) && IsNumeric(tb)) {
      if (ta->kind == TKind::Real || tb->kind == TKind::Real) m_->usesReals = true;
      if (both) {
        // The conversion to double loses nothing, as a 32-bit integer fits exactly.
        double x = ta->kind == TKind::Real ? a.value.real : static_cast<double>(a.value.ordinal);
        double y = tb->kind == TKind::Real ? b.value.real : static_cast<double>(b.value.ordinal);
        order = x < y ? -1 : x > y ? 1 : 0;
        folded = true;
      }
    } else if (IsOrdinal(ta) && IsOrdinal(tb)) {
      // Enumerations, characters and booleans compare by ordinal, but only within one base type.
      // Numbers have been dealt with in the branch before.
      if (!SameType(OrdinalBase(ta), OrdinalBase(tb))) return mismatch();
      if (both) {
        order = a.value.ordinal < b.value.ordinal ? -1 : a.value.ordinal > b.value.ordinal ? 1 : 0;
        folded = true;
      }
    } else if ((ta->kind == TKind::Pointer || ta->kind == TKind::Nil) &&
               (tb->kind == TKind::Pointer || tb->kind == TKind::Nil)) {
      // Pointers have no order, only equality, and nil compares with each pointer type. The result
      // is not folded, not even for nil = nil.
      if (!equality) return mismatch();
      if (ta->kind == TKind::Pointer && tb->kind == TKind::Pointer && !SameType(ta, tb)) return mismatch();
    } else {
      return mismatch();
    }
    if (!folded) return;
    bool r = false;
    // One sign serves the six operators: -1 for less, 0 for equal, 1 for greater.
    switch (e.op) {
      case Op::Eq: r = order == 0; break;
      case Op::Ne: r = order != 0; break;
      case Op::Lt: r = order < 0; break;
      case Op::Le: r = order <= 0; break;
      case Op::Gt: r = order > 0; break;
      case Op::Ge: r = order >= 0; break;
      default: break;
    }
    SetConst(e, e.type, Ordinal(r));
  }

  // ---- the interface ----

  std::string TypeText(const Type* t, bool structure) {
    // With structure false a named type is written by its name; with true it is spelled out, as
    // its own declaration needs. The parts are written with false, so a record holding a pointer
    // to itself ends at its name and does not recurse forever.
    if (!structure && !t->name.empty()) return t->name;
    switch (t->kind) {
      case TKind::HeapStr: return "string";
      case TKind::Pointer: return "ptr " + TypeText(t->base, false);
      case TKind::Array: return "array [" + TypeText(t->index, false) + "] of " + TypeText(t->base, false);
      case TKind::Record: {
        std::string s = "record ";
        for (const Field& f : t->fields) s += f.name + ": " + TypeText(f.type, false) + "; ";
        return s + "end";
      }
      default: {
        // TypeName would give the name, so it gets a copy without one. The type itself is shared
        // and must not be changed.
        Type copy = *t;
        copy.name.clear();
        return TypeName(&copy);
      }
    }
  }

  std::string ValueText(const ConstValue& v, const Type* t) {
    // Writes a constant in the language's own notation. The type decides how an ordinal reads: 1
    // is 'true' for bool, the second name for an enumeration and '\x01' for a char.
    switch (v.kind) {
      case ConstValue::Kind::Ordinal: {
        const Type* base = OrdinalBase(t);
        if (base->kind == TKind::Char) return Quote(std::string(1, static_cast<char>(v.ordinal)), '\'');
        if (base->kind == TKind::Bool) return v.ordinal ? "true" : "false";
        if (base->kind == TKind::Enum && v.ordinal >= 0 && v.ordinal < static_cast<int64_t>(base->enumNames.size()))
          return base->enumNames[static_cast<size_t>(v.ordinal)];
        // A constant of type real may still hold an integer, which is written as a real to suit
        // the type.
        if (t->kind == TKind::Real) return ValueText(RealValue(static_cast<double>(v.ordinal)), t);
        // Written as a difference whose two numbers both fit an int.
        if (v.ordinal == INT32_MIN) return "(-2147483647 - 1)";
        return std::to_string(v.ordinal);
      }
      case ConstValue::Kind::Real: {
        char buffer[40];
        // 18 significant digits, enough for a double to be read back unchanged. The longest
        // result, about 25 characters, fits the buffer.
        std::snprintf(buffer, sizeof buffer, "%.17e", v.real);
        return buffer;
      }
      case ConstValue::Kind::String: return Quote(v.text, '"');
      case ConstValue::Kind::Nil: return "nil";
      case ConstValue::Kind::Aggregate: {
        std::string s;
        if (t->kind == TKind::Record) {
          s = "(";
          bool first = true;
          for (size_t i = 0; i < v.elements.size() && i < t->fields.size(); ++i) {
            // Fields without a value are left out, so the text names just those that have one.
            if (v.elements[i].kind == ConstValue::Kind::None) continue;
            s += (first ? "" : ", ") + t->fields[i].name + ": " + ValueText(v.elements[i], t->fields[i].type);
            first = false;
          }
          return s + ")";
        }
        s = "[";
        for (size_t i = 0; i < v.elements.size(); ++i) s += (i ? ", " : "") + ValueText(v.elements[i], t->base);
        return s + "]";
      }
      case ConstValue::Kind::None: break;
    }
    return "0";
  }

  // A named type that importers must know by name is exported too.
  void CheckVisible(const Type* t, const Position& at, std::set<const Type*>& seen) {
    // The set ends the walk for types that refer back to themselves through a pointer. It is
    // shared by the declarations of one interface, so a missing export is reported once and not at
    // each use.
    if (!seen.insert(t).second) return;
    if (!t->name.empty() && t->module == m_->name && t->id > 0) {
      bool exported = false;
      // Compared by type object, so an exported alias of the type is enough.
      for (Symbol* s : m_->exports) exported |= s->kind == SymKind::Type && s->type == t;
      bool builtin = t == types_.byteType();
      if (!exported && !builtin) {
        diag_.Error(at, "the exported declaration uses the type '" + t->name + "', which is not exported");
        return;
      }
    }
    // Also goes on into exported types, because their parts appear in the interface too.
    if (t->base) CheckVisible(t->base, at, seen);
    if (t->index) CheckVisible(t->index, at, seen);
    for (const Field& f : t->fields) CheckVisible(f.type, at, seen);
  }

  void BuildInterface() {
    // A program is not imported, so it gets neither a text nor a version.
    if (m_->unit.kind == Unit::Kind::Program) return;
    // The first line for a module m that uses reals is 'interface m(real);'. A real used only
    // inside a body sets the flag too and so changes the text.
    std::string text = "interface " + m_->name + (m_->usesReals ? "(real)" : "") + ";\n";
    if (!m_->imports.empty()) {
      text += "import ";
      for (size_t i = 0; i < m_->imports.size(); ++i) text += (i ? ", " : "") + m_->imports[i]->name;
      text += ";\n";
    }
    std::set<const Type*> seen;
    // The text follows the order of the declarations, so rearranging exports changes what the
    // digest is computed from.
    for (DeclPtr& d : m_->unit.decls) {
      if (!d->exported || d->symbols.empty()) continue;
      Symbol* s = d->symbols[0];
      switch (d->kind) {
        case Decl::Kind::Const:
          CheckVisible(s->type, d->pos, seen);
          text += "export const " + s->name;
          // A plain string constant has no declared type to write; its literal says enough.
          if (s->type->kind != TKind::StrValue) text += ": " + TypeText(s->type, false);
          text += " = " + ValueText(s->value, s->type) + ";\n";
          break;
        case Decl::Kind::Type:
          if (s->type->kind == TKind::Error) break;
          // Entered beforehand, so a type that leads back to itself is not examined as one of its
          // own parts.
          seen.insert(s->type);
          // Equal names mean that this declaration made the type, so its structure is written out.
          // An alias is written as the other type's name, as in 'export type a = int;'.
          if (s->type->name == s->name) {
            if (s->type->base) CheckVisible(s->type->base, d->pos, seen);
            if (s->type->index) CheckVisible(s->type->index, d->pos, seen);
            for (const Field& f : s->type->fields) CheckVisible(f.type, d->pos, seen);
            text += "export type " + s->name + " = " + TypeText(s->type, true);
            if (s->type->hasInit) text += " init " + ValueText(s->type->init, s->type);
          } else {
            CheckVisible(s->type, d->pos, seen);
            text += "export type " + s->name + " = " + TypeText(s->type, false);
          }
          text += ";\n";
          break;
        case Decl::Kind::Var:
          CheckVisible(s->type, d->pos, seen);
          text += std::string("export ") + (d->readonly ? "readonly " : "") + "var ";
          for (size_t i = 0; i < d->symbols.size(); ++i) text += (i ? ", " : "") + d->symbols[i]->name;
          // The type is written once for the whole list of names. An initial value is left out, so
          // changing it leaves the interface as it was.
          text += ": " + TypeText(s->type, false) + ";\n";
          break;
        case Decl::Kind::Check: break;
        case Decl::Kind::Proc: {
          text += "export proc " + s->name + "(";
          for (size_t i = 0; i < s->params.size(); ++i) {
            Symbol* p = s->params[i];
            CheckVisible(p->type, p->pos, seen);
            text += std::string(i ? ", " : "") + (p->byRef ? "ref " : "") + p->name + ": " + TypeText(p->type, false);
          }
          text += ")";
          if (s->type->kind != TKind::Void) {
            CheckVisible(s->type, d->pos, seen);
            text += ": " + TypeText(s->type, false);
          }
          text += ";\n";
          break;
        }
      }
    }
    m_->interfaceText = text;
    // The version depends on the text alone, so a changed body that leaves the text alone keeps
    // it.
    m_->version = InterfaceDigest(text);
  }

  Module* m_;
  TypePool& types_;
  Diagnostics& diag_;
  const ModuleLoader& loader_;
  // Grows by two scopes for a procedure and by one for a main, init or final part, and each of
  // them removes its own at the end.
  std::vector<std::map<std::string, Symbol*>> scopes_;
  // Enumeration constants made since the list was last cleared, waiting to be exported with their
  // declaration.
  std::vector<Symbol*> pendingEnumConsts_;
  // A pointer type whose target was not yet declared, the name to resolve for it and the place to
  // report. Neither pointer is owned.
  struct PendingPointer {
    Type* pointer;
    TypeExpr* target;
    Position pos;
  };
  std::vector<PendingPointer> pendingPointers_;
  // The list that local variables are added to, owned by the running CheckProcBody or CheckPart;
  // null at module level.
  std::vector<Symbol*>* locals_ = nullptr;
  // Index into the module's procs, -1 at module level. An index is used because the vector may
  // move its elements.
  int currentProc_ = -1;
  int handlerDepth_ = 0;  // handler bodies around the statement, in its procedure
  int tryDepth_ = 0;      // try statements around it (regions and handlers)
  const Block* topBlock_ = nullptr;  // the body of the procedure, where labels stand
  // The type a return statement must deliver; void where no value may be returned.
  const Type* result_ = nullptr;
  bool inProc_ = false;
  int exprDepth_ = 0;
  bool depthReported_ = false;
  // The literal directly under the minus sign being checked, otherwise null.
  const Expr* negatedLiteral_ = nullptr;
};

}  // namespace

// Mixes the text byte by byte, exclusive or first and then multiplication modulo 2 to the power
// 32, so the order of the bytes counts. Reading them as unsigned gives the same digest whether or
// not char is signed. Different texts can share a digest.
uint32_t InterfaceDigest(const std::string& text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  // A digest of 0 is turned into 1, so callers can tell a computed version from zero.
  return h == 0 ? 1 : h;
}

// The way in from outside. The checker lives for this call only; its findings are left in the
// module, the syntax tree and the diagnostics, whose error count tells whether the module passed.
void Check(Module* module, TypePool& types, Diagnostics& diagnostics, const ModuleLoader& loader) {
  Checker(module, types, diagnostics, loader).Run();
}

}  // namespace kzc
