/*
 * Moves characters from the top temporary or from memory into a variable's places, cut to the room
 * left; successive appends share one StringDestination, whose next and free change in step.
 */
#include "strings/string_store.h"

#include "exceptions/exception_codes.h"
#include "exceptions/raise.h"
#include "strings/short_moves.h"
#include "strings/temp_view.h"

namespace rt {

StringDestination PopToString(uint8_t* destination, uint32_t width) {
  TempView top = TopTemp();
  const uint8_t* characters = top.Characters();
  uint32_t length = CutToRoom(top.length, width, ExcepNoQualifier);
  MoveBytes(destination, characters, length);
  // Released only after the move, because the characters lie in the temporary's own storage.
  ReleaseTopTemp();
  // Width 8 and length 3 give destination + 3 with 5 places free.
  return {destination + length, width - length};
}

void PopToShortString(uint8_t* shortString, uint8_t maxLength) {
  TempView top = TopTemp();
  const uint8_t* characters = top.Characters();
  uint32_t length = CutToRoom(top.length, maxLength, ExcepNoQualifier);
  shortString[0] = static_cast<uint8_t>(length);
  __builtin_memmove(shortString + 1, characters, length);
  ReleaseTopTemp();
}

void CopyChars(const void* source, uint32_t count, StringDestination* destination) {
  count = CutToRoom(count, destination->free, ExcepNoQualifier);
  __builtin_memmove(destination->next, source, count);
  destination->next += count;
  // The count was cut to free above, so this unsigned subtraction cannot wrap.
  destination->free -= count;
}

void AppendChar(uint8_t character, StringDestination* destination) {
  if (CutToRoom(1, destination->free, ExcepNoQualifier) == 0) return;
  *destination->next++ = character;
  --destination->free;
}

}  // namespace rt
