// Look-ups in the tree of codes and in the names tables.

#include "exceptions/exception_codes.h"

namespace rt {

// Climbs the parent chain from the code itself, so a code is its own ancestor. Equality is tested
// first: a code above kMaxExceptionCode still matches itself, but ExceptionParents is not read for
// it.
bool CodeIsA(ExceptionCode ancestor, ExceptionCode code) {
  ExceptionCode c = code;
  for (;;) {
    if (c == ancestor) return true;
    if (c == 0 || c > kMaxExceptionCode) return false;
    c = ExceptionParents[c];
  }
}

bool ExceptionIsA(ExceptionCode ancestor, const void* record) {
  return CodeIsA(ancestor, *static_cast<const uint8_t*>(record));
}

EnumName LookupEnumName(const uint8_t* table, uint32_t maxIndex, uint32_t index) {
  const uint8_t* at = table;
  // An index out of range leaves `at` on entry 0, the "?"; index 0 skips one entry.
  if (index <= maxIndex) {
    for (uint32_t skip = index + 1; skip > 0; --skip) at += 1 + at[0];
  }
  return EnumName{at + 1, at[0]};
}

EnumName ShownEnumName(const uint8_t* table, uint32_t maxIndex, uint32_t index) {
  EnumName name = LookupEnumName(table, maxIndex, index);
  if (name.length <= kNamePrefixLength) return name;
  return EnumName{name.characters + kNamePrefixLength, static_cast<uint8_t>(name.length - kNamePrefixLength)};
}

ExceptionCode KindOf(ExceptionCode code) {
  if (CodeIsA(ExcepLanguage, code)) return ExcepLanguage;
  if (CodeIsA(ExcepSystem, code)) return ExcepSystem;
  return ExcepUser;
}

ExceptionCode CategoryOf(ExceptionCode code) {
  // Needs the category codes to be consecutive from ExcepAccess to ExcepVariants.
  for (ExceptionCode category = ExcepAccess; category <= ExcepVariants; ++category)
    if (CodeIsA(category, code)) return category;
  return ExcepOther;
}

}  // namespace rt
