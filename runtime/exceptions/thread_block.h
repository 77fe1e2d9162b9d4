// The per-thread block at the top of the program's stack: the exception
// registration, the signature, the nesting count, the two exception records
// and the last operating-system result.
#pragma once

#include <cstdint>

#include "frames/frames.h"
#include "platform/os_exceptions.h"
#include "platform/thread_info.h"

namespace rt {

inline constexpr uint32_t kInfoTextCapacity = 255;

struct ExceptionRecord {
  uint8_t code;
  uint8_t qualifier;
  uint8_t level;     // 0 first-level, 1 nested
  uint8_t severity;  // 0: the report may offer to continue
  CodeAddress address;
  ProcedureFrame* frame;
  int32_t information;
  uint8_t text[1 + kInfoTextCapacity];  // length byte, then the characters
};

inline constexpr uint32_t kSignatureHigh = 0x4B5A5453;  // KZTS
inline constexpr uint32_t kSignatureLow = 0x44617461;   // Data

struct ThreadBlock {
  ExceptionRegistrationRecord registration;
  uint32_t signature[2];
  int32_t nesting;  // exceptions being signalled or handled
  ExceptionRecord records[2];
  uint8_t reserved1[12];
  uint32_t lastOSResult;
  uint8_t reserved2[16];
};

// The block lies at the upper end of the thread's stack.
[[gnu::always_inline]] inline ThreadBlock* CurrentThreadBlock() {
  return reinterpret_cast<ThreadBlock*>(CurrentThreadInfo().stackUpper - sizeof(ThreadBlock));
}

uint32_t GetLastOSResult();
void SetLastOSResult(uint32_t result);

}  // namespace rt
