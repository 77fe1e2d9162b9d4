// Exception codes, qualifiers and severities, and the tree of kinds and
// categories that groups the codes.
#pragma once

#include <cstdint>

#include "kzrt/kzrt_codes.h"

namespace rt {

#define RT_EXCEPTION_CODES KZ_EXCEPTION_CODES
#define RT_EXCEPTION_QUALIFIERS KZ_EXCEPTION_QUALIFIERS

using ExceptionCode = uint8_t;
using ExceptionQualifier = uint8_t;

#define RT_DECLARE_CODE(name, parent) name,
enum : ExceptionCode { RT_EXCEPTION_CODES(RT_DECLARE_CODE) kExceptionCodeCount };
#undef RT_DECLARE_CODE

#define RT_DECLARE_QUALIFIER(name) name,
enum : ExceptionQualifier { RT_EXCEPTION_QUALIFIERS(RT_DECLARE_QUALIFIER) kExceptionQualifierCount };
#undef RT_DECLARE_QUALIFIER

inline constexpr ExceptionCode kMaxExceptionCode = kExceptionCodeCount - 1;            // 68
inline constexpr ExceptionQualifier kMaxExceptionQualifier = kExceptionQualifierCount - 1;  // 59
inline constexpr ExceptionCode kExceptionListEnd = 255;  // ends a handler's list of codes

// The qualifier word: qualifier in the low byte, severity in the high byte.
constexpr uint16_t QualifierWord(ExceptionQualifier qualifier, uint8_t severity) {
  return static_cast<uint16_t>(qualifier | (severity << 8));
}

// Entry c is the parent of code c.
extern const uint8_t ExceptionParents[kExceptionCodeCount];

// Length-prefixed names, back to back: first "?" (any out-of-range value),
// then the name of value 0, 1, 2, ...
extern const uint8_t* const ExceptionNames;
extern const uint8_t* const QualifierNames;

// Every name of both tables but "?" starts with "Excep", which messages
// leave out.
inline constexpr uint32_t kNamePrefixLength = 5;

// True when `code` is `ancestor` or descends from it.
bool ExceptionIsA(ExceptionCode ancestor, const void* record);
bool CodeIsA(ExceptionCode ancestor, ExceptionCode code);

struct EnumName {
  const uint8_t* characters;
  uint8_t length;
};

// The name of value `index` in a names table whose largest index is
// `maxIndex`; "?" for an index above it.
EnumName LookupEnumName(const uint8_t* table, uint32_t maxIndex, uint32_t index);

// The same name as messages show it: without the prefix ("?" as it is).
EnumName ShownEnumName(const uint8_t* table, uint32_t maxIndex, uint32_t index);

// Kind (ExcepLanguage, ExcepSystem or ExcepUser for user-defined) and, for a
// language code, category of a code.
ExceptionCode KindOf(ExceptionCode code);
ExceptionCode CategoryOf(ExceptionCode code);

}  // namespace rt
