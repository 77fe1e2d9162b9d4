#include "strings/string_store.h"

#include "exceptions/exception_codes.h"
#include "exceptions/raise.h"
#include "strings/temp_stack.h"

namespace rt {

namespace {

// Releases the top temporary; returns its descriptor.
uint32_t ReleaseTopTemp() {
  uint32_t descriptor = LoadDescriptor(tempStack.top);
  ReleaseTempBytes(4 + DescriptorArea(descriptor));
  return descriptor;
}

}  // namespace

StringDestination PopToString(uint8_t* destination, uint32_t width) {
  const uint8_t* characters = tempStack.top + 4;
  uint32_t length = DescriptorCount(LoadDescriptor(tempStack.top));
  if (length > width) {
    RaiseStringOverflow(ExcepNoQualifier);
    length = width;
  }
  __builtin_memmove(destination, characters, length);
  ReleaseTopTemp();
  return {destination + length, width - length};
}

void PopToShortString(uint8_t* shortString, uint8_t maxLength) {
  const uint8_t* characters = tempStack.top + 4;
  uint32_t length = DescriptorCount(LoadDescriptor(tempStack.top));
  if (length > maxLength) {
    RaiseStringOverflow(ExcepNoQualifier);
    length = maxLength;
  }
  shortString[0] = static_cast<uint8_t>(length);
  __builtin_memmove(shortString + 1, characters, length);
  ReleaseTopTemp();
}

void CopyChars(const void* source, uint32_t count, StringDestination* destination) {
  if (count > destination->free) {
    RaiseStringOverflow(ExcepNoQualifier);
    count = destination->free;
  }
  __builtin_memmove(destination->next, source, count);
  destination->next += count;
  destination->free -= count;
}

void AppendChar(uint8_t character, StringDestination* destination) {
  if (destination->free == 0) {
    RaiseStringOverflow(ExcepNoQualifier);
    return;
  }
  *destination->next++ = character;
  --destination->free;
}

}  // namespace rt
