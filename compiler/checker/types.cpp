#include "checker/types.h"

#include <cstdint>

namespace kzc {

TypePool::TypePool() {
  error_ = Make(TKind::Error);
  void_ = Make(TKind::Void);
  int_ = Make(TKind::Int);
  int_->name = "int";
  bool_ = Make(TKind::Bool);
  bool_->name = "bool";
  char_ = Make(TKind::Char);
  char_->name = "char";
  real_ = Make(TKind::Real);
  real_->name = "real";
  text_ = Make(TKind::Text);
  text_->name = "text";
  nil_ = Make(TKind::Nil);
  strValue_ = Make(TKind::StrValue);
  heapStr_ = Make(TKind::HeapStr);
  byte_ = Make(TKind::Subrange);
  byte_->name = "byte";
  byte_->base = int_;
  byte_->low = 0;
  byte_->high = 255;
}

Type* TypePool::Make(TKind kind) {
  types_.push_back(std::make_unique<Type>());
  Type* t = types_.back().get();
  t->kind = kind;
  t->id = static_cast<int>(types_.size());
  return t;
}

bool IsOrdinal(const Type* t) {
  switch (t->kind) {
    case TKind::Int: case TKind::Bool: case TKind::Char: case TKind::Enum: case TKind::Subrange: return true;
    default: return false;
  }
}

const Type* OrdinalBase(const Type* t) { return t->kind == TKind::Subrange ? t->base : t; }

bool IsIntegral(const Type* t) { return OrdinalBase(t)->kind == TKind::Int; }
bool IsNumeric(const Type* t) { return IsIntegral(t) || t->kind == TKind::Real; }

bool IsString(const Type* t) {
  switch (t->kind) {
    case TKind::String: case TKind::HeapStr: case TKind::Chars: case TKind::StrValue: return true;
    default: return false;
  }
}
bool IsStringLike(const Type* t) { return IsString(t) || OrdinalBase(t)->kind == TKind::Char; }

int64_t OrdinalLow(const Type* t) {
  switch (t->kind) {
    case TKind::Int: return INT32_MIN;
    case TKind::Subrange: case TKind::Enum: return t->low;
    default: return 0;
  }
}
int64_t OrdinalHigh(const Type* t) {
  switch (t->kind) {
    case TKind::Int: return INT32_MAX;
    case TKind::Bool: return 1;
    case TKind::Char: return 255;
    case TKind::Subrange: case TKind::Enum: return t->high;
    default: return 0;
  }
}

bool SameType(const Type* a, const Type* b) {
  if (a == b) return true;
  if (a->kind != b->kind) return false;
  switch (a->kind) {
    case TKind::Error: case TKind::HeapStr: case TKind::StrValue: return true;
    case TKind::String: case TKind::Chars: return a->capacity == b->capacity;
    case TKind::Pointer: return SameType(a->base, b->base);
    case TKind::Subrange: return a->low == b->low && a->high == b->high && SameType(a->base, b->base);
    case TKind::Array:
      return a->low == b->low && a->high == b->high && SameType(a->base, b->base) && SameType(a->index, b->index);
    default: return false;
  }
}

std::string TypeName(const Type* t) {
  if (!t->name.empty()) return t->name;
  switch (t->kind) {
    case TKind::Error: return "<error>";
    case TKind::Void: return "no value";
    case TKind::Nil: return "nil";
    case TKind::StrValue: return "string";
    case TKind::HeapStr: return "string";
    case TKind::String: return "string(" + std::to_string(t->capacity) + ")";
    case TKind::Chars: return "chars(" + std::to_string(t->capacity) + ")";
    case TKind::Pointer: return "ptr " + TypeName(t->base);
    case TKind::Array: return "array [" + TypeName(t->index) + "] of " + TypeName(t->base);
    case TKind::Subrange: {
      const Type* base = t->base;
      auto bound = [base](int64_t v) -> std::string {
        if (base->kind == TKind::Char) {
          if (v >= 0x20 && v < 0x7F && v != '\'' && v != '\\') return std::string("'") + static_cast<char>(v) + "'";
          static const char hex[] = "0123456789abcdef";
          return std::string("'\\x") + hex[(v >> 4) & 15] + hex[v & 15] + "'";
        }
        if (base->kind == TKind::Enum && v >= 0 && v < static_cast<int64_t>(base->enumNames.size()))
          return base->enumNames[static_cast<size_t>(v)];
        if (base->kind == TKind::Bool) return v ? "true" : "false";
        return std::to_string(v);
      };
      return bound(t->low) + ".." + bound(t->high);
    }
    case TKind::Enum: {
      std::string s = "(";
      for (size_t i = 0; i < t->enumNames.size(); ++i) s += (i ? ", " : "") + t->enumNames[i];
      return s + ")";
    }
    case TKind::Record: {
      std::string s = "record ";
      for (const Field& f : t->fields) s += f.name + ": " + TypeName(f.type) + "; ";
      return s + "end";
    }
    default: return "?";
  }
}

bool IsByteSized(const Type* t) {
  switch (t->kind) {
    case TKind::Bool: case TKind::Char: case TKind::Enum: return true;
    case TKind::Subrange:
      return t->base->kind != TKind::Int || (t->low >= 0 && t->high <= 255);
    default: return false;
  }
}

bool ContainsText(const Type* t) {
  if (t->kind == TKind::Text) return true;
  if (t->kind == TKind::Array) return ContainsText(t->base);
  if (t->kind == TKind::Record)
    for (const Field& f : t->fields)
      if (ContainsText(f.type)) return true;
  return false;
}

}  // namespace kzc
