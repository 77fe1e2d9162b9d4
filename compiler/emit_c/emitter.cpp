/*
 * Turns one checked module into the text of a C file. Run walks the imports, globals, procedures
 * and start-up parts, while the methods append to the buffers asm_, types_, decls_ and code_.
 * These are joined behind the prelude at the end, so a type first met inside a procedure body
 * still stands before its use. Statements go out through Out; expression methods return C text for
 * their caller to place. Val gives values, Push puts a string on the runtime's temporary stack,
 * and StrPlaces with StrLength name a string in place.
 */
#include "emit_c/emitter.h"

#include <cmath>
#include <functional>
#include <cstdio>
#include <map>
#include <set>

namespace kzc {

namespace {

// A helper and its _off twin take the same parameters, so Checked can choose between them by name
// alone. Helpers that raise still return a value, for a program that continues after the
// exception: kc_index gives 0 for index 12 in 1..10. It sets its own range kind in the frame's
// marker just for the check and then restores the marker. The assembler label 7 is shared with
// EmitModuleRecord and Line, whose sizes are distances from one such label to the next.
const char kPrelude[] = R"(#include <kzrt/kzrt.h>

/* Line entries are placed among the code: the functions of this file stay in
   one text section, in source order. */
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-reorder-functions", "no-reorder-blocks", "no-reorder-blocks-and-partition")
#endif

#define KC_INLINE static inline __attribute__((always_inline, unused))
/* Heap blocks are 4-byte aligned: reals and pointers, which a heap variable
   may hold, are declared with that alignment. */
typedef double kc_real64 __attribute__((aligned(4)));
typedef uint8_t* kc_heap_string __attribute__((aligned(4)));
/* Integer arithmetic: an overflow is the runtime's IntegerOverflow. */
KC_INLINE int32_t kc_add(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_add_overflow(a, b, &r)) kz_raise_integer_overflow();
  return r;
}
KC_INLINE int32_t kc_sub(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_sub_overflow(a, b, &r)) kz_raise_integer_overflow();
  return r;
}
KC_INLINE int32_t kc_mul(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_mul_overflow(a, b, &r)) kz_raise_integer_overflow();
  return r;
}
KC_INLINE int32_t kc_neg(int32_t a) {
  if (a == INT32_MIN) {
    kz_raise_integer_overflow();
    return a;
  }
  return -a;
}
KC_INLINE int32_t kc_abs(int32_t a) { return a < 0 ? kc_neg(a) : a; }
/* With the integer check off: two's complement, wrapped. */
KC_INLINE int32_t kc_add_off(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
KC_INLINE int32_t kc_sub_off(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }
KC_INLINE int32_t kc_mul_off(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }
KC_INLINE int32_t kc_neg_off(int32_t a) { return (int32_t)(0u - (uint32_t)a); }
KC_INLINE int32_t kc_abs_off(int32_t a) { return a < 0 ? kc_neg_off(a) : a; }
/* div and mod through the checked division: a divisor of 0 is IllegalValue. */
KC_INLINE int32_t kc_div(int32_t a, int32_t b) { return (int32_t)kz_divide_int32(a, b).quotient; }
KC_INLINE int32_t kc_mod(int32_t a, int32_t b) { return (int32_t)kz_divide_int32(a, b).remainder; }
/* A value stored into a subrange: the frame's range check (OrdinalValue). */
KC_INLINE int32_t kc_range(int32_t v, int32_t low, int32_t high) {
  kz_check_range(v, low, high);
  return v;
}
/* An array index: ArrayIndex when outside; continued, the first element. */
KC_INLINE int32_t kc_index(kz_frame* frame, int32_t v, int32_t low, int32_t high) {
  if (v < low || v > high) {
    uint32_t marker = frame->marker;
    frame->marker = (marker & ~(7u << KZ_MARKER_RANGE_KIND_SHIFT)) | (4u << KZ_MARKER_RANGE_KIND_SHIFT);
    kz_check_range(v, low, high);
    frame->marker = marker;
    v = low;
  }
  return v - low;
}
/* With the range or index check off: the value as it is. */
KC_INLINE int32_t kc_range_off(int32_t v, int32_t low, int32_t high) {
  (void)low;
  (void)high;
  return v;
}
KC_INLINE int32_t kc_index_off(kz_frame* frame, int32_t v, int32_t low, int32_t high) {
  (void)frame;
  (void)high;
  return v - low;
}
/* A character of a string: StringIndex outside 1..length; continued, the first place. */
KC_INLINE int32_t kc_char_index(int32_t i, uint32_t length) {
  if (i >= 1 && (uint32_t)i <= length) return i - 1;
  kz_check_string_index(i, (int32_t)length);
  return 0;
}
/* The length of a bounded string of capacity k (1..32760, never refused):
   k less its free count; a free count above k (storage never assigned) is
   the empty string, as kz_bounded_string_length reads it. */
KC_INLINE uint32_t kc_bounded_length(const uint8_t* places, uint32_t k) {
  uint16_t free_count;
  __builtin_memcpy(&free_count, places + k, sizeof free_count);
  return free_count > k ? 0 : k - free_count;
}
KC_INLINE void kc_push_char(uint8_t c) { kz_push_chars(&c, 1); }
/* A text variable: its own file record, or the runtime's standard output
   record when it was opened on the standard output, so that what it writes
   and what the program writes there keep their order. */
typedef struct {
  kz_file own;
  kz_file* shared;
} kc_text;
KC_INLINE kz_file* kc_text_file(kc_text* t) { return t->shared ? t->shared : &t->own; }
KC_INLINE void kc_text_open(kc_text* t, bool output) {
  if (output) {
    t->shared = kz_standard_output;
  } else {
    t->shared = 0;
    kz_open_standard_file(0, &t->own);
  }
}
/* Closing a text variable on the standard output ends its unfinished line
   there; the standard output itself stays open. */
KC_INLINE void kc_text_close(kc_text* t) {
  if (!t->shared) {
    kz_close_file(&t->own);
    return;
  }
  if (!t->shared->end_of_line) {
    kz_begin_write_text(t->shared);
    kz_writeln(t->shared);
  }
  t->shared = 0;
}
/* A real toward zero; outside the 32 bits (or a NaN), IntegerOverflow. */
KC_INLINE int32_t kc_trunc(double r) {
  if (!(r > -2147483649.0 && r < 2147483648.0)) {
    kz_raise_integer_overflow();
    return 0;
  }
  return (int32_t)r;
}
/* A text variable opened on a name, the top temporary. */
KC_INLINE void kc_text_open_named(kc_text* t, uint32_t how) {
  t->shared = 0;
  kz_open_named_file(&t->own, how, (int32_t)kz_top_temp_length(), kz_top_temp_characters());
  kz_drop_temp();
}
/* A text variable that reads the characters of a string variable. */
KC_INLINE void kc_text_open_string(kc_text* t, const uint8_t* characters, uint32_t length) {
  t->shared = 0;
  kz_begin_read_str(&t->own, length, characters);
}
/* The names of the exception codes, without their prefix. */
#define KC_CODE_NAME(name, parent) #name,
static const char* const kc_code_names[] __attribute__((unused)) = {KZ_EXCEPTION_CODES(KC_CODE_NAME)};
#undef KC_CODE_NAME
KC_INLINE void kc_push_code_name(uint8_t code) {
  const char* name = code < KZ_EXCEPTION_CODE_COUNT ? kc_code_names[code] + 5 : "";
  kz_push_chars(name, (uint32_t)__builtin_strlen(name));
}
/* Passes an exception on to the handlers outside the one that took it: a
   user exception with its message, another with its code, qualifier and
   information, reported where it was first raised. */
KC_INLINE void kc_reraise(const kz_exception_record* x) {
  if (x->code == KZ_ExcepUser)
    kz_raise_user_exception(x->text, x->information);
  else
    kz_raise_at(x->code, KZ_QUALIFIER_WORD(x->qualifier, x->severity), x->information, x->address);
}
/* Raises a user exception with the top temporary as its message. */
KC_INLINE void kc_raise(int32_t information) {
  uint8_t message[256];
  kz_pop_to_short_string(message, 255);
  kz_raise_user_exception(message, information);
}
/* After real arithmetic: the fault the unit left pending, where it does not
   trap.  On x86 the arithmetic is SSE, whose faults are masked: a result that
   is no longer finite is the overflow or the invalid operation itself. */
#if defined(__x86_64__) || defined(__i386__)
static __attribute__((noinline, unused)) double kc_real(double r) {
  if (__builtin_isnan(r))
    kz_raise_at(KZ_ExcepOSFailure, KZ_QUALIFIER_WORD(KZ_ExcepFloatingInvalidOp, 0), 0, __builtin_return_address(0));
  else if (__builtin_isinf(r))
    kz_raise_at(KZ_ExcepFloatingOverflow, KZ_QUALIFIER_WORD(KZ_ExcepNoQualifier, 0), 0, __builtin_return_address(0));
  return r;
}
static __attribute__((noinline, unused)) double kc_divisor(double b) {
  if (b == 0.0) kz_raise_at(KZ_ExcepIllegalValue, KZ_QUALIFIER_WORD(KZ_ExcepDivZero, 0), 0, __builtin_return_address(0));
  return b;
}
#else
KC_INLINE double kc_real(double r) {
  kz_check_floating_point();
  return r;
}
KC_INLINE double kc_divisor(double b) { return b; }
#endif
/* The module record begins with a pointer (.dc.a, the target's size):
   aligned as one. */
#if UINTPTR_MAX > 0xFFFFFFFFu
#define KC_POINTER_ALIGN "3"
#else
#define KC_POINTER_ALIGN "2"
#endif
/* A line entry of the module's table: the code from the previous entry to here. */
#define KC_LINE_ENTRY(section, line) \
  __asm__ volatile("\t.pushsection " section ",\"a\"\n\t.subsection 1\n\t.short " #line \
                   "\n\t.short 7f - 7b\n\t.popsection\n7:\n")
)";

// Eight digits and a U suffix, so the C constant is unsigned even with its top bit set: 0xF400001D
// comes out as 0xF400001DU.
std::string Hex(uint32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08XU", v);
  return buffer;
}

// A C string literal of the bytes, with octal escapes for the others.
std::string CString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '\\' || c == '"') {
      out += '\\';
      // A question mark is written as an octal escape too, so that no two of them can begin a
      // trigraph. The escapes have three digits in each case, because a shorter one would swallow
      // a digit that follows: byte 7 before the character 1 gives \0071.
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F && c != '?') {
      out += static_cast<char>(c);
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\%03o", c);
      out += buffer;
    }
  }
  return out + "\"";
}

std::string Int(int64_t v) {
  // In C, -2147483648 is a minus applied to a constant that does not fit an int, so its type would
  // be wider than the int32_t meant here. The macro has the right type.
  if (v == INT32_MIN) return "INT32_MIN";
  return std::to_string(v);
}

std::string RealLiteral(double v) {
  char buffer[48];
  // Seventeen significant digits are enough to bring a finite double back exactly. The value 3.0
  // prints as "3" and gets ".0" added, since without a point or exponent C would read an integer
  // and might divide as one.
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  std::string s = buffer;
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

class Emitter {
 public:
  // The module, the program's modules and the options are held by reference, so they must outlive
  // the emitter.
  Emitter(const Module& m, const std::vector<const Module*>& programModules, const EmitOptions& options)
      : m_(m), programModules_(programModules), options_(options) {
    // The quotes are part of the value, because KC_LINE_ENTRY needs a C string literal. Where the
    // name goes inside an assembler string, Escape protects them.
    section_ = "\".rodata.kclines." + m_.name + "\"";
  }

  std::string Run() {
    // The module record comes first because it sets the first label 7 and the head of the line
    // table, from which the entries of the procedures are measured.
    EmitModuleRecord();
    // The scope records of the procedures that others are nested in: their
    // frame, the enclosing one's record and the labels a goto reaches.
    for (size_t i = 0; i < m_.procs.size(); ++i)
      if (m_.procs[i].hasNested) types_ += "struct kc_scope_" + std::to_string(i) + ";\n";
    // The bodies follow the forward declarations of these structs. The `up` member is an untyped
    // pointer, as the record it leads to has a struct of its own; ScopeOf casts it back.
    for (size_t i = 0; i < m_.procs.size(); ++i) {
      const ProcInfo& p = m_.procs[i];
      if (!p.hasNested) continue;
      types_ += "struct kc_scope_" + std::to_string(i) + " {\n  kz_frame* frame;\n  void* up;\n";
      for (const std::string& l : p.labels) types_ += "  kz_label l_" + l + ";\n";
      types_ += "};\n";
    }
    for (const Module* import : AllImports()) DeclareImport(*import);
    for (Symbol* g : m_.globals) EmitGlobal(*g);
    // Prototypes first: procedures may call those declared after them.
    for (const ProcInfo& p : m_.procs)
      if (p.symbol) decls_ += Prototype(*p.symbol, p.symbol->exported) + ";\n";
    // The position in m_.procs is the procedure's number in its position record and scope struct.
    // Parent numbers in symbols refer to the same index, so the order must not change here.
    for (size_t i = 0; i < m_.procs.size(); ++i) EmitProc(m_.procs[i], static_cast<int>(i));
    EmitModuleParts();
    // The records and arrays reached only through pointers are defined too.
    while (!incomplete_.empty()) {
      // Defining a type can add further ones to the list through its pointer fields. The loop
      // still ends: CType returns at once for an aggregate it has already defined, so a record
      // that points to itself comes back once and adds nothing.
      const Type* t = incomplete_.back();
      incomplete_.pop_back();
      CType(t);
    }
    std::string out = "/* Generated by kzc from " + options_.sourcePath + ": " +
                      (m_.unit.kind == Unit::Kind::Program ? "program " : "module ") + m_.name + ". */\n";
    out += kPrelude;
    out += "\n/* Position records: the module record among the code, the line table, a record a procedure. */\n";
    out += asm_;
    out += "\n/* Types. */\n" + types_;
    out += "\n/* Data. */\n" + decls_;
    out += "\n" + code_;
    return out;
  }

 private:
  // ---- modules ----

  std::vector<const Module*> AllImports() const {
    std::vector<const Module*> all;
    std::set<const Module*> seen;
    // Visits imports before the module itself, and each module once. If the module imports B and
    // C, and both import D, the list is D, B, C.
    std::function<void(const Module*)> visit = [&](const Module* mod) {
      if (!seen.insert(mod).second) return;
      for (const Module* i : mod->imports) visit(i);
      all.push_back(mod);
    };
    for (const Module* i : m_.imports) visit(i);
    return all;
  }

  void DeclareImport(const Module& mod) {
    decls_ += "/* Module " + mod.name + " */\n";
    decls_ += "extern uint32_t kx_" + mod.name + "__init_flag;\n";
    decls_ += "bool kx_" + mod.name + "__init_hook(void);\n";
    decls_ += "void kx_" + mod.name + "__check(uint32_t expected_version);\n";
    // The flag, hook and check entry are declared for indirect imports as well, because a
    // program's start-up table names the hooks of modules it reaches through others. Variables and
    // prototypes are declared for direct imports alone.
    bool direct = false;
    for (const Module* i : m_.imports) direct |= i == &mod;
    if (!direct) return;
    for (Symbol* s : mod.exports) {
      if (s->kind == SymKind::Var) {
        decls_ += "extern " + Declarator(s->type, s->cname) + ";\n";
      } else if (s->kind == SymKind::Proc) {
        decls_ += Prototype(*s, true) + ";\n";
      }
    }
  }

  // Writes the record that the position records point to: the address of the line table, its
  // number of entries and the module's name behind a length byte. It lies in the text section, and
  // its closing label 7 starts the chain of distances.
  void EmitModuleRecord() {
    const std::string& n = m_.name;
    asm_ += "__asm__(\"\\t.pushsection .text\\n\\t.p2align \" KC_POINTER_ALIGN \"\\nkc_modrec_" + n + ":\\n7:\\n\"\n";
    // An entry takes 4 bytes, two shorts. The table opens with a pair of zeros, which the - 1
    // leaves out of the count: 3 entries make 16 bytes, and 16 / 4 - 1 is 3.
    asm_ += "        \"\\t.dc.a kc_lines_" + n + "\\n\\t.short (kc_lines_end_" + n + " - kc_lines_" + n +
            ") / 4 - 1\\n\"\n";
    // The length is one byte, so a longer name is cut to 255 characters in both the count and the
    // text.
    asm_ += "        \"\\t.byte " + std::to_string(std::min<size_t>(n.size(), 255)) + "\\n\\t.ascii " +
            AsmString(n.substr(0, 255)) + "\\n\\t.popsection\\n\"\n";
    // Subsections order the table whatever the order of emission: 0 holds the head, 1 the entries
    // that Line adds later, and 2 the end label. Without them the end label would stand before the
    // entries.
    asm_ += "        \"\\t.pushsection " + Escape(section_) + ",\\\"a\\\"\\n\\t.subsection 0\\n\\t.p2align 2\\nkc_lines_" + n +
            ":\\n\\t.short 0, 0\\n\\t.subsection 2\\nkc_lines_end_" + n + ":\\n\\t.popsection\\n\");\n";
  }

  // Adds one level of quoting. AsmString applies it on top of CString, because the text is read
  // twice, first by the C compiler and then by the assembler: a quote in a name ends as three
  // backslashes and a quote.
  static std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out;
  }
  // An assembler string inside a C string literal.
  static std::string AsmString(const std::string& s) { return Escape(CString(s)); }

  // Writes the constant record a frame points to while the procedure runs, and returns its label.
  // Its first word is the distance from itself to the module record, which needs no address to be
  // relocated at run time. The number in the label keeps procedures of the same name apart.
  std::string PositionRecord(const std::string& procName, int index) {
    std::string label = "kc_posrec_" + m_.name + "_" + std::to_string(index);
    std::string name = procName.substr(0, 255);
    asm_ += "__asm__(\"\\t.pushsection .rodata\\n\\t.p2align 2\\n" + label + ":\\n\\t.long kc_modrec_" + m_.name +
            " - .\\n\\t.short 0\\n\\t.byte " + std::to_string(name.size()) + "\\n\\t.ascii " + AsmString(name) +
            "\\n\\t.popsection\\n\");\n";
    // Assembler code defines the label, so C has to be told of it. Hidden visibility says that the
    // symbol lies in the same linked image and can be addressed directly.
    decls_ += "extern const uint8_t " + label + "[] __attribute__((visibility(\"hidden\")));\n";
    return label;
  }

  // ---- types ----

  std::string CType(const Type* t) {
    // Returns the C name of a type and, at its first use, appends the definition to types_. The
    // names of parts are asked for before the definition is added, so the definitions of parts
    // precede it.
    switch (t->kind) {
      case TKind::Int: return "int32_t";
      case TKind::Bool: case TKind::Char: case TKind::Enum: return "uint8_t";
      case TKind::Subrange: return IsByteSized(t) ? "uint8_t" : "int32_t";
      case TKind::Real: return "kc_real64";
      case TKind::Text: return "kc_text";
      case TKind::Pointer: {
        // A pointer to a heap string leads to its characters, not to a struct; the capacity is
        // found through the descriptor before them.
        if (t->base->kind == TKind::HeapStr) return "kc_heap_string";
        // A record or array by its struct tag, which may not be complete yet:
        // a record may hold a pointer to its own type.
        bool aggregate = t->base->kind == TKind::Record || t->base->kind == TKind::Array;
        std::string target = aggregate ? "struct " + AggregateName(t->base) : CType(t->base);
        // Just the struct tag is used here, so the target is noted for Run to define later.
        // Defining it at this point would never end for a record with a pointer to its own type.
        if (aggregate) incomplete_.push_back(t->base);
        std::string name = "kc_pointer_" + std::to_string(t->base->id);
        // The insertion succeeds for a new name alone, so the typedef is written once, however
        // often the type is asked for.
        if (emittedNames_.insert(name).second)
          types_ += "typedef " + target + "* " + name + " __attribute__((aligned(4)));\n";
        return name;
      }
      case TKind::HeapStr: case TKind::StrValue: return "uint8_t*";
      case TKind::String: {
        // Named by capacity rather than by type id, so distinct declared types of equal capacity
        // share one C type and can be assigned as structs.
        std::string name = "kc_string_" + std::to_string(t->capacity);
        if (emittedNames_.insert(name).second)
          types_ += "typedef KZ_BOUNDED_STRING(" + std::to_string(t->capacity) + ") " + name + ";\n";
        return name;
      }
      case TKind::Chars: {
        std::string name = "kc_chars_" + std::to_string(t->capacity);
        if (emittedNames_.insert(name).second)
          types_ += "typedef struct { uint8_t c[" + std::to_string(t->capacity) + "]; } " + name + ";\n";
        return name;
      }
      case TKind::Array: case TKind::Record: {
        // Aggregates are remembered by their Type object, and a second call returns before the
        // body is built again.
        auto it = typeNames_.find(t);
        if (it != typeNames_.end()) return it->second;
        std::string name = AggregateName(t);
        std::string body;
        if (t->kind == TKind::Array) {
          // The array sits in a struct because C can assign, pass and return a struct but not a
          // bare array. Bounds 5..14 give 14 - 5 + 1 = 10 elements, numbered from 0 in C; kc_index
          // takes the low bound off again.
          body = "  " + Declarator(t->base, "e[" + std::to_string(t->high - t->low + 1) + "]") + ";\n";
        } else {
          for (const Field& f : t->fields) body += "  " + Declarator(f.type, "f_" + f.name) + ";\n";
        }
        typeNames_[t] = name;
        types_ += "typedef struct " + name + " {\n" + body + "} " + name + ";\n";
        return name;
      }
      default: return "int32_t";
    }
  }

  static std::string AggregateName(const Type* t) {
    return std::string(t->kind == TKind::Array ? "kc_array_" : "kc_record_") + std::to_string(t->id);
  }

  std::string Declarator(const Type* t, const std::string& name) { return CType(t) + " " + name; }

  // ---- constant values in C ----

  // True when a variable of the type must start from an image other than zeros.
  bool NeedsImage(const Type* t) {
    // Strings need an image even without a declared initial value. In a bounded string of zeros
    // the free count is 0, which reads as a full string of null characters, and a character array
    // has to start with blanks.
    switch (t->kind) {
      case TKind::String: case TKind::Chars: return true;
      case TKind::Array: return t->hasInit || NeedsImage(t->base);
      case TKind::Record: {
        if (t->hasInit) return true;
        for (const Field& f : t->fields)
          if (NeedsImage(f.type)) return true;
        return false;
      }
      default: return t->hasInit;
    }
  }

  // The C initializer of a value of type t; an empty value is the type's initial one.
  std::string CInit(const ConstValue& v, const Type* t) {
    // An absent value falls back to the initial value of the type. This happens at each level of
    // the recursion, so a field or element that an aggregate leaves out gets its own type's
    // initial value.
    if (v.kind == ConstValue::Kind::None && t->hasInit) return CInit(t->init, t);
    switch (t->kind) {
      case TKind::String: {
        std::string text = v.kind == ConstValue::Kind::String ? v.text : "";
        if (v.kind == ConstValue::Kind::Ordinal) text = std::string(1, static_cast<char>(v.ordinal));
        // A text longer than the capacity is cut, so the free count computed next cannot be
        // negative.
        if (static_cast<int64_t>(text.size()) > t->capacity) text.resize(static_cast<size_t>(t->capacity));
        int64_t free = t->capacity - static_cast<int64_t>(text.size());
        // The free count follows the characters as two bytes, the low one first, matching the
        // 16-bit load in kc_bounded_length. The text abc in a capacity of 300 leaves 297 places
        // free, written as {41, 1}, since 297 is 256 + 41.
        return "{" + (text.empty() ? std::string("{0}") : CString(text)) + ", {" + std::to_string(free & 0xFF) +
               ", " + std::to_string(free >> 8) + "}}";
      }
      case TKind::Chars: {
        std::string text = v.kind == ConstValue::Kind::String ? v.text : "";
        if (v.kind == ConstValue::Kind::Ordinal) text = std::string(1, static_cast<char>(v.ordinal));
        // Pads with blanks or cuts, so the text fills the array exactly: ab in 5 places becomes ab
        // and three blanks. C drops the literal's closing null character when the array has no
        // room for it.
        text.resize(static_cast<size_t>(t->capacity), ' ');
        return "{" + CString(text) + "}";
      }
      case TKind::Array: {
        int64_t n = t->high - t->low + 1;
        // The outer braces belong to the struct and the inner ones to its array. One range
        // initializer keeps the source short: a thousand equal elements need one value, not a
        // thousand.
        if (v.kind != ConstValue::Kind::Aggregate)  // every element the same: one range
          return "{{[0 ... " + std::to_string(n - 1) + "] = " + CInit(ConstValue{}, t->base) + "}}";
        std::string s = "{{";
        for (int64_t i = 0; i < n; ++i) {
          // Elements past the end of the given list keep an empty value, which the recursive call
          // turns into the element type's initial one.
          ConstValue element;
          if (v.kind == ConstValue::Kind::Aggregate && static_cast<size_t>(i) < v.elements.size())
            element = v.elements[static_cast<size_t>(i)];
          s += (i ? ", " : "") + CInit(element, t->base);
        }
        return s + "}}";
      }
      case TKind::Record: {
        std::string s = "{";
        for (size_t i = 0; i < t->fields.size(); ++i) {
          ConstValue element;
          if (v.kind == ConstValue::Kind::Aggregate && i < v.elements.size()) element = v.elements[i];
          s += (i ? ", " : "") + CInit(element, t->fields[i].type);
        }
        return s + "}";
      }
      case TKind::Text: return "{0}";
      case TKind::Real:
        // An integer constant may be the value of a real, and is then written as a real literal.
        if (v.kind == ConstValue::Kind::Real) return RealLiteral(v.real);
        return v.kind == ConstValue::Kind::Ordinal ? RealLiteral(static_cast<double>(v.ordinal)) : "0.0";
      case TKind::Pointer: return "0";
      default: return v.kind == ConstValue::Kind::Ordinal ? Int(v.ordinal) : "0";
    }
  }

  // A static constant holding the value; its name.
  std::string ConstObject(const ConstValue& v, const Type* t) {
    // Equal images of one C type share one constant. The key joins type and initializer, since the
    // same initializer text can belong to different types. Asking for CType here also puts the
    // type's definition into types_ before the constant that uses it.
    std::string init = CInit(v, t);
    std::string key = CType(t) + "=" + init;
    auto it = constObjects_.find(key);
    if (it != constObjects_.end()) return it->second;
    // The map grows by one with each new image and nothing is taken out, so its size gives a
    // number not used before.
    std::string name = "kc_image_" + std::to_string(constObjects_.size());
    constObjects_[key] = name;
    types_ += "static const " + Declarator(t, name) + " = " + init + ";\n";
    return name;
  }

  // ---- declarations ----

  void EmitGlobal(const Symbol& g) {
    // Imported variables are defined by the C of their own module; DeclareImport has declared them
    // extern.
    if (g.imported) return;
    std::string storage = g.exported ? "" : "static __attribute__((unused)) ";
    // A declared initial value comes first, then the image the type needs, and last plain zeros,
    // which take braces where C demands an aggregate initializer.
    std::string init = g.hasInit ? CInit(g.value, g.type) : NeedsImage(g.type) ? CInit(ConstValue{}, g.type) : "";
    if (init.empty()) {
      std::string zero = g.type->kind == TKind::Array || g.type->kind == TKind::Record || g.type->kind == TKind::Text
                             ? "{0}" : "0";
      init = zero;
    }
    decls_ += storage + Declarator(g.type, g.cname) + " = " + init + ";\n";
  }

  // A value parameter that the procedure copies into a local (`rename`): its C name has _in.
  std::string ParamDecl(const Symbol& p, bool rename = false) {
    const Type* t = p.type;
    // Strings of any form are passed as a pointer to their characters, by value or by reference.
    // For a value parameter CallInto has made a temporary copy, so the procedure may change it
    // without touching the caller's string.
    if (IsString(t)) return "uint8_t* " + p.cname;
    if (t->kind == TKind::Text) return "kc_text* " + p.cname;
    if (p.byRef) return CType(t) + "* " + p.cname;
    return Declarator(t, p.cname + (rename ? "_in" : ""));
  }
  // The parameters that ParamDecl passes as plain C values. With a handler region they arrive
  // under the _in name and EmitProc copies them, so the two functions must agree on which ones
  // these are.
  static bool CopiedParam(const Symbol& p) { return !p.byRef && !IsString(p.type) && p.type->kind != TKind::Text; }
  static bool Scalar(const Type* t) {
    switch (t->kind) {
      case TKind::Array: case TKind::Record: case TKind::String: case TKind::Chars: case TKind::Text: return false;
      default: return true;
    }
  }
  // Keeps an aggregate in memory across a jump back into the procedure:
  // its address escapes, so no part of it lives in a register.
  void KeepInMemory(const std::string& name) { Out("__asm__ volatile(\"\" : : \"r\"(&" + name + ") : \"memory\");"); }

  // The checks of the procedure: the options, then the module's directives, then those of the procedures around it.
  void SetChecks(const ProcInfo& p) {
    bool options[kCheckCount] = {options_.rangeCheck, options_.indexCheck, options_.selectorCheck,
                                 options_.integerCheck, options_.stringOverflowCheck, options_.substringCheck};
    std::vector<const ProcInfo*> chain;
    // The chain runs from the procedure outward and is read backwards below, so the innermost
    // directive is applied last and wins.
    for (const ProcInfo* q = &p; q; q = q->parent >= 0 ? &m_.procs[static_cast<size_t>(q->parent)] : nullptr)
      chain.push_back(q);
    for (int k = 0; k < kCheckCount; ++k) {
      checks_[k] = options[k];
      // A negative directive leaves the setting as it is, 1 turns the check on, and another value
      // turns it off. An option that is on, a module directive of 0 and a procedure directive of 1
      // give a check that is on.
      if (m_.checks.value[k] >= 0) checks_[k] = m_.checks.value[k] == 1;
      for (size_t i = chain.size(); i-- > 0;)
        if (chain[i]->checks.value[k] >= 0) checks_[k] = chain[i]->checks.value[k] == 1;
    }
  }
  // A checked helper, or its form without the check.
  std::string Checked(const char* helper, int kind) const {
    // The string checks do not pass through here: EmitProc puts overflow and substring into the
    // frame's marker for the runtime to read.
    return std::string(helper) + (checks_[kind] ? "" : "_off");
  }
  // `v` checked against the bounds of the ordinal type `t` (an int32_t).
  std::string RangeChecked(const std::string& v, const Type* t) const {
    // For a byte this gives kc_range(v, 0, 255). The bounds stay in the call with the check off,
    // as both forms take them.
    return Checked("kc_range", kCheckRange) + "(" + v + ", " + Int(OrdinalLow(t)) + ", " + Int(OrdinalHigh(t)) + ")";
  }
  // Pointer subtraction, so `p` has to point into m_.procs; a copy of a ProcInfo would give a
  // meaningless number.
  int IndexOf(const ProcInfo* p) const { return static_cast<int>(p - m_.procs.data()); }
  // The scope record of procedure `target`, an enclosing one of the current procedure (or itself).
  std::string ScopeOf(int target) const {
    int current = IndexOf(proc_);
    if (current == target) return "(&kc_scope)";
    // A nested procedure receives its parent's record as kc_up, and each further level follows one
    // `up` link. From procedure 3 inside 2 inside 1, the target 1 gives ((struct
    // kc_scope_1*)kc_up->up).
    std::string e = "kc_up";
    for (int p = proc_->parent; p != target && p >= 0;) {
      int up = m_.procs[static_cast<size_t>(p)].parent;
      e = "((struct kc_scope_" + std::to_string(up) + "*)" + e + "->up)";
      p = up;
    }
    return e;
  }

  bool StringResult(const Symbol& proc) const { return proc.type->kind == TKind::String; }

  std::string Prototype(const Symbol& proc, bool external) {
    // A string result is not returned by the C function. The caller passes the address of a buffer
    // as kc_out, and the procedure stores into it.
    std::string ret = proc.type->kind == TKind::Void || StringResult(proc) ? "void" : CType(proc.type);
    std::string params;
    // The order is the enclosing scope, the declared parameters, then kc_out. CallInto builds its
    // arguments in the same order, so a change here has to be made there too.
    if (proc.parentProc >= 0) params = "struct kc_scope_" + std::to_string(proc.parentProc) + "* kc_up";
    for (Symbol* p : proc.params) params += (params.empty() ? "" : ", ") + ParamDecl(*p, renameParams_);
    if (StringResult(proc)) params += std::string(params.empty() ? "" : ", ") + "uint8_t* kc_out";
    if (params.empty()) params = "void";
    return std::string(external ? "" : "static ") + "KZ_PROCEDURE " + (external ? "" : "__attribute__((unused)) ") + ret +
           " " + proc.cname + "(" + params + ")";
  }

  // ---- procedures ----

  // A line entry: the code since the previous entry belongs to the previous
  // entry's line.  An entry's 16-bit size is signed, so the code of a long
  // statement is split over several entries of the previous line: the C
  // since the previous entry bounds the code, at most kCodePerChar bytes a
  // character, and each entry takes at most 32767 of it.
  void Line(const Position& at) {
    if (options_.debugLines) Out("#line " + std::to_string(at.line) + " " + CString(options_.sourcePath));
    // The line is stored in 16 bits, so lines beyond 65535 are recorded as 65535.
    uint32_t line = std::min<uint32_t>(at.line, 65535);
    // Estimates how many entries the code since the last one may need. With 16 bytes a character
    // and 32000 an entry, 1999 characters stay in one piece and 5000 take 1 + 80000 / 32000 = 3.
    uint64_t pieces = 1 + codeSinceEntry_ * kCodePerChar / kEntrySizeLimit;
    lineEntries_ += pieces;
    // The module record counts entries in 16 bits, which sets the limit. The flag makes this one
    // error for the module instead of one for each statement that follows.
    if (lineEntries_ > kMaxLineEntries && !tooManyEntries_ && options_.diagnostics) {
      tooManyEntries_ = true;
      options_.diagnostics->Error(at, "the module has more statements than its line table holds (" +
                                          std::to_string(kMaxLineEntries) + " entries); split it into modules");
    }
    if (pieces == 1) {
      Out("KC_LINE_ENTRY(" + section_ + ", " + std::to_string(line) + ");");
    } else {
      // The C text gives just an estimate, so the real size is divided by the assembler. With 3
      // pieces, the first two entries take a third each under the previous line, and the last
      // takes the size less those two, which also covers the remainder of the division.
      std::string k = std::to_string(pieces), piece = "\\t.short (7f - 7b) / " + k + "\\n";
      std::string asmText = "\\t.pushsection " + Escape(section_) + ",\\\"a\\\"\\n\\t.subsection 1\\n";
      for (uint64_t i = 1; i < pieces; ++i) asmText += "\\t.short " + std::to_string(previousLine_) + "\\n" + piece;
      asmText += "\\t.short " + std::to_string(line) + "\\n\\t.short 7f - 7b - " + std::to_string(pieces - 1) +
                 " * ((7f - 7b) / " + k + ")\\n\\t.popsection\\n7:\\n";
      Out("__asm__ volatile(\"" + asmText + "\");");
    }
    previousLine_ = line;
    // Counting begins again after the entry itself is written, so its own text does not count
    // towards the next one.
    codeSinceEntry_ = 0;
  }

  void Out(const std::string& line) {
    // Each line of C passes through here so that codeSinceEntry_ grows with it. Text added to
    // code_ directly escapes the count, which suits headers, labels and closing braces that stand
    // for next to no code.
    code_ += std::string(static_cast<size_t>(indent_) * 2, ' ') + line + "\n";
    codeSinceEntry_ += line.size() + 1;
  }

  void EmitProc(const ProcInfo& p, int index) {
    proc_ = &p;
    usesLeave_ = false;
    SetChecks(p);
    // The string checks are switched by bits of this word, not by other helpers. The base value is
    // 0xF400001D; with the overflow check it becomes 0xF400003D, and with the substring check as
    // well 0xF400007D.
    uint32_t marker = 0xF4000019u | 0x4u;  // the standard marker with a position record
    if (checks_[kCheckOverflow]) marker |= 0x20u;
    if (checks_[kCheckSubstring]) marker |= 0x40u;
    std::string record = PositionRecord(p.name, index);
    std::string header;
    if (p.symbol) {
      // Set just while this header is written. The prototype Run wrote earlier has the plain
      // parameter names, which C does not compare with those of the definition.
      renameParams_ = p.hasHandlerRegion;
      header = Prototype(*p.symbol, p.symbol->exported);
      renameParams_ = false;
    } else {
      header = "KZ_PROCEDURE static void " + PartName(p) + "(void)";
    }
    code_ += "\n/* " + p.name + " */\n" + header + " {\n";
    indent_ = 1;
    // The entry stands before KZ_ENTER, so the code that sets up the frame already belongs to the
    // procedure's own line.
    Line(p.pos);
    Out("KZ_ENTER(frame, " + Hex(marker) + ");");
    Out("frame.position = " + record + ";");
    // Locals that must survive a non-local jump into a handler of this
    // procedure (or to a label of it) are volatile where they are scalars,
    // and kept in memory where they are aggregates; value parameters are
    // copied into such locals.  Without handlers none needs to be.
    bool jumpedInto = p.hasHandlerRegion;
    if (jumpedInto && p.symbol)
      for (Symbol* param : p.symbol->params) {
        if (!CopiedParam(*param)) continue;
        bool scalar = Scalar(param->type);
        // The copy takes the parameter's real name, so the body refers to it without knowing of
        // the change. The value that arrived stays under the _in name.
        Out(std::string(scalar ? "volatile " : "") + Declarator(param->type, param->cname) + " = " + param->cname + "_in;");
        if (!scalar) KeepInMemory(param->cname);
      }
    for (Symbol* l : p.locals) {
      bool scalar = Scalar(l->type);
      // Its initial value, its image, or zeros: one store of the whole.
      Out(std::string(jumpedInto && scalar ? "volatile " : "") + Declarator(l->type, l->cname) + ";");
      // A scalar with a plain initial value needs no static image, just an assignment.
      if (l->hasInit && !NeedsImage(l->type) && l->type->kind != TKind::Array && l->type->kind != TKind::Record) {
        Out(l->cname + " = " + CInit(l->value, l->type) + ";");
      } else if (l->hasInit || NeedsImage(l->type)) {
        // The image is a static constant shared by equal values, and the copy is made on each
        // entry to the procedure. The cast to void* drops the volatile that the local may carry.
        std::string image = ConstObject(l->hasInit ? l->value : ConstValue{}, l->type);
        Out("__builtin_memcpy((void*)&" + l->cname + ", &" + image + ", sizeof " + l->cname + ");");
      } else {
        // Locals without an initial value start as zeros, so what a variable holds does not depend
        // on what the stack held before.
        Out("__builtin_memset((void*)&" + l->cname + ", 0, sizeof " + l->cname + ");");
      }
      if (jumpedInto && !scalar) KeepInMemory(l->cname);
    }
    if (p.hasNested) {
      // The labels that nested procedures reach are marked here: a goto
      // arrives at the mark, leaves every handler of the frame and goes on
      // at the label.
      Out("struct kc_scope_" + std::to_string(index) + " kc_scope;");
      Out("kc_scope.frame = &frame;");
      // A procedure at module level has no record above it and stores 0.
      Out(std::string("kc_scope.up = ") + (p.parent >= 0 ? "kc_up;" : "0;"));
      for (const std::string& l : p.labels) {
        // The mark is tested like a condition: on the way into the procedure the block is passed
        // over, and when a goto arrives from a nested procedure it runs. This stands before the
        // body, so the marks exist before a nested procedure can be called.
        Out("if (KZ_MARK_LABEL(kc_scope.l_" + l + ")) {");
        Out("  frame.handler_list = KZ_EMPTY_HANDLER_LIST;");
        Out("  goto kc_label_" + l + ";");
        Out("}");
      }
    }
    bool function = p.symbol && p.symbol->type->kind != TKind::Void && !StringResult(*p.symbol);
    if (function) {
      Out(Declarator(p.symbol->type, "kc_result") + ";");
      // A function that ends without a return statement gives back zeros instead of whatever the
      // local held.
      Out("__builtin_memset(&kc_result, 0, sizeof kc_result);");
    }
    // Ends a store whose destination is still the first place with the whole capacity left, so
    // kc_out begins as the empty string even when no return statement assigns it.
    if (p.symbol && StringResult(*p.symbol))
      Out("kz_end_bounded_store(kc_out, " + std::to_string(p.symbol->type->capacity) + ", (kz_string_destination){kc_out, " +
          std::to_string(p.symbol->type->capacity) + "});");
    contexts_.clear();
    EmitBlock(*p.body);
    // The label is written just when a return statement jumped to it. It stands before the release
    // of files and KZ_LEAVE, so an early return goes through the same exit as the end of the body.
    if (usesLeave_) code_ += "kc_leave:\n";
    indent_ = 1;
    // The file records of the locals leave the runtime's list of open files
    // with the frame (a jump out of it releases them through the runtime).
    for (Symbol* l : p.locals)
      if (ContainsText(l->type))
        Out("kz_release_files(&" + l->cname + ", (const char*)&" + l->cname + " + sizeof " + l->cname + ");");
    Out("KZ_LEAVE(frame);");
    if (function) Out("return kc_result;");
    code_ += "}\n";
    indent_ = 0;
    proc_ = nullptr;
  }

  std::string PartName(const ProcInfo& p) const {
    if (m_.unit.kind == Unit::Kind::Program) return "kx_" + m_.name + "__main";
    // The initialization part is known by its name, the module's with .init behind it; another
    // procedure without a symbol is taken as the final part.
    return p.name == m_.name + ".init" ? "kx_" + m_.name + "__init_part" : "kx_" + m_.name + "__final_part";
  }

  void EmitModuleParts() {
    const std::string& n = m_.name;
    bool program = m_.unit.kind == Unit::Kind::Program;
    std::string flag = "kx_" + n + "__init_flag";
    // A program's parts are static, as no other C file refers to them, while those of a module
    // have to be visible to its importers.
    decls_ += std::string(program ? "static " : "") + "uint32_t " + flag + " = KZ_MODULE_NOT_INITIALIZED;\n";
    // The name is stored as a length byte and the characters, so a module named ab gives {2, 97,
    // 98}.
    std::string nameBytes = "{" + std::to_string(std::min<size_t>(n.size(), 255));
    for (unsigned char c : n.substr(0, 255)) nameBytes += ", " + std::to_string(c);
    decls_ += "static const uint8_t kx_" + n + "__name[] __attribute__((unused)) = " + nameBytes + "};\n";
    // The check entry: this module's version against what the importer expects,
    // then the check entries of the modules it imports.
    code_ += "\n/* The check entry of " + n + ". */\n";
    code_ += std::string(program ? "static " : "") + "KZ_PROCEDURE void kx_" + n + "__check(uint32_t expected_version) {\n";
    if (program) {
      code_ += "  (void)expected_version;\n";
    } else {
      // When the runtime's answer is true the entry returns at once, and the imports are not
      // visited again. The version is written in as a constant, so the object carries the version
      // it was compiled with.
      code_ += "  if (kz_check_module_version(kx_" + n + "__name, " + Hex(m_.version) +
               ", expected_version, __builtin_return_address(0))) return;\n";
    }
    // The expected version is the one the interface had when this module was compiled, so an
    // importer built against another version of it can be told apart at start-up.
    for (const Module* i : m_.imports) code_ += "  kx_" + i->name + "__check(" + Hex(i->version) + ");\n";
    if (!program) code_ += "  kz_end_module_check();\n";
    code_ += "}\n";
    // The init hook.
    code_ += "\n/* The init hook of " + n + ": after its imports, once. */\n";
    code_ += std::string(program ? "static " : "") + "bool kx_" + n + "__init_hook(void) {\n";
    for (const Module* i : m_.imports)
      code_ += "  if (kx_" + i->name + "__init_flag & KZ_MODULE_NOT_INITIALIZED) return false;\n";
    // Taking the flag follows the tests of the imports, so a hook called too early returns false
    // and leaves its own flag as it was for a later call. Once the flag is taken, a further call
    // does not run the initialization again.
    code_ += "  if (!kz_take_module_init_flag(&" + flag + ")) return false;\n";
    code_ += "  kz_open_standard_output_once();\n";
    if (m_.unit.hasInit) code_ += "  kx_" + n + "__init_part();\n";
    // The final part is registered after the initialization part has run, so an initialization
    // that does not complete leaves no final part behind.
    if (m_.unit.hasFinal) code_ += "  kz_register_exit_procedure(kx_" + n + "__final_part);\n";
    code_ += "  return true;\n}\n";
    if (!program) return;
    // The program: every module's hook, the real-output hook, the image.
    std::string table = "kx_" + n + "__init_hook";
    bool reals = m_.usesReals;
    for (const Module* mod : programModules_) {
      // The program's own hook opens the table, so it is left out when the other modules follow.
      // Their order does not have to be that of the imports, since a hook refuses while an import
      // is not initialized.
      if (mod == &m_) continue;
      table += ", kx_" + mod->name + "__init_hook";
      reals |= mod->usesReals;
    }
    // The hook for writing reals goes in when this program or a module it reaches uses them;
    // otherwise nothing in the table refers to it.
    if (reals) table += ", kz_real_output_module_hook";
    code_ += "\nstatic const kz_init_hook kx_init_table[] = {" + table + "};\n";
    code_ += "static const kz_program_image kx_image = {kx_" + n + "__main, kx_" + n +
             "__check, kx_init_table, kx_init_table + sizeof kx_init_table / sizeof kx_init_table[0]};\n";
    code_ += "KZ_PROGRAM_MAIN(kx_image)\n";
  }

  // ---- statements ----

  void EmitBlock(const Block& block) {
    // Null entries in the block are passed over.
    for (const StmtPtr& s : block)
      if (s) EmitStmt(*s);
  }

  void EmitStmt(const Stmt& s) {
    // The entry precedes the statement's code, so an exception raised in that code is reported on
    // this line.
    Line(s.pos);
    switch (s.kind) {
      case Stmt::Kind::Assign: return EmitAssign(*s.target, *s.value);
      case Stmt::Kind::Call: {
        const ::kzc::Expr& call = *s.value;
        if (call.symbol && call.symbol->kind == SymKind::Builtin) return EmitBuiltinStatement(call);
        Out(CallExpr(call) + ";");
        return;
      }
      // Condition i belongs to block i, and the further conditions become else-if arms of the same
      // C statement.
      case Stmt::Kind::If:
        for (size_t i = 0; i < s.conditions.size(); ++i) {
          Out(std::string(i ? "} else if (" : "if (") + Bool(*s.conditions[i]) + ") {");
          ++indent_;
          EmitBlock(s.blocks[i]);
          --indent_;
        }
        if (s.hasElse) {
          Out("} else {");
          ++indent_;
          EmitBlock(s.elseBlock);
          --indent_;
        }
        Out("}");
        return;
      // The test moves inside an endless loop so that a line entry can stand before it and run on
      // each pass. In a C while header there would be no place for one.
      case Stmt::Kind::While:
        Out("for (;;) {");
        ++indent_;
        Line(s.conditions[0]->pos);
        Out("if (!(" + Bool(*s.conditions[0]) + ")) break;");
        EmitBlock(s.blocks[0]);
        --indent_;
        Out("}");
        return;
      // The body comes before the test, so it runs at least once, and a true condition ends the
      // loop. The second line entry gives the test its own line, not that of the last statement in
      // the body.
      case Stmt::Kind::Repeat:
        Out("for (;;) {");
        ++indent_;
        EmitBlock(s.blocks[0]);
        Line(s.conditions[0]->pos);
        Out("if (" + Bool(*s.conditions[0]) + ") break;");
        --indent_;
        Out("}");
        return;
      case Stmt::Kind::For: return EmitFor(s);
      case Stmt::Kind::Case: return EmitCase(s);
      case Stmt::Kind::Label: Out("kc_label_" + s.label + ": __attribute__((unused));"); return;
      case Stmt::Kind::Goto:
        // A label in an enclosing procedure is reached through that procedure's scope record,
        // which holds both its frame and the mark set on entry.
        if (s.nonLocal) {
          std::string scope = ScopeOf(s.labelProc);
          Out("kz_non_local_goto(" + scope + "->frame, &" + scope + "->l_" + s.label + ");");
        } else {
          Out("goto kc_label_" + s.label + ";");
        }
        return;
      case Stmt::Kind::Try: return EmitTry(s);
      // Walks the open try statements from the innermost outward: a handler body is ended, and a
      // region still being watched has its handler popped. Leaving one in place would keep a
      // record of this frame in use after the frame is gone.
      case Stmt::Kind::Return: {
        // Out of the try statements around it: their handlers end.
        for (size_t i = contexts_.size(); i-- > 0;)
          Out(contexts_[i].body ? "kz_end_handler();" : "kz_pop_handler(&frame, &" + contexts_[i].handler + ");");
        // The value is evaluated after the handlers have gone, so an exception it raises goes to
        // the handlers outside. A value that asks about the current exception still works, because
        // it reads the local copy.
        if (s.value && proc_->symbol) {
          if (StringResult(*proc_->symbol)) {
            Out(StoreString("kc_out", "(uint32_t)" + std::to_string(proc_->symbol->type->capacity), false, *s.value) + ";");
          } else {
            Out("kc_result = " + Converted(*s.value, proc_->symbol->type) + ";");
          }
        }
        Out("goto kc_leave;");
        usesLeave_ = true;
        return;
      }
      case Stmt::Kind::Halt: Out("kz_halt(" + Val(*s.value) + ");"); return;
      case Stmt::Kind::Assert: {
        // Without a message an empty string is pushed, in the form PushLiteral gives for no
        // characters: one zero group and a descriptor of length 0.
        std::string push = s.message ? Push(*s.message) : "kz_push_temp_word(0), kz_push_temp_word(KZ_STRING_DESCRIPTOR(0))";
        Out("{");
        Out("  kz_temp_mark kc_m = kz_record_temp_position();");
        // The condition is evaluated before the message is pushed, and the message is pushed
        // whether it holds or not. The mark takes the stack back to where it was in both cases.
        Out("  bool kc_c = " + Bool(*s.conditions[0]) + ";");
        Out("  " + push + ";");
        Out("  kz_check_assertion(kc_c);");
        Out("  kz_restore_temp_position(kc_m);");
        Out("}");
        return;
      }
      case Stmt::Kind::Write: return EmitWrite(s);
    }
  }

  // try: the handler record, its dispatch code with the codes it takes; the
  // body runs with a copy of the exception, the newer handlers of the frame
  // dropped (their regions are left).
  void EmitTry(const Stmt& s) {
    // One number ties together the handler record, the copy of the exception, the dispatch
    // function and the label after the statement. The number is not used again within the module,
    // so the names of the static dispatch functions cannot clash.
    int id = ++temp_;
    std::string h = "kc_h" + std::to_string(id), x = "kc_x" + std::to_string(id);
    std::string dispatch = "kc_dispatch_" + m_.name + "_" + std::to_string(id);
    std::vector<std::string> arms;
    std::string codes;
    for (const std::vector<std::string>& names : s.handlerNames) {
      std::string test;
      for (const std::string& n : names) {
        // The codes decide in the dispatch function whether this statement takes the exception;
        // the tests in `arms` then choose the handler inside the procedure.
        if (!s.hasElse) codes += "KZ_Excep" + n + ", ";
        test += std::string(test.empty() ? "" : " || ") + "kz_exception_is_a(KZ_Excep" + n + ", &" + x + ")";
      }
      arms.push_back(test);
    }
    // An else part takes whatever the arms do not name, so the list holds the one general code in
    // place of the names.
    if (s.hasElse) codes = "KZ_ExcepPredefined, ";
    decls_ += "static void " + dispatch + "(kz_dispatch_context* context) {\n  static const uint8_t codes[] = {" + codes +
              "KZ_EXCEPTION_LIST_END};\n  kz_match_exception_list(context, codes);\n}\n";
    Out("{");
    ++indent_;
    Out("kz_handler " + h + ";");
    // The condition is true when control comes back with an exception taken and false on the first
    // pass, so the handlers stand in the first branch and the guarded statements in the second.
    Out("if (KZ_PUSH_HANDLER(frame, " + h + ", " + dispatch + ")) {");
    ++indent_;
    Out("frame.handler_list = &" + h + ";");
    // The exception is copied at once, since the record belongs to the runtime and a further
    // exception in the handler body could change what `taken` points to. The names used for the
    // exception inside the body all refer to this copy.
    Out("kz_exception_record " + x + " = *" + h + ".taken;");
    Out("(void)" + x + ";");
    contexts_.push_back({true, h});
    handlers_.push_back(x);
    for (size_t i = 0; i < arms.size(); ++i) {
      // Without an else part the last arm needs no test: the dispatch function accepted just the
      // listed codes, so an exception that failed the earlier tests belongs here. Two arms A and B
      // become if (A) and a plain else.
      bool last = i + 1 == arms.size() && !s.hasElse;
      Out(i == 0 ? (last ? "{" : "if (" + arms[i] + ") {") : last ? "} else {" : "} else if (" + arms[i] + ") {");
      ++indent_;
      // Block 0 is the guarded body, so the handler of arm i is block i + 1.
      EmitBlock(s.blocks[i + 1]);
      --indent_;
    }
    if (s.hasElse) {
      Out(arms.empty() ? "{" : "} else {");
      ++indent_;
      EmitBlock(s.elseBlock);
      --indent_;
    }
    Out("}");
    handlers_.pop_back();
    // The contexts pushed for the handler and the body are taken off again in the same order of
    // nesting, so that a return or reraise further on does not end this handler a second time.
    contexts_.pop_back();
    Out("kz_end_handler();");
    --indent_;
    Out("} else {");
    ++indent_;
    contexts_.push_back({false, h});
    EmitBlock(s.blocks[0]);
    contexts_.pop_back();
    // Reached when the body ran to its end without an exception. Ways out by a return have popped
    // the handler on their own.
    Out("kz_pop_handler(&frame, &" + h + ");");
    --indent_;
    Out("}");
    --indent_;
    Out("}");
    Out("kc_after_" + h + ": __attribute__((unused));");
  }

  void EmitFor(const Stmt& s) {
    const Symbol* v = s.target->symbol;
    const Type* t = v->type;
    std::string var = LValue(*s.target);
    // Both bounds are put into locals before the loop, so changes the body makes to variables in
    // them do not move the end.
    std::string from = Val(*s.from), to = Val(*s.to);
    int id = ++temp_;
    std::string lo = "kc_from" + std::to_string(id), hi = "kc_to" + std::to_string(id);
    Out("{");
    ++indent_;
    Out("int32_t " + lo + " = " + from + ", " + hi + " = " + to + ";");
    Out(std::string("if (") + lo + (s.down ? " >= " : " <= ") + hi + ") {");
    ++indent_;
    // The bounds are checked just when the loop runs at all, so 1 to 0 raises nothing even for a
    // type that excludes 0. A plain integer needs no check.
    if (t->kind == TKind::Subrange || t->kind == TKind::Enum || t->kind == TKind::Char || t->kind == TKind::Bool) {
      Out(RangeChecked(lo, t) + ";");
      Out(RangeChecked(hi, t) + ";");
    }
    std::string counter = "kc_i" + std::to_string(id);
    // The loop counts in an int32_t of its own and copies it to the variable on each pass. The end
    // is tested for equality before the step: for a byte going to 255, the counter stops at 255,
    // and an end of INT32_MAX is never stepped past.
    Out("for (int32_t " + counter + " = " + lo + ";; " + counter + (s.down ? "--" : "++") + ") {");
    ++indent_;
    Out(var + " = (" + CType(t) + ")" + counter + ";");
    EmitBlock(s.blocks[0]);
    Out("if (" + counter + " == " + hi + ") break;");
    --indent_;
    Out("}");
    --indent_;
    Out("}");
    --indent_;
    Out("}");
  }

  // The selector is evaluated once, into a local: the default arm reports
  // the value that no label took.
  void EmitCase(const Stmt& s) {
    std::string selector = "kc_sel" + std::to_string(++temp_);
    Out("{");
    ++indent_;
    Out("int32_t " + selector + " = (int32_t)(" + Val(*s.value) + ");");
    Out("switch (" + selector + ") {");
    for (const CaseArm& arm : s.arms) {
      for (const CaseLabel& label : arm.labels) {
        int64_t low = label.low->value.ordinal;
        // A label without an upper value stands for one number. A range becomes a GNU case range,
        // such as case 1 ... 5, instead of a label for each number.
        int64_t high = label.high ? label.high->value.ordinal : low;
        if (low == high) {
          Out("  case " + Int(low) + ":");
        } else {
          Out("  case " + Int(low) + " ... " + Int(high) + ":");
        }
      }
      // The braces let the arm begin with a declaration, which C does not accept directly after a
      // case label before C23.
      Out("  {");
      indent_ += 2;
      EmitBlock(arm.body);
      Out("break;");
      indent_ -= 2;
      Out("  }");
    }
    Out("  default: {");
    indent_ += 2;
    // With neither an else part nor the selector check, a selector without a label simply falls
    // out of the switch.
    if (s.hasElse) {
      EmitBlock(s.elseBlock);
    } else if (checks_[kCheckSelector]) {
      Out("kz_raise_case_error(" + selector + ", __builtin_return_address(0));");
    }
    Out("break;");
    indent_ -= 2;
    Out("  }");
    Out("}");
    --indent_;
    Out("}");
  }

  void EmitBuiltinStatement(const ::kzc::Expr& call) {
    const auto& a = call.kids;
    switch (call.symbol->builtin) {
      case Builtin::New: {
        const Type* target = a[0]->type->base;
        std::string p = LValue(*a[0]);
        // Through a local: the variable may be a 4-byte aligned pointer on the heap.
        int id = ++temp_;
        std::string block = "kc_block" + std::to_string(id);
        // A heap string gets its capacity from the second argument at run time, and the runtime
        // writes its descriptor, so no image is copied.
        if (target->kind == TKind::HeapStr) {
          Out("{");
          Out("  uint8_t* " + block + ";");
          Out("  kz_new_heap_string(&" + block + ", " + Val(*a[1]) + ", 0);");
          Out("  " + p + " = " + block + ";");
          Out("}");
          return;
        }
        std::string type = CType(target);
        Out("{");
        Out("  void* " + block + ";");
        Out("  kz_heap_allocate((int32_t)sizeof(" + type + "), 1, &" + block + ");");
        Out("  " + p + " = " + block + ";");
        Out("}");
        // The new block has to start from the type's image where zeros would not do, as for a
        // record that holds a string. The test guards the copy against an allocation that left the
        // pointer null.
        if (NeedsImage(target))
          Out("if (" + p + ") __builtin_memcpy(" + p + ", &" + ConstObject(ConstValue{}, target) + ", sizeof(" + type + "));");
        return;
      }
      case Builtin::Dispose: {
        const Type* target = a[0]->type->base;
        std::string p = LValue(*a[0]);
        if (target->kind == TKind::HeapStr) {
          Out("kz_dispose_heap_string(" + p + ");");
        } else {
          // The block is freed by size, so the size has to be that of the type New allocated.
          // Setting the pointer to 0 afterwards keeps it from naming the freed block.
          Out("kz_heap_free(" + p + ", (int32_t)sizeof(" + CType(target) + "));");
        }
        Out(p + " = 0;");
        return;
      }
      case Builtin::OpenOut: Out("kc_text_open(" + TextRef(*a[0]) + ", true);"); return;
      case Builtin::OpenIn: Out("kc_text_open(" + TextRef(*a[0]) + ", false);"); return;
      case Builtin::Close: Out("kc_text_close(" + TextRef(*a[0]) + ");"); return;
      case Builtin::ExitCode: Out("kz_set_exit_code(" + Val(*a[0]) + ");"); return;
      case Builtin::AtExit: Out("kz_register_exit_procedure(" + a[0]->symbol->cname + ");"); return;
      case Builtin::Raise:
        // The message goes on the stack first, and kc_raise pops it as the top temporary. The
        // information is 0 when it is not given.
        Out(Push(*a[0]) + ";");
        Out("kc_raise(" + (a.size() > 1 ? Val(*a[1]) : "0") + ");");
        return;
      case Builtin::Reraise: {
        // The handler ends first (its exception is done with here), then the
        // exception goes to the handlers outside; continued, the program goes
        // on after the try statement.
        size_t i = contexts_.size();
        // Pops the regions of try statements opened inside the handler body until it meets the
        // body itself, whose index stays in `i` for the jump. It needs to be inside a handler
        // body, as handlers_ and contexts_ are read without a test.
        while (i-- > 0) {
          if (contexts_[i].body) break;
          Out("kz_pop_handler(&frame, &" + contexts_[i].handler + ");");
        }
        Out("kz_end_handler();");
        Out("kc_reraise(&" + handlers_.back() + ");");
        Out("goto kc_after_" + contexts_[i].handler + ";");
        return;
      }
      case Builtin::OpenRead: case Builtin::OpenWrite: case Builtin::OpenAppend: {
        const char* how = call.symbol->builtin == Builtin::OpenRead    ? "KZ_OPEN_READ"
                          : call.symbol->builtin == Builtin::OpenWrite ? "KZ_OPEN_WRITE" : "KZ_OPEN_APPEND";
        // The file name stays on the temporary stack until kc_text_open_named has used it and
        // dropped it.
        Out(Push(*a[1]) + ";");
        Out("kc_text_open_named(" + TextRef(*a[0]) + ", " + how + ");");
        return;
      }
      case Builtin::OpenStr: {
        int id = ++temp_;
        std::string p = "kc_p" + std::to_string(id);
        Out("{");
        // The places are held in a local so that the designator is evaluated once and the length
        // is read from the same string.
        Out("  const uint8_t* " + p + " = " + StrPlaces(*a[1]) + ";");
        Out("  kc_text_open_string(" + TextRef(*a[0]) + ", " + p + ", " + StrLength(*a[1], p) + ");");
        Out("}");
        return;
      }
      case Builtin::Delete:
        Out(Push(*a[0]) + ";");
        Out("kz_delete_named_file((int32_t)kz_top_temp_length(), kz_top_temp_characters());");
        Out("kz_drop_temp();");
        return;
      case Builtin::Rename: {
        int id = ++temp_;
        std::string m = "kc_m" + std::to_string(id), o = "kc_o" + std::to_string(id);
        Out("{");
        Out("  kz_temp_mark " + m + " = kz_record_temp_position();");
        Out("  " + Push(*a[0]) + ";");
        // The pointer and length of the old name are saved before the new one is pushed, because
        // the runtime gives them for the top temporary alone. The mark then releases both names
        // together.
        Out("  const uint8_t* " + o + " = kz_top_temp_characters();");
        Out("  int32_t " + o + "n = (int32_t)kz_top_temp_length();");
        Out("  " + Push(*a[1]) + ";");
        Out("  kz_rename_named_file(" + o + "n, " + o + ", (int32_t)kz_top_temp_length(), kz_top_temp_characters());");
        Out("  kz_restore_temp_position(" + m + ");");
        Out("}");
        return;
      }
      // With the file alone, the rest of the line is skipped. A heap string is passed without a
      // capacity, which its descriptor holds; for another string the capacity is given as a
      // number.
      case Builtin::ReadLine: {
        if (a.size() == 1) {
          Out("kz_readln(" + FileRef(*a[0]) + ");");
          return;
        }
        if (a[1]->type->kind == TKind::HeapStr) {
          Out("kz_read_line_heap(" + FileRef(*a[0]) + ", " + Val(*a[1]->kids[0]) + ");");
          return;
        }
        Out("kz_read_line(" + FileRef(*a[0]) + ", " + StrPlacesMutable(*a[1]) + ", " + std::to_string(a[1]->type->capacity) +
            ");");
        return;
      }
      default: return;
    }
  }

  // The text variable `e` (a kc_text*), and the file record it writes to.
  std::string TextRef(const ::kzc::Expr& e) {
    // A text parameter is already a kc_text* in C, while a variable has to have its address taken.
    if (e.kind == ExprKind::Name && e.symbol && e.symbol->kind == SymKind::Param) return e.symbol->cname;
    return "&" + LValue(e);
  }
  std::string FileRef(const ::kzc::Expr& e) { return "kc_text_file(" + TextRef(e) + ")"; }

  // True when evaluating `e` may read a string's characters (a string that is
  // not a constant, a character of one) or run a function, which may read one.
  static bool MayReadStrings(const ::kzc::Expr& e) {
    // A constant is settled during compilation and reads nothing at run time, so it does not force
    // the copy in EmitWriteStr.
    if (e.isConst) return false;
    if (e.kind == ExprKind::Call || (e.type && IsString(e.type))) return true;
    for (const ExprPtr& k : e.kids)
      if (k && MayReadStrings(*k)) return true;
    return false;
  }

  // writestr(s, items): the items written into the string's places through a
  // string target of the statement's own, then the length stored.  When an
  // item may read a string, which may be the target itself (through another
  // name too), the items are written into a copy of the capacity first, and
  // the result stored at the end, so that every item reads the strings as
  // they were before the statement.
  void EmitWriteStr(const Stmt& s) {
    const ::kzc::Expr& target = *s.target;
    // Widths and fraction counts are looked at as well as values, since they too are evaluated
    // while the target is being filled. With s holding ab, writing x and then s into s has to give
    // xab; written in place, the x would already have replaced the a.
    bool copy = false;
    for (const WriteItem& item : s.items)
      for (const ::kzc::Expr* e : {item.value.get(), item.width.get(), item.fraction.get()})
        if (e && MayReadStrings(*e)) copy = true;
    std::string id = std::to_string(++temp_);
    std::string file = "&kc_t" + id, p = "kc_p" + id, c = "kc_c" + id, w = "kc_w" + id;
    bool heap = target.type->kind == TKind::HeapStr;
    Out("{");
    ++indent_;
    Out("kz_file kc_t" + id + ";");
    if (!copy) {
      if (heap)
        Out("kz_begin_write_str_heap(" + file + ", " + Val(*target.kids[0]) + ");");
      else
        Out("kz_begin_write_str(" + file + ", " + StrPlacesMutable(target) + ", " + std::to_string(target.type->capacity) +
            ");");
    } else {
      Out("uint8_t* " + p + " = " + (heap ? Val(*target.kids[0]) : StrPlacesMutable(target)) + ";");
      // The capacity of a heap string is known just at run time, so the copy below is then an
      // array of variable length. The two extra bytes hold the free count.
      Out("uint32_t " + c + " = " + StrCapacity(target, p) + ";");
      // The places and the free count of a bounded string of the capacity.
      Out("uint8_t " + w + "[" + (heap ? c : std::to_string(target.type->capacity)) + " + 2];");
      Out("kz_begin_write_str(" + file + ", " + w + ", " + c + ");");
    }
    for (const WriteItem& item : s.items) EmitWriteItem(file, item);
    if (!copy) {
      Out("kz_end_write_str(" + file + ", false);");
    } else {
      // kz_end_write_str gives the length written, and the finished copy goes to the target in one
      // store after the last item was read.
      Out("kz_store_bounded_string(" + p + ", " + c + ", " + w + ", kz_end_write_str(" + file + ", false));");
    }
    --indent_;
    Out("}");
  }

  void EmitWrite(const Stmt& s) {
    if (s.writeKind == Stmt::WriteKind::Str) return EmitWriteStr(s);
    size_t first = 0;
    std::string file = "kz_standard_output";
    // A first item of type text names the destination and is not written itself.
    if (!s.items.empty() && s.items[0].value->type->kind == TKind::Text) {
      file = FileRef(*s.items[0].value);
      first = 1;
    }
    if (first) {
      int id = ++temp_;
      Out("{");
      ++indent_;
      // The file record is looked up once. The calls that follow use the local, so an index in the
      // designator is not evaluated for each item.
      Out("kz_file* kc_file" + std::to_string(id) + " = " + file + ";");
      file = "kc_file" + std::to_string(id);
    }
    // The items stand between this call and the closing one chosen by the kind of statement. A
    // statement without items still makes both calls, as an empty writeln has to end the line.
    Out("kz_begin_write_text(" + file + ");");
    for (size_t i = first; i < s.items.size(); ++i) EmitWriteItem(file, s.items[i]);
    switch (s.writeKind) {
      case Stmt::WriteKind::Write: Out("kz_end_write(" + file + ");"); break;
      case Stmt::WriteKind::Writeln: Out("kz_writeln(" + file + ");"); break;
      case Stmt::WriteKind::Page: Out("kz_page(" + file + ");"); break;
      case Stmt::WriteKind::Str: break;
    }
    if (first) {
      --indent_;
      Out("}");
    }
  }

  void EmitWriteItem(const std::string& file, const WriteItem& item) {
    const ::kzc::Expr& v = *item.value;
    const Type* t = v.type;
    // An empty text means that no width was given, and each type then has its own default: 0 for
    // integers, 1 for a character, 14 for a real in floating form and the text's own length for
    // strings and booleans.
    std::string width = item.width ? Val(*item.width) : "";
    const Type* base = OrdinalBase(t);
    if (base->kind == TKind::Int) {
      Out("kz_write_integer(" + file + ", " + (width.empty() ? "0" : width) + ", " + Val(v) + ");");
    } else if (base->kind == TKind::Char) {
      Out("kz_write_char(" + file + ", " + (width.empty() ? "1" : width) + ", " + Val(v) + ");");
    } else if (base->kind == TKind::Bool) {
      int id = ++temp_;
      std::string b = "kc_b" + std::to_string(id);
      Out("{");
      // The value is used up to four times in the call, for the length, the width and the text, so
      // it is evaluated once into a local.
      Out("  bool " + b + " = " + Val(v) + ";");
      Out("  kz_write_string(" + file + ", " + b + " ? 4 : 5, " + (width.empty() ? b + " ? 4 : 5" : width) + ", " + b +
          " ? \"true\" : \"false\");");
      Out("}");
    } else if (t->kind == TKind::Real) {
      std::string value = Val(v);
      // A fraction count chooses the fixed form; without one the real is written in floating form.
      if (item.fraction) {
        Out("kz_write_real_fixed(" + file + ", " + Val(*item.fraction) + ", " + (width.empty() ? "0" : width) + ", " +
            value + ");");
      } else {
        Out("kz_write_real_float(" + file + ", " + (width.empty() ? "14" : width) + ", " + value + ");");
      }
    } else if (v.isConst && v.value.kind == ConstValue::Kind::String) {
      // The length is passed as a number, so a constant that contains a null character is written
      // whole.
      std::string n = std::to_string(v.value.text.size());
      Out("kz_write_string(" + file + ", " + n + ", " + (width.empty() ? n : width) + ", " + CString(v.value.text) + ");");
    } else if (IsDesignator(v) && IsString(t)) {
      // A string that lies in a variable is written from its own places, without a copy on the
      // temporary stack.
      int id = ++temp_;
      std::string p = "kc_p" + std::to_string(id), n = "kc_n" + std::to_string(id);
      Out("{");
      Out("  const uint8_t* " + p + " = " + StrPlaces(v) + ";");
      Out("  int32_t " + n + " = (int32_t)" + StrLength(v, p) + ";");
      Out("  kz_write_string(" + file + ", " + n + ", " + (width.empty() ? n : width) + ", " + p + ");");
      Out("}");
    } else {
      int id = ++temp_;
      std::string w = "kc_w" + std::to_string(id), n = "kc_n" + std::to_string(id);
      Out("{");
      // For a computed string the width is evaluated before the value is pushed. The value is then
      // the top temporary when its length and characters are asked for, and it is dropped after
      // the write.
      if (!width.empty()) Out("  int32_t " + w + " = " + width + ";");
      Out("  " + Push(v) + ";");
      Out("  int32_t " + n + " = (int32_t)kz_top_temp_length();");
      Out("  kz_write_string(" + file + ", " + n + ", " + (width.empty() ? n : w) + ", kz_top_temp_characters());");
      Out("  kz_drop_temp();");
      Out("}");
    }
  }

  void EmitAssign(const ::kzc::Expr& target, const ::kzc::Expr& value) {
    const Type* t = target.type;
    if (target.kind == ExprKind::Slice) {
      // The bounds are fixed before the value is pushed, and the value is complete on the stack
      // before it is stored, so a slice can be assigned from the same string. Just the chosen
      // places change: storing X into a slice of three gives X and two blanks, and the string
      // keeps its length.
      const ::kzc::Expr& base = *target.kids[0];
      int id = ++temp_;
      std::string p = "kc_p" + std::to_string(id), s = "kc_s" + std::to_string(id);
      Out("{");
      Out("  uint8_t* " + p + " = " + StrPlacesMutable(base) + ";");
      Out("  kz_substring " + s + " = kz_substring_bounds(" + p + ", " + StrLength(base, p) + ", " +
          (target.kids[1] ? Val(*target.kids[1]) : "1") + ", " + Val(*target.kids[2]) + ");");
      Out("  " + Push(value) + ";");
      Out("  kz_pad_with_blanks(kz_pop_to_string((uint8_t*)" + s + ".first, " + s + ".count));");
      Out("}");
      return;
    }
    if (target.kind == ExprKind::Index && IsString(target.kids[0]->type)) {
      const ::kzc::Expr& base = *target.kids[0];
      int id = ++temp_;
      std::string p = "kc_p" + std::to_string(id);
      Out("{");
      Out("  uint8_t* " + p + " = " + StrPlacesMutable(base) + ";");
      // The index is tested against the present length, not the capacity, so an assignment to one
      // character cannot lengthen the string.
      Out("  int32_t kc_i" + std::to_string(id) + " = kc_char_index(" + Val(*target.kids[1]) + ", " + StrLength(base, p) + ");");
      Out("  " + p + "[kc_i" + std::to_string(id) + "] = " + Val(value) + ";");
      Out("}");
      return;
    }
    if (IsString(t)) {
      int id = ++temp_;
      std::string p = "kc_p" + std::to_string(id);
      Out("{");
      Out("  uint8_t* " + p + " = " + StrPlacesMutable(target) + ";");
      Out("  " + StoreString(p, StrCapacity(target, p), t->kind == TKind::Chars, value) + ";");
      Out("}");
      return;
    }
    // Scalars are converted to the target's type, while records and arrays are assigned as C
    // structs.
    Out(LValue(target) + " = " + Converted(value, t) + ";");
  }

  // Stores a string value into `places` of `capacity`: a bounded string, or
  // blank-padded characters.
  std::string StoreString(const std::string& places, const std::string& capacity, bool chars, const ::kzc::Expr& value) {
    // A short constant is stored directly and does not pass over the temporary stack. Character
    // arrays are left out, because they also need padding.
    if (!chars && value.isConst && value.value.kind == ConstValue::Kind::String && value.value.text.size() <= 16)
      return "kz_store_bounded_string(" + places + ", " + capacity + ", " + CString(value.value.text) + ", " +
             std::to_string(value.value.text.size()) + ")";
    std::string pop = "kz_pop_to_string(" + places + ", " + capacity + ")";
    // The result is two C statements with a semicolon between them, so it has to stand where
    // statements may, not inside an expression. The pop returns where the text ended, which the
    // second call needs for the padding or the free count.
    return Push(value) + "; " +
           (chars ? "kz_pad_with_blanks(" + pop + ")" : "kz_end_bounded_store(" + places + ", " + capacity + ", " + pop + ")");
  }

  // ---- expressions ----

  static bool IsDesignator(const ::kzc::Expr& e) {
    return e.kind == ExprKind::Name || e.kind == ExprKind::Field || e.kind == ExprKind::Index ||
           e.kind == ExprKind::Deref;
  }

  // A condition: without the parentheses that wrap it whole (a C compiler
  // warns about `if ((a == b))`).
  std::string Bool(const ::kzc::Expr& e) {
    std::string s = Val(e);
    // An opening brace after the parenthesis marks a GNU statement expression, whose parentheses
    // are part of the syntax and have to stay.
    if (s.size() < 3 || s.front() != '(' || s.back() != ')' || s[1] == '{') return s;
    int depth = 0;
    bool inString = false;
    // Looks for the bracket that closes the first one. For (a) == (b) the depth falls to 0 before
    // the end, so the text is kept, while (a == b) loses its outer pair. Brackets inside string
    // literals are not counted, and a backslash skips the character after it.
    for (size_t i = 0; i < s.size(); ++i) {
      char c = s[i];
      if (inString) {
        if (c == '\\') ++i;
        else if (c == '"') inString = false;
        continue;
      }
      if (c == '"') inString = true;
      else if (c == '(') ++depth;
      else if (c == ')' && --depth == 0 && i + 1 != s.size()) return s;
    }
    return s.substr(1, s.size() - 2);
  }

  // A value converted for storing into `t`: an integer as a real, a range check for a subrange.
  std::string Converted(const ::kzc::Expr& e, const Type* t) {
    std::string v = Val(e);
    // C would convert on assignment too, but the cast is needed where the text lands in a larger
    // expression.
    if (t->kind == TKind::Real && e.type->kind != TKind::Real) return "(double)(" + v + ")";
    if (IsOrdinal(t) && t->kind != TKind::Int && t->kind != TKind::Bool) {
      const Type* s = e.type;
      // The check is left out when the source type lies wholly within the target: 0..9 into a byte
      // needs none, and a byte into 0..9 does. A constant is judged by its value, so 300 into a
      // byte keeps the check and raises when the program runs.
      bool within = IsOrdinal(s) && OrdinalLow(s) >= OrdinalLow(t) && OrdinalHigh(s) <= OrdinalHigh(t);
      if (e.isConst && e.value.ordinal >= OrdinalLow(t) && e.value.ordinal <= OrdinalHigh(t)) within = true;
      if (!within)
        return "(" + CType(t) + ")" + RangeChecked(v, t);
      // The cast to the C type follows the check, so a value is not shortened to eight bits before
      // it is compared.
      return "(" + CType(t) + ")(" + v + ")";
    }
    return v;
  }

  std::string ConstScalar(const ::kzc::Expr& e) {
    const ConstValue& v = e.value;
    if (v.kind == ConstValue::Kind::Real) return RealLiteral(v.real);
    if (v.kind == ConstValue::Kind::Nil) return "0";
    // An ordinal constant in a place of real type is written as a real literal, so C does no
    // integer arithmetic with it.
    if (e.type->kind == TKind::Real) return RealLiteral(static_cast<double>(v.ordinal));
    return Int(v.ordinal);
  }

  std::string Val(const ::kzc::Expr& e) {
    // A constant is written as its value, whatever expression it came from. A string constant has
    // no single C value and falls through; such values are handled by Push and Direct.
    if (e.isConst) {
      switch (e.value.kind) {
        case ConstValue::Kind::Ordinal: case ConstValue::Kind::Real: case ConstValue::Kind::Nil: return ConstScalar(e);
        case ConstValue::Kind::Aggregate: return ConstObject(e.value, e.type);
        default: break;
      }
    }
    switch (e.kind) {
      case ExprKind::Name: case ExprKind::Field: case ExprKind::Index: case ExprKind::Deref:
        if (e.kind == ExprKind::Index && IsString(e.kids[0]->type)) {
          int id = ++temp_;
          // The statement expression holds the string's address in a local, as it is needed for
          // both the length test and the load.
          std::string p = "kc_p" + std::to_string(id);
          return "({ const uint8_t* " + p + " = " + StrPlaces(*e.kids[0]) + "; " + p + "[kc_char_index(" +
                 Val(*e.kids[1]) + ", " + StrLength(*e.kids[0], p) + ")]; })";
        }
        return LValue(e);
      case ExprKind::Call: return CallExpr(e);
      case ExprKind::Unary: {
        std::string a = Val(*e.kids[0]);
        if (e.op == Op::Not) return "!(" + a + ")";
        if (e.op == Op::Pos) return "(" + a + ")";
        if (e.type->kind == TKind::Real) return "(-(" + a + "))";
        // Negation can overflow for the least integer alone, which is why it goes through a helper
        // and not the C operator.
        return Checked("kc_neg", kCheckInteger) + "(" + a + ")";
      }
      case ExprKind::Binary: return BinaryExpr(e);
      default: return "0";
    }
  }

  std::string BinaryExpr(const ::kzc::Expr& e) {
    const ::kzc::Expr& a = *e.kids[0];
    const ::kzc::Expr& b = *e.kids[1];
    switch (e.op) {
      // The C operators stop as soon as the result is known, so the right operand is not evaluated
      // after a false left one, and after a true one in the case of or.
      case Op::And: return "(" + Val(a) + " && " + Val(b) + ")";
      case Op::Or: return "(" + Val(a) + " || " + Val(b) + ")";
      // Division has no _off form: the checked division runs whatever the integer check says,
      // because a divisor of 0 has no result to wrap to.
      case Op::Div: return "kc_div(" + Val(a) + ", " + Val(b) + ")";
      case Op::Mod: return "kc_mod(" + Val(a) + ", " + Val(b) + ")";
      case Op::Add: case Op::Sub: case Op::Mul: case Op::RealDiv: {
        if (e.type->kind == TKind::StrValue) return "0";  // only pushed, see Push
        if (e.type->kind == TKind::Real) {
          const char* op = e.op == Op::Add ? " + " : e.op == Op::Sub ? " - " : e.op == Op::Mul ? " * " : " / ";
          // The divisor passes through kc_divisor first, so that a division by zero is raised as
          // such and is not seen as an infinite result by kc_real.
          if (e.op == Op::RealDiv) return "kc_real(" + Real(a) + " / kc_divisor(" + Real(b) + "))";
          return "kc_real(" + Real(a) + op + Real(b) + ")";
        }
        const char* f = e.op == Op::Add ? "kc_add" : e.op == Op::Sub ? "kc_sub" : "kc_mul";
        return Checked(f, kCheckInteger) + "(" + Val(a) + ", " + Val(b) + ")";
      }
      default: break;
    }
    // Comparisons.
    const char* op = e.op == Op::Eq ? " == " : e.op == Op::Ne ? " != " : e.op == Op::Lt ? " < "
                   : e.op == Op::Le ? " <= " : e.op == Op::Gt ? " > " : " >= ";
    if (IsString(a.type) || IsString(b.type)) {
      bool equality = e.op == Op::Eq || e.op == Op::Ne;
      // Two strings that can be named in place are compared for equality without the temporary
      // stack. The order comparisons take the way below.
      if (equality && Direct(a) && Direct(b)) {
        int id = ++temp_;
        std::string pa = "kc_a" + std::to_string(id), pb = "kc_b" + std::to_string(id);
        return std::string("({ ") + DirectDecl(a, pa) + DirectDecl(b, pb) + (e.op == Op::Eq ? "" : "!") +
               "kz_equal_strings(" + pa + ", " + pa + "n, " + pb + ", " + pb + "n); })";
      }
      int id = ++temp_;
      std::string m = "kc_m" + std::to_string(id), r = "kc_r" + std::to_string(id);
      // Both kinds of test are brought to a comparison with 0. Equal strings give !1, which is 0,
      // so the test == 0 holds; for an order comparison the sign of the result takes the place of
      // the two strings in `r < 0` and its like.
      std::string test = equality ? "(int32_t)!kz_equal_temps()" : "kz_compare_temps()";
      return "({ kz_temp_mark " + m + " = kz_record_temp_position(); " + Push(a) + "; " + Push(b) + "; int32_t " + r +
             " = " + test + "; kz_restore_temp_position(" + m + "); " + r + op + "0; })";
    }
    // One real operand makes the comparison real, and Real converts the other, so 1 < 1.5 is not
    // cut down to integers.
    if (a.type->kind == TKind::Real || b.type->kind == TKind::Real) return "(" + Real(a) + op + Real(b) + ")";
    return "(" + Val(a) + op + Val(b) + ")";
  }

  std::string Real(const ::kzc::Expr& e) {
    if (e.type->kind == TKind::Real) return Val(e);
    // An integer constant becomes a real literal such as 2.0, which spares the cast.
    if (e.isConst) return RealLiteral(static_cast<double>(e.value.ordinal));
    return "(double)(" + Val(e) + ")";
  }

  // A string whose characters and length can be named without a temporary.
  bool Direct(const ::kzc::Expr& e) {
    if (e.isConst && e.value.kind == ConstValue::Kind::String) return true;
    return IsDesignator(e) && IsString(e.type);
  }
  std::string DirectDecl(const ::kzc::Expr& e, const std::string& name) {
    // Declares the pointer under `name` and the length under the same name with an n behind it,
    // the pair that the equality test in BinaryExpr refers to.
    if (e.isConst && e.value.kind == ConstValue::Kind::String)
      return "const void* " + name + " = " + CString(e.value.text) + "; uint32_t " + name + "n = " +
             std::to_string(e.value.text.size()) + "; ";
    return "const uint8_t* " + name + " = " + StrPlaces(e) + "; uint32_t " + name + "n = " + StrLength(e, name) + "; ";
  }

  std::string LValue(const ::kzc::Expr& e) {
    switch (e.kind) {
      case ExprKind::Name: {
        const Symbol* s = e.symbol;
        // The name of a constant used as a variable, as in an index into a constant array, stands
        // for its static image.
        if (s->kind == SymKind::Const) return ConstObject(s->value, s->type);
        // A reference parameter is a C pointer and is followed here, so that callers can treat the
        // result as a variable. Strings and texts keep their bare name, because StrPlaces and
        // TextRef expect the pointer itself.
        if (s->kind == SymKind::Param && s->byRef && !IsString(s->type) && s->type->kind != TKind::Text)
          return "(*" + s->cname + ")";
        return s->cname;
      }
      case ExprKind::Field: return "(" + LValue(*e.kids[0]) + ").f_" + e.name;
      case ExprKind::Index: {
        const Type* t = e.kids[0]->type;
        // kc_index returns the distance from the low bound, so with bounds 5..14 the index 7
        // selects e[2]. It needs the local `frame` that KZ_ENTER sets up; with the check off, the
        // low bound is still taken away.
        return "(" + LValue(*e.kids[0]) + ").e[" + Checked("kc_index", kCheckIndex) + "(&frame, " + Val(*e.kids[1]) + ", " + Int(t->low) + ", " +
               Int(t->high) + ")]";
      }
      case ExprKind::Deref: return "(*" + Val(*e.kids[0]) + ")";
      default: return "0";
    }
  }

  // The first character of a string designator.
  std::string StrPlaces(const ::kzc::Expr& e) {
    const Type* t = e.type;
    // A string parameter is already a pointer to the characters, and so is the value of a pointer
    // to a string. Other designators name a C struct, whose member has to be selected.
    if (e.kind == ExprKind::Name && e.symbol->kind == SymKind::Param) return e.symbol->cname;
    if (e.kind == ExprKind::Deref) return Val(*e.kids[0]);
    if (t->kind == TKind::Chars) return "(" + LValue(e) + ").c";
    return "(" + LValue(e) + ").places";
  }
  std::string StrPlacesMutable(const ::kzc::Expr& e) { return "(uint8_t*)" + StrPlaces(e); }
  // The caller passes a name for the address it has already computed, so that the designator is
  // not evaluated again. A character array has its full capacity as its length, trailing blanks
  // included.
  std::string StrLength(const ::kzc::Expr& e, const std::string& places) {
    const Type* t = e.type;
    if (t->kind == TKind::Chars) return std::to_string(t->capacity) + "u";
    if (t->kind == TKind::String) return "kc_bounded_length(" + places + ", " + std::to_string(t->capacity) + ")";
    return "kz_heap_string_length(" + places + ")";
  }
  std::string StrCapacity(const ::kzc::Expr& e, const std::string& places) {
    const Type* t = e.type;
    if (t->kind == TKind::Chars || t->kind == TKind::String) return std::to_string(t->capacity) + "u";
    return "kz_heap_string_capacity(" + places + ")";
  }

  // Pushes a literal: its 32-bit groups, the last first, then the descriptor.
  // Beyond 6 characters (an area of more than two groups) one kz_push_chars
  // takes fewer instructions than the four or more word pushes.
  std::string PushLiteral(const std::string& text) {
    if (text.size() > 6) return "kz_push_chars(" + CString(text) + ", " + std::to_string(text.size()) + ")";
    // Rounds up to whole groups with at least two bytes to spare: 0 to 2 characters take 4 bytes,
    // and 3 to 6 take 8.
    size_t area = (text.size() + 5) & ~static_cast<size_t>(3);
    std::string bytes = text;
    bytes.resize(area, '\0');
    std::string s;
    // For abc the area is two groups. The second is all zeros and is pushed first as a plain 0,
    // then the group of 97, 98, 99, 0, and last the descriptor with length 3, which ends on top.
    for (size_t g = area / 4; g-- > 0;) {
      bool zero = true;
      for (size_t i = 0; i < 4; ++i) zero &= bytes[g * 4 + i] == '\0';
      if (zero) {
        s += "kz_push_temp_word(0), ";
        continue;
      }
      s += "kz_push_temp_word(KZ_TEMP_GROUP(";
      for (size_t i = 0; i < 4; ++i)
        s += (i ? ", " : "") + std::to_string(static_cast<unsigned char>(bytes[g * 4 + i]));
      s += ")), ";
    }
    return "(" + s + "kz_push_temp_word(KZ_STRING_DESCRIPTOR(" + std::to_string(text.size()) + ")))";
  }

  // An expression that pushes the string value of `e` as a temporary.
  std::string Push(const ::kzc::Expr& e) {
    if (e.isConst) {
      // The cases run from the cheapest to the most general: constants, single characters, strings
      // that lie in memory, and then values that have to be computed. Each leaves one more string
      // on the temporary stack, which the code around it has to use up or release by a mark.
      if (e.value.kind == ConstValue::Kind::String) return PushLiteral(e.value.text);
      if (e.value.kind == ConstValue::Kind::Ordinal) return PushLiteral(std::string(1, static_cast<char>(e.value.ordinal)));
    }
    if (OrdinalBase(e.type)->kind == TKind::Char) return "kc_push_char(" + Val(e) + ")";
    if (IsDesignator(e)) {
      int id = ++temp_;
      std::string p = "kc_p" + std::to_string(id);
      return "({ const uint8_t* " + p + " = " + StrPlaces(e) + "; kz_push_chars(" + p + ", " + StrLength(e, p) + "); })";
    }
    switch (e.kind) {
      case ExprKind::Binary:  // concatenation: the right operand first
        // The left operand is pushed last and so lies on top when kz_concat_temps joins the two.
        return "(" + Push(*e.kids[1]) + ", " + Push(*e.kids[0]) + ", kz_concat_temps())";
      case ExprKind::Slice: {
        // A slice is pushed straight from its base, so the base is not copied as a whole first. A
        // missing start stands for position 1.
        const ::kzc::Expr& base = *e.kids[0];
        int id = ++temp_;
        std::string p = "kc_p" + std::to_string(id), s = "kc_s" + std::to_string(id);
        return "({ const uint8_t* " + p + " = " + StrPlaces(base) + "; kz_substring " + s + " = kz_substring_bounds(" + p +
               ", " + StrLength(base, p) + ", " + (e.kids[1] ? Val(*e.kids[1]) : "1") + ", " + Val(*e.kids[2]) +
               "); kz_push_chars(" + s + ".first, " + s + ".count); })";
      }
      case ExprKind::Call: {
        if (e.symbol->kind == SymKind::Builtin) {
          switch (e.symbol->builtin) {
            case Builtin::ExcName: return "kc_push_code_name(" + handlers_.back() + ".code)";
            case Builtin::ExcText:
              // The text begins with a length byte, so the characters start one place further on.
              return "kz_push_chars(" + handlers_.back() + ".text + 1, " + handlers_.back() + ".text[0])";
            case Builtin::Arg: {
              int id = ++temp_;
              std::string a = "kc_a" + std::to_string(id);
              return "({ kz_substring " + a + " = kz_argument(" + Val(*e.kids[0]) + "); kz_push_chars(" + a + ".first, " +
                     a + ".count); })";
            }
            default: break;
          }
          // The trimming functions work on the top temporary, so the argument is pushed first and
          // trimmed where it lies. Trim does the right end before the left.
          std::string a = Push(*e.kids[0]);
          switch (e.symbol->builtin) {
            case Builtin::TrimRight: return "(" + a + ", kz_trim_right())";
            case Builtin::TrimLeft: return "(" + a + ", kz_trim_left())";
            case Builtin::Trim: return "(" + a + ", kz_trim_right(), kz_trim_left())";
            default: return a;
          }
        }
        // A function with a string result: into a local of its capacity, then pushed.
        int64_t k = e.symbol->type->capacity;
        // The result is stored into a local of the statement expression, and its characters are
        // then pushed. The local ends with that expression, so the push has to stand inside it.
        int id = ++temp_;
        std::string r = "kc_r" + std::to_string(id);
        std::string type = CType(e.symbol->type);
        return "({ " + type + " " + r + "; " + CallInto(e, r + ".places") + "; kz_push_chars(" + r +
               ".places, kc_bounded_length(" + r + ".places, " + std::to_string(k) + ")); })";
      }
      default: return "kz_push_temp_word(0), kz_push_temp_word(KZ_STRING_DESCRIPTOR(0))";
    }
  }

  std::string CallExpr(const ::kzc::Expr& e) {
    if (e.symbol->kind == SymKind::Builtin) return BuiltinValue(e);
    return CallInto(e, "");
  }

  // A call of a compiled procedure; string arguments live on the temporary
  // stack for the call and are released after it.
  std::string CallInto(const ::kzc::Expr& e, const std::string& out) {
    const Symbol& proc = *e.symbol;
    // `setup` collects the statements that build string temporaries and `args` the C arguments.
    // The setup runs in order before the call, and the arguments refer to its results by name.
    std::string setup, args;
    bool temps = false;
    int id = ++temp_;
    for (size_t i = 0; i < e.kids.size(); ++i) {
      const Symbol& p = *proc.params[i];
      const ::kzc::Expr& a = *e.kids[i];
      std::string arg;
      // A reference argument passes the address of the caller's own variable, in the form
      // ParamDecl declared for that type.
      if (p.byRef) {
        if (IsString(p.type)) {
          arg = StrPlacesMutable(a);
        } else if (p.type->kind == TKind::Text) {
          arg = TextRef(a);
        } else {
          arg = "&" + LValue(a);
        }
      } else if (p.type->kind == TKind::HeapStr) {
        std::string v = "kc_v" + std::to_string(id) + "_" + std::to_string(i);
        // The pointer is taken directly after the push, while this string is the top temporary. A
        // later argument may push more on top of it, and the name still leads to the right one.
        setup += Push(a) + "; uint8_t* " + v + " = kz_top_temp_characters(); ";
        arg = v;
        temps = true;
      } else if (p.type->kind == TKind::String || p.type->kind == TKind::Chars) {
        std::string v = "kc_v" + std::to_string(id) + "_" + std::to_string(i);
        // The temporary is turned into the form the parameter's type has in memory, with its
        // capacity, as the procedure will read it like a variable of that type.
        std::string convert = p.type->kind == TKind::String ? "kz_temp_to_bounded_value(" : "kz_temp_to_char_array(";
        setup += Push(a) + "; uint8_t* " + v + " = " + convert + std::to_string(p.type->capacity) + "); ";
        arg = v;
        temps = true;
      } else {
        arg = Converted(a, p.type);
      }
      args += (args.empty() ? "" : ", ") + arg;
    }
    // The buffer for a string result goes last and the enclosing scope first, as Prototype
    // declares them. An empty `out` means that there is no such buffer.
    if (!out.empty()) args += (args.empty() ? "" : ", ") + out;
    if (proc.parentProc >= 0) args = ScopeOf(proc.parentProc) + (args.empty() ? "" : ", ") + args;
    std::string call = proc.cname + "(" + args + ")";
    // Without string temporaries there is nothing to release, so the plain call is enough.
    if (!temps) return call;
    std::string m = "kc_m" + std::to_string(id);
    // A result has to be saved in a local before the stack is taken back, and is then named last,
    // which makes it the value of the statement expression. A procedure without a result, or one
    // that wrote into `out`, skips this.
    bool value = proc.type->kind != TKind::Void && out.empty();
    std::string r = "kc_c" + std::to_string(id);
    return "({ kz_temp_mark " + m + " = kz_record_temp_position(); " + setup +
           (value ? CType(proc.type) + " " + r + " = " + call : call) + "; kz_restore_temp_position(" + m + "); " +
           (value ? r + "; " : "") + "})";
  }

  std::string BuiltinValue(const ::kzc::Expr& e) {
    const auto& a = e.kids;
    switch (e.symbol->builtin) {
      case Builtin::Len: {
        const ::kzc::Expr& s = *a[0];
        // The length of a string in memory is read in place. A character has length 1 without
        // being evaluated, and another value is pushed and dropped again, since kz_drop_temp
        // returns the length.
        if (IsDesignator(s) && IsString(s.type)) {
          int id = ++temp_;
          std::string p = "kc_p" + std::to_string(id);
          return "({ const uint8_t* " + p + " = " + StrPlaces(s) + "; (int32_t)" + StrLength(s, p) + "; })";
        }
        if (OrdinalBase(s.type)->kind == TKind::Char) return "1";
        return "({ " + Push(s) + "; (int32_t)kz_drop_temp(); })";
      }
      case Builtin::Find: {
        int id = ++temp_;
        std::string m = "kc_m" + std::to_string(id), r = "kc_r" + std::to_string(id);
        // The operands are pushed in the order they were written. The result is saved before the
        // mark is restored, which releases whatever is left of them.
        return "({ kz_temp_mark " + m + " = kz_record_temp_position(); " + Push(*a[0]) + "; " + Push(*a[1]) +
               "; int32_t " + r + " = (int32_t)kz_index_of(); kz_restore_temp_position(" + m + "); " + r + "; })";
      }
      case Builtin::Ord: return "(int32_t)(" + Val(*a[0]) + ")";
      // The range is checked as an int32_t before the cast, so 256 raises with the check on and
      // does not quietly become 0.
      case Builtin::Chr: return "(uint8_t)" + Checked("kc_range", kCheckRange) + "(" + Val(*a[0]) + ", 0, 255)";
      case Builtin::Succ: case Builtin::Pred: {
        const Type* t = a[0]->type;
        std::string v = Val(*a[0]);
        std::string step = e.symbol->builtin == Builtin::Succ ? " + 1" : " - 1";
        // A plain integer can leave its range just by overflow, so the integer check governs it.
        // For other types the range check does: the successor of 255 in a byte is computed as 256
        // in 32 bits and found outside 0..255 before the cast.
        if (t->kind == TKind::Int)
          return Checked(e.symbol->builtin == Builtin::Succ ? "kc_add" : "kc_sub", kCheckInteger) + "(" + v + ", 1)";
        return "(" + CType(t) + ")" + RangeChecked("(int32_t)(" + v + ")" + step, t);
      }
      case Builtin::Abs:
        if (a[0]->type->kind == TKind::Real) return "__builtin_fabs(" + Val(*a[0]) + ")";
        return Checked("kc_abs", kCheckInteger) + "(" + Val(*a[0]) + ")";
      case Builtin::Eof: return "kz_eof(" + FileRef(*a[0]) + ")";
      case Builtin::ReadInt: return "kz_read_integer(" + FileRef(*a[0]) + ")";
      case Builtin::ReadReal: return "kz_read_real(" + FileRef(*a[0]) + ")";
      case Builtin::ReadChar: return "kz_read_char(" + FileRef(*a[0]) + ")";
      case Builtin::ArgCount: return "kz_argument_count()";
      case Builtin::Trunc: return "kc_trunc(" + Real(*a[0]) + ")";
      // The questions about an exception are answered from the innermost handler body's copy, so
      // they need handlers_ not to be empty.
      case Builtin::ExcCode: return "(int32_t)" + handlers_.back() + ".code";
      case Builtin::ExcInfo: return handlers_.back() + ".information";
      case Builtin::Eoln: return "kz_eoln(" + FileRef(*a[0]) + ")";
      default: return "0";
    }
  }

  const Module& m_;
  const std::vector<const Module*>& programModules_;
  const EmitOptions& options_;
  std::string section_;
  bool checks_[kCheckCount] = {};
  // True just while EmitProc writes the header of a procedure with handlers; Prototype passes it
  // on to ParamDecl.
  bool renameParams_ = false;
  // The try statements around the statement being emitted: a region or a handler body, and its handler record.
  struct TryContext {
    bool body;
    std::string handler;
  };
  std::vector<TryContext> contexts_;
  // Runs beside the contexts_ entries that stand for handler bodies. It is kept apart because a
  // try region inside a handler body adds a context but no exception.
  std::vector<std::string> handlers_;  // the exceptions of the handler bodies around it (their copies)
  std::string asm_, types_, decls_, code_;
  // The typedefs named by capacity or by pointer target that are already in types_. Arrays and
  // records are kept in typeNames_ instead, by their Type object.
  std::set<std::string> emittedNames_;
  std::map<const Type*, std::string> typeNames_;
  std::vector<const Type*> incomplete_;
  // The line table: entries emitted, the C since the last one, its line.
  static constexpr uint64_t kCodePerChar = 16;
  // Somewhat below the 32767 that a signed 16-bit size can hold, which leaves room for the
  // rounding of the pieces.
  static constexpr uint64_t kEntrySizeLimit = 32000;
  static constexpr uint64_t kMaxLineEntries = 65535;
  uint64_t lineEntries_ = 0;
  uint64_t codeSinceEntry_ = 0;
  // The line that the code since the last entry belongs to; the extra entries of a split statement
  // repeat it.
  uint32_t previousLine_ = 0;
  bool tooManyEntries_ = false;
  std::map<std::string, std::string> constObjects_;
  const ProcInfo* proc_ = nullptr;
  // Set by a return statement, so that EmitProc writes the label kc_leave just where a goto needs
  // it.
  bool usesLeave_ = false;
  int indent_ = 0;
  // Raised before each use and not reset between procedures, so a number is given out once in the
  // whole C file. Nested statement expressions can therefore declare locals without hiding an
  // outer one that they still use.
  int temp_ = 0;
};

}  // namespace

// The emitter lives for this one call and begins with empty buffers, so the caller can emit
// several modules in turn and change the options in between.
std::string EmitC(const Module& module, const std::vector<const Module*>& programModules, const EmitOptions& options) {
  return Emitter(module, programModules, options).Run();
}

}  // namespace kzc
