// Creating and consuming string temporaries on the temporary stack.  A
// temporary is a descriptor (length L, area A) on top, followed by its area:
// the characters, then zero bytes up to the area's end.  Consuming one
// releases 4 + A bytes.
#pragma once

#include <cstdint>

namespace rt {

// Pushes a temporary holding a copy of `length` characters.  A length above
// kMaxDescriptorCount raises ExcepLocalLimit (qualifier ExcepStringSizeError)
// whatever the check options; when the program continues the temporary holds
// the first kMaxDescriptorCount characters.
[[gnu::noinline]] void PushChars(const void* characters, uint32_t length);

// Pushes the characters of a ShortString (length byte first).
[[gnu::noinline]] void PushShortString(const uint8_t* shortString);

// Releases the top temporary and returns its length.
uint32_t DropTemp();

// Releases the top temporary and returns its first character, or a blank
// when it is empty.
uint8_t PopToChar();

}  // namespace rt
