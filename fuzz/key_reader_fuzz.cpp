// The key reader over arbitrary terminal input: bytes as a terminal delivers
// them, with pauses between some of them (a pause is longer than the reader
// waits for the rest of an escape sequence).  The keys KbdCharIn returns must
// be those of a model of the key rules: a byte is a key; ESC and '[' or 'O'
// begin a sequence of parameter bytes and a final byte that is one extended
// key; a pause or a byte that cannot be part of a sequence cuts it short; a
// lone ESC is a key and what followed it is the next key; the byte 0 is an
// extended key too.  An extended key comes as two keys: the character 0 with
// its scan code, then the scan code as the character.
//
// Input: the stream; the byte 0xFE is a pause, 0xFF takes the next byte
// literally.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/failure_seam.h"
#include "platform/keyboard_services.h"
#include "support/fuzz_stack.h"

namespace {

constexpr int kPause = -3;
constexpr int kEscape = 0x1B;

struct Stream {
  std::vector<int> items;  // bytes and pauses
  size_t at = 0;
};

// What the terminal delivers: waiting without a time-out passes the pauses;
// a timed wait ends at a pause (and uses it up) or at the end of the input.
int Deliver(void* context, int timeoutMs) {
  auto* s = static_cast<Stream*>(context);
  if (timeoutMs < 0) {
    while (s->at < s->items.size() && s->items[s->at] == kPause) ++s->at;
    return s->at < s->items.size() ? s->items[s->at++] : rt::kScriptedEnd;
  }
  if (s->at == s->items.size()) return rt::kScriptedNoByte;
  int item = s->items[s->at++];
  return item == kPause ? rt::kScriptedNoByte : item;
}

struct Key {
  uint8_t character, scan;
  bool operator==(const Key&) const = default;
};

uint8_t ModelScan(const std::vector<int>& sequence, bool tooLong) {
  if (tooLong) return 0x01;
  switch (sequence.back()) {
    case 'A': return 0x48;
    case 'B': return 0x50;
    case 'C': return 0x4D;
    case 'D': return 0x4B;
    case 'H': return 0x47;
    case 'F': return 0x4F;
    case 'P': return 0x3B;
    case 'Q': return 0x3C;
    case 'R': return 0x3D;
    case 'S': return 0x3E;
    default: break;
  }
  if (sequence.back() != '~' || sequence.size() < 2) return 0x01;
  // The number: the digits after the introducer, up to the first other byte.
  std::string digits;
  for (size_t i = 1; i + 1 < sequence.size() && sequence[i] >= '0' && sequence[i] <= '9'; ++i)
    digits += static_cast<char>(sequence[i]);
  while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
  if (digits.size() > 3) return 0x01;
  int number = digits.empty() ? 0 : std::stoi(digits);
  switch (number) {
    case 2: return 0x52;
    case 3: return 0x53;
    case 5: return 0x49;
    case 6: return 0x51;
    case 15: return 0x3F;
    default: return 0x01;
  }
}

std::vector<Key> Model(const std::vector<int>& items) {
  Stream s{items, 0};
  int pending = -1;
  auto next = [&](int timeoutMs) {
    if (pending >= 0) {
      int byte = pending;
      pending = -1;
      return byte;
    }
    return Deliver(&s, timeoutMs);
  };
  std::vector<Key> keys;
  auto extended = [&keys](uint8_t scan) {
    keys.push_back({0, scan});
    keys.push_back({scan, scan});
  };
  for (;;) {
    int byte = next(-1);
    if (byte == rt::kScriptedEnd) return keys;
    if (byte == 0) {
      extended(0x03);
      continue;
    }
    if (byte != kEscape) {
      keys.push_back({static_cast<uint8_t>(byte), 0});
      continue;
    }
    int introducer = next(50);
    if (introducer != '[' && introducer != 'O') {
      keys.push_back({kEscape, 0});
      if (introducer >= 0) pending = introducer;
      continue;
    }
    std::vector<int> sequence{introducer};
    bool tooLong = false;
    for (;;) {
      int c = next(50);
      if (c < 0) break;
      if (c < 0x20 || c > 0x7E) {
        pending = c;
        break;
      }
      if (sequence.size() < 16)
        sequence.push_back(c);
      else
        tooLong = true;
      if (c >= 0x40) break;
    }
    extended(ModelScan(sequence, tooLong));
  }
}

std::string Show(const std::vector<Key>& keys) {
  std::string out;
  for (const Key& k : keys) out += "(" + std::to_string(k.character) + "," + std::to_string(k.scan) + ")";
  return out.size() > 800 ? out.substr(0, 800) + "..." : out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<int> items;
  for (size_t i = 0; i < size && items.size() < 4000; ++i) {
    if (data[i] == 0xFE) {
      items.push_back(kPause);
    } else if (data[i] == 0xFF) {
      if (++i < size) items.push_back(data[i]);
    } else {
      items.push_back(data[i]);
    }
  }
  Stream stream{items, 0};
  rt::ScriptTerminal(Deliver, &stream);
  std::vector<Key> keys;
  for (;;) {
    rt::KeyInfo key;
    std::memset(&key, 0xAA, sizeof key);
    rt::ApiRet rc = rt::KbdCharIn(&key, rt::IO_WAIT, 0);
    if (rc != rt::NO_ERROR) break;
    if (key.status != rt::kKeyFinal) fuzz::Fail("a key with status %u", key.status);
    keys.push_back({key.character, key.scan});
    if (keys.size() > 2 * items.size()) fuzz::Fail("more than two keys a byte");
  }
  rt::ScriptTerminal(nullptr, nullptr);
  if (stream.at != items.size()) fuzz::Fail("the reader stopped at %zu of %zu", stream.at, items.size());
  std::vector<Key> expected = Model(items);
  if (keys != expected) fuzz::Fail("keys %s\n  model %s", Show(keys).c_str(), Show(expected).c_str());
  return 0;
}
