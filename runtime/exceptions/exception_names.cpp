// The tables of exception code parents and of code and qualifier names.

#include <array>
#include <cstddef>

#include "exceptions/exception_codes.h"

namespace rt {

namespace {

// Builds a table of length-prefixed strings at compile time.
template <size_t Size>
struct NameTable {
  std::array<uint8_t, Size> bytes{};
};

// Writes each entry as a length byte followed by its characters, with no terminator. The extra
// first entry "?" shifts the others by one, so names[i] is entry i + 1, which is why
// LookupEnumName skips index + 1 entries.
template <size_t Size, size_t Count>
constexpr NameTable<Size> PackNames(const char* const (&names)[Count]) {
  NameTable<Size> table;
  size_t at = 0;
  auto append = [&](const char* name) {
    size_t length = 0;
    while (name[length] != 0) ++length;
    // One byte holds the length, so a name may have at most 255 characters.
    table.bytes[at++] = static_cast<uint8_t>(length);
    for (size_t i = 0; i < length; ++i) table.bytes[at++] = static_cast<uint8_t>(name[i]);
  };
  append("?");
  for (const char* name : names) append(name);
  return table;
}

// Must count exactly what PackNames appends: a size too small makes its constant evaluation write
// past the array, which does not compile.
template <size_t Count>
constexpr size_t PackedSize(const char* const (&names)[Count]) {
  size_t size = 2;  // "?"
  for (const char* name : names) {
    size_t length = 0;
    while (name[length] != 0) ++length;
    size += 1 + length;
  }
  return size;
}

#define RT_CODE_NAME(name, parent) #name,
constexpr const char* kCodeNames[] = {RT_EXCEPTION_CODES(RT_CODE_NAME)};
#undef RT_CODE_NAME

#define RT_QUALIFIER_NAME(name) #name,
constexpr const char* kQualifierNames[] = {RT_EXCEPTION_QUALIFIERS(RT_QUALIFIER_NAME)};
#undef RT_QUALIFIER_NAME

// A name shorter than the prefix fails at its terminating zero, before anything past it is read.
template <size_t Count>
constexpr bool StartWithTheNamePrefix(const char* const (&names)[Count]) {
  for (const char* name : names)
    for (uint32_t i = 0; i < kNamePrefixLength; ++i)
      if (name[i] != "Excep"[i]) return false;
  return true;
}
static_assert(StartWithTheNamePrefix(kCodeNames) && StartWithTheNamePrefix(kQualifierNames));

constexpr auto kPackedCodeNames = PackNames<PackedSize(kCodeNames)>(kCodeNames);
constexpr auto kPackedQualifierNames = PackNames<PackedSize(kQualifierNames)>(kQualifierNames);

}  // namespace

#define RT_CODE_PARENT(name, parent) parent,
// Indexed by the code, so RT_EXCEPTION_CODES must list its rows in code order; ExceptionNames is
// built from the same rows.
const uint8_t ExceptionParents[kExceptionCodeCount] = {RT_EXCEPTION_CODES(RT_CODE_PARENT)};
#undef RT_CODE_PARENT

const uint8_t* const ExceptionNames = kPackedCodeNames.bytes.data();
const uint8_t* const QualifierNames = kPackedQualifierNames.bytes.data();

}  // namespace rt
