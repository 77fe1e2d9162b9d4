// A line of a message on standard error, built in a fixed buffer and written
// with one write.  It takes nothing from the heap, holds no lock and keeps no
// state outside itself, so that the report, the fault handler on the
// alternate signal stack and start-up before the program runs all write
// their lines the same way.
#pragma once

#include <cstdint>

namespace rt {

class StandardErrorLine {
 public:
  // The most a line holds with its CR LF.  What does not fit is cut; the
  // line end never is.
  static constexpr uint32_t kCapacity = 255;
  static constexpr uint32_t kTextCapacity = kCapacity - 2;

  void Text(const char* text);
  // `length` characters right-aligned in a field of at least `width`.
  void Characters(const uint8_t* characters, uint32_t length, uint32_t width = 0);
  // A signed decimal number right-aligned in a field of at least `width`.
  void Decimal(int32_t value, uint32_t width = 0);
  // Eight upper-case hexadecimal digits, most significant first.
  void Hex(uint32_t value);
  // Ends the text with CR LF, writes the line to handle 2 with one write and
  // begins an empty line.
  void Write();

 private:
  void Put(const uint8_t* bytes, uint32_t count);
  void Blanks(uint32_t count);

  uint8_t bytes_[kCapacity];
  uint32_t used_ = 0;
};

}  // namespace rt
