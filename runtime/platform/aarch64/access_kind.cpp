#include "platform/aarch64/access_kind.h"

#include "platform/os_exceptions.h"

namespace rt {

namespace {

// Exception classes of the syndrome, bits 26 to 31.
constexpr uint64_t kClassInstructionAbort = 0x20;  // from EL0
constexpr uint64_t kClassDataAbort = 0x24;         // from EL0
constexpr uint64_t kSyndromeWrite = 1u << 6;       // WnR of a data abort

constexpr uint32_t Bits(uint32_t word, unsigned high, unsigned low) {
  return (word >> low) & ((1u << (high - low + 1)) - 1);
}
constexpr bool Bit(uint32_t word, unsigned at) { return (word >> at) & 1; }

constexpr uintptr_t ReadOrWrite(bool load) { return load ? XCPT_READ_ACCESS : XCPT_WRITE_ACCESS; }

// The exclusive and ordered forms and compare-and-swap: bits 29 to 24 are
// 001000; o2 is bit 23, L bit 22, o1 bit 21.  CAS has o2 and o1 set, CASP o1
// with a size below 2 (the exclusive pairs have o1 with size 2 or 3).
uintptr_t ExclusiveKind(uint32_t i) {
  bool o1 = Bit(i, 21), o2 = Bit(i, 23);
  if (o1 && (o2 || !Bit(i, 31))) return XCPT_WRITE_ACCESS;
  return ReadOrWrite(Bit(i, 22));
}

// The register forms, bits 29 to 27 = 111: opc is bits 23 and 22.  For the
// general registers any opc but 00 loads (10 and 11 sign-extend, or are a
// prefetch, which never faults); for the vector registers bit 22 loads.
uintptr_t RegisterFormKind(uint32_t i) {
  bool vector = Bit(i, 26);
  if (!Bit(i, 24) && Bit(i, 21)) {
    uint32_t form = Bits(i, 11, 10);
    if (!vector && (form & 1)) return XCPT_READ_ACCESS;  // LDRAA, LDRAB
    if (form == 0) {
      // Atomic memory operations: all read and write, but LDAPR (o3 = 1,
      // opc = 100) only reads.
      if (vector) return XCPT_UNKNOWN_ACCESS;
      bool loadAcquire = Bit(i, 15) && Bits(i, 14, 12) == 4;
      return loadAcquire ? XCPT_READ_ACCESS : XCPT_WRITE_ACCESS;
    }
  }
  if (vector) return ReadOrWrite(Bit(i, 22));
  return ReadOrWrite(Bits(i, 23, 22) != 0);
}

}  // namespace

uintptr_t AccessKindFromSyndrome(uint64_t syndrome) {
  uint64_t exceptionClass = (syndrome >> 26) & 0x3F;
  if (exceptionClass == kClassInstructionAbort) return XCPT_READ_ACCESS;
  if (exceptionClass == kClassDataAbort)
    return (syndrome & kSyndromeWrite) ? XCPT_WRITE_ACCESS : XCPT_READ_ACCESS;
  return XCPT_UNKNOWN_ACCESS;
}

uintptr_t AccessKindOfInstruction(uint32_t i) {
  // Loads and stores: bit 27 set, bit 25 clear.
  if ((i & 0x0A000000) != 0x08000000) {
    // DC ZVA zeroes a block of memory.
    if ((i & 0xFFFFFFE0) == 0xD50B7420) return XCPT_WRITE_ACCESS;
    return XCPT_UNKNOWN_ACCESS;
  }
  uint32_t group = Bits(i, 29, 24);
  if (group == 0x08) return ExclusiveKind(i);
  if ((group & 0x3E) == 0x0C) return Bit(i, 31) ? XCPT_UNKNOWN_ACCESS : ReadOrWrite(Bit(i, 22));  // structures
  if ((group & 0x3B) == 0x18) return XCPT_READ_ACCESS;  // literal loads
  if (group == 0x19) return ReadOrWrite(Bits(i, 23, 22) != 0);  // LDAPUR, STLUR
  switch (Bits(i, 29, 27)) {
    case 5: return ReadOrWrite(Bit(i, 22));  // pairs
    case 7: return RegisterFormKind(i);
    default: return XCPT_UNKNOWN_ACCESS;
  }
}

}  // namespace rt
