// The record of one file variable, the standard input and output included.
#pragma once

#include <cstdint>

namespace rt {

// kind
inline constexpr uint8_t kFileUndefined = 0;
inline constexpr uint8_t kFileText = 1;
// mode
inline constexpr uint8_t kModeClosed = 0;
inline constexpr uint8_t kModeRead = 1;
inline constexpr uint8_t kModeWrite = 2;
inline constexpr uint8_t kModeReadWrite = 3;

// flags
inline constexpr uint16_t kFlagStandard = 0x0001;
inline constexpr uint16_t kFlagDeleteOnClose = 0x0004;
inline constexpr uint16_t kFlagCharDevice = 0x0040;
inline constexpr uint16_t kFlagStringTarget = 0x0080;
inline constexpr uint16_t kFlagEcho = 0x0100;
inline constexpr uint16_t kFlagProcedureTarget = 0x0200;
// The runtime's own: failed writes are dropped without a raise.  Set only
// while a file whose failure was reported is closed as the report ends the
// program.
inline constexpr uint16_t kFlagQuietFailures = 0x0400;

inline constexpr uint32_t kTextBufferSize = 128;

struct FileRecord {
  uint8_t kind;
  uint8_t mode;
  uint16_t flags;
  uint32_t elementSize;
  int32_t handle;  // -1 when the record has none
  uint8_t atEof;
  uint8_t endOfLine;
  uint8_t eofPending;
  uint8_t getPending;
  uint32_t bufferSize;
  uint32_t bufferFill;
  int32_t remaining;
  uint8_t* name;  // first character of a HeapString, or null
  uint8_t* buffer;
  uint8_t* cursor;
  uint32_t bufferOffset;
  uint16_t lastError;
  uint8_t current;      // the buffer variable of a text file
  uint8_t lastLineEnd;  // text input: CR or LF last read
};

// The standard output; set up by OpenStandardOutputOnce.
extern FileRecord standardOutput;

}  // namespace rt
