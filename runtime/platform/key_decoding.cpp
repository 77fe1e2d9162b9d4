// The keys of the terminal's bytes: a character a byte, the byte 0 and the
// escape sequences of the function and cursor keys extended keys.

#include "platform/key_decoding.h"

#include <time.h>

#include <cstring>

#include "platform/raw_terminal.h"

namespace rt {

namespace {

constexpr int kEscape = 0x1B;
constexpr int kSequenceWaitMs = 50;  // the rest of an escape sequence follows at once

int pendingByte = -1;  // a byte read past the end of an escape sequence

int ReadByte(int timeoutMs, ApiRet* rc) {
  if (pendingByte >= 0) {
    int byte = pendingByte;
    pendingByte = -1;
    return byte;
  }
  return ReadTerminalByte(timeoutMs, rc);
}

// Scan codes of the extended keys, by the final byte of their sequence (the
// introducer '[' or 'O' first).  A sequence that is cut short, too long for
// the buffer or numbered beyond every key is an unknown key.  None is 0, so
// that the scan code read after an extended key is never taken for another.
constexpr uint8_t kUnknownKeyScan = 0x01;
// The byte 0 (Ctrl-Space, Ctrl-@) has no character: an extended key with the
// scan code of the key that carries '@'.
constexpr uint8_t kCtrlAtScan = 0x03;
constexpr int kLargestKeyNumber = 999;

uint8_t ScanOfSequence(const unsigned char* sequence, int length) {
  unsigned char last = sequence[length - 1];
  switch (last) {
    case 'A': return 0x48;  // up
    case 'B': return 0x50;  // down
    case 'C': return 0x4D;  // right
    case 'D': return 0x4B;  // left
    case 'H': return 0x47;  // home
    case 'F': return 0x4F;  // end
    case 'P': return 0x3B;  // F1 (SS3 P)
    case 'Q': return 0x3C;
    case 'R': return 0x3D;
    case 'S': return 0x3E;
    default: break;
  }
  if (last != '~' || length < 2) return kUnknownKeyScan;
  int number = 0;
  for (int i = 1; i < length - 1 && sequence[i] >= '0' && sequence[i] <= '9'; ++i) {
    number = number * 10 + (sequence[i] - '0');
    if (number > kLargestKeyNumber) return kUnknownKeyScan;
  }
  switch (number) {
    case 2: return 0x52;  // insert
    case 3: return 0x53;  // delete
    case 5: return 0x49;  // page up
    case 6: return 0x51;  // page down
    case 15: return 0x3F;  // F5
    default: return kUnknownKeyScan;
  }
}

uint32_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

}  // namespace

bool ReadKey(KeyInfo* key, bool wait, ApiRet* rc) {
  *rc = NO_ERROR;
  int byte = ReadByte(wait ? -1 : 0, rc);
  if (byte < 0) return false;
  std::memset(key, 0, sizeof *key);
  key->status = kKeyFinal;
  key->time = NowMs();
  if (byte == 0) {
    key->scan = kCtrlAtScan;
    return true;
  }
  if (byte != kEscape) {
    key->character = static_cast<uint8_t>(byte);
    return true;
  }
  // An escape sequence: ESC, then '[' or 'O', then parameter and intermediate
  // bytes (0x20 to 0x3F) and a final byte (0x40 to 0x7E).
  int next = ReadByte(kSequenceWaitMs, rc);
  if (next == kReadFailed) return false;
  if (next != '[' && next != 'O') {
    key->character = kEscape;  // a lone escape key; what followed it is the next key
    if (next >= 0) pendingByte = next;
    return true;
  }
  unsigned char sequence[16];
  int length = 0;
  bool tooLong = false;
  sequence[length++] = static_cast<unsigned char>(next);
  for (;;) {
    int c = ReadByte(kSequenceWaitMs, rc);
    if (c == kReadFailed) return false;
    if (c == kNoByte) break;  // cut short
    if (c < 0x20 || c > 0x7E) {
      pendingByte = c;  // not part of a sequence: the next key
      break;
    }
    if (length < static_cast<int>(sizeof sequence))
      sequence[length++] = static_cast<unsigned char>(c);
    else
      tooLong = true;  // taken, not kept
    if (c >= 0x40) break;  // the final byte
  }
  key->character = 0;
  key->scan = tooLong ? kUnknownKeyScan : ScanOfSequence(sequence, length);
  return true;
}

}  // namespace rt
