// rtprobe heap: reads a script from standard input, one command a line, and
// prints one line for each:
//
//   alloc SIZE | allocz SIZE | allocx SIZE   A:OFFSET or nil
//   free A:OFFSET SIZE | freex A:OFFSET SIZE ok
//   check A:OFFSET | live A:OFFSET           ok
//   freebytes                                the free bytes, in decimal
//
// allocz sets the clear flag, allocx and freex use the direct forms.  A is
// the arena's creation number from 0, OFFSET hexadecimal from the arena's
// start.  An operation that raises prints `exception CODE QUALIFIER
// SEVERITY`; a line that is not understood prints `error: ` and the reason.
// Blank lines are passed over.

#include "exceptions/handlers.h"
#include "memory/heap.h"
#include "memory/heap_arena.h"
#include "platform/os_services.h"
#include "probe_commands.h"
#include "probe_output.h"

namespace probe {

namespace {

constexpr int32_t kMaxLine = 200;
constexpr int kMaxWords = 4;

// ---- Reading lines

struct Input {
  char buffer[4096];
  uint32_t used = 0;
  uint32_t at = 0;
  bool ended = false;
};
Input input;

// Reads the next byte of standard input; false at its end.  A failed read
// ends the program.
bool NextByte(char* c) {
  if (input.at == input.used) {
    if (input.ended) return false;
    uint32_t read = 0;
    if (rt::ApiRet rc = rt::DosRead(0, input.buffer, sizeof input.buffer, &read); rc != rt::NO_ERROR)
      EndOnFailedTransfer("reading standard input", rc);
    if (read == 0) {
      input.ended = true;
      return false;
    }
    input.used = read;
    input.at = 0;
  }
  *c = input.buffer[input.at++];
  return true;
}

// The next line without its line end; false when the input has ended.
// Characters beyond kMaxLine are dropped and reported through `tooLong`.
bool ReadLine(char* line, int32_t* length, bool* tooLong) {
  *length = 0;
  *tooLong = false;
  char c;
  bool any = false;
  while (NextByte(&c)) {
    any = true;
    if (c == '\n') break;
    if (*length < kMaxLine)
      line[(*length)++] = c;
    else
      *tooLong = true;
  }
  if (*length > 0 && line[*length - 1] == '\r') --*length;
  line[*length] = '\0';
  return any;
}

// Splits the line at blanks and tabs; the count may exceed kMaxWords.
int SplitWords(char* line, char* words[kMaxWords]) {
  int count = 0;
  char* at = line;
  for (;;) {
    while (*at == ' ' || *at == '\t') *at++ = '\0';
    if (*at == '\0') return count;
    if (count < kMaxWords) words[count] = at;
    ++count;
    while (*at != '\0' && *at != ' ' && *at != '\t') ++at;
  }
}

// ---- Numbers and places

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hexadecimal digits (an optional 0x first), at most 16 of them.
bool ParseHex(const char* text, uint64_t* value) {
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  if (*text == '\0') return false;
  *value = 0;
  for (int n = 0; *text != '\0'; ++text, ++n) {
    int digit = HexDigit(*text);
    if (digit < 0 || n == 16) return false;
    *value = *value * 16 + static_cast<uint64_t>(digit);
  }
  return true;
}

// A decimal number with an optional sign, or 0x and hexadecimal digits.
bool ParseSize(const char* text, int64_t* value) {
  bool negative = *text == '-';
  if (negative) ++text;
  uint64_t magnitude = 0;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    if (!ParseHex(text, &magnitude)) return false;
  } else {
    if (*text == '\0') return false;
    for (int n = 0; *text != '\0'; ++text, ++n) {
      if (*text < '0' || *text > '9' || n == 18) return false;
      magnitude = magnitude * 10 + static_cast<uint64_t>(*text - '0');
    }
  }
  *value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

rt::HeapArena* ArenaNumbered(uint64_t number) {
  rt::HeapArena* arena = rt::heapFirstArena;
  for (uint64_t i = 0; arena != nullptr && i < number; ++i) arena = rt::NextArena(arena);
  return arena;
}

void PutHex(uint64_t value) {
  char digits[16];
  int n = 0;
  do {
    digits[n++] = "0123456789abcdef"[value % 16];
    value /= 16;
  } while (value != 0);
  while (n > 0) PutBytes(&digits[--n], 1);
}

void PutPlace(const void* block) {
  auto at = reinterpret_cast<uintptr_t>(block);
  int64_t number = 0;
  for (rt::HeapArena* arena = rt::heapFirstArena; arena != nullptr; arena = rt::NextArena(arena), ++number) {
    auto start = reinterpret_cast<uintptr_t>(arena);
    if (at >= start && at < start + rt::kArenaSize) {
      PutNumber(number);
      PutText(":");
      PutHex(at - start);
      return;
    }
  }
  PutText("?");
}

void PutError(const char* reason, const char* detail = nullptr) {
  PutText("error: ");
  PutText(reason);
  if (detail != nullptr) {
    PutText(" ");
    PutText(detail);
  }
  EndLine();
}

// ---- Running one operation under a handler

enum class Operation {
  Allocate,
  AllocateCleared,
  AllocateExact,
  Free,
  FreeExact,
  Check,
  CheckLive,
  FreeBytes
};

struct Command {
  Operation operation;
  void* address;
  int64_t size;
};

struct Result {
  bool raised;
  uint8_t code, qualifier, severity;
  void* block;
  uint32_t freeBytes;
};

// Globals: they keep their values across the transfer into the handler.
Command command;
Result result;

void TakeEverything(rt::DispatchContext* context) {
  static const uint8_t everything[] = {rt::ExcepPredefined, rt::kExceptionListEnd};
  rt::MatchExceptionList(context, everything);
}

void Execute() {
  switch (command.operation) {
    case Operation::Allocate: rt::HeapAllocate(static_cast<int32_t>(command.size), 0, &result.block); break;
    case Operation::AllocateCleared:
      rt::HeapAllocate(static_cast<int32_t>(command.size), 1, &result.block);
      break;
    case Operation::AllocateExact:
      rt::HeapAllocateExact(static_cast<uint32_t>(command.size), 0, &result.block);
      break;
    case Operation::Free: rt::HeapFree(command.address, static_cast<int32_t>(command.size)); break;
    case Operation::FreeExact: rt::HeapFreeExact(command.address, static_cast<uint32_t>(command.size)); break;
    case Operation::Check: rt::CheckHeapPointer(command.address); break;
    case Operation::CheckLive: rt::CheckLiveHeapPointer(command.address); break;
    case Operation::FreeBytes: result.freeBytes = rt::HeapFreeBytes(); break;
  }
}

RT_PROCEDURE void Perform() {
  RT_ENTER(frame, rt::kStandardMarker);
  result = Result{};
  rt::HandlerRecord handler;
  if (RT_PUSH_HANDLER(frame, handler, TakeEverything)) {
    const rt::ExceptionRecord* record = handler.taken;
    result.raised = true;
    result.code = record->code;
    result.qualifier = record->qualifier;
    result.severity = record->severity;
    rt::EndHandler();
  } else {
    Execute();
    rt::PopHandler(&frame, &handler);
  }
  RT_LEAVE(frame);
}

void PrintResult() {
  if (result.raised) {
    PutText("exception ");
    PutNumber(result.code);
    PutText(" ");
    PutNumber(result.qualifier);
    PutText(" ");
    PutNumber(result.severity);
  } else {
    switch (command.operation) {
      case Operation::Allocate:
      case Operation::AllocateCleared:
      case Operation::AllocateExact:
        if (result.block == nullptr)
          PutText("nil");
        else
          PutPlace(result.block);
        break;
      case Operation::FreeBytes: PutNumber(result.freeBytes); break;
      default: PutText("ok"); break;
    }
  }
  EndLine();
}

// ---- Understanding a line

struct Syntax {
  const char* name;
  Operation operation;
  bool place;   // takes A:OFFSET
  bool size;    // takes SIZE
  bool direct;  // SIZE is unsigned 32-bit, else signed
  const char* usage;
};

const Syntax kSyntax[] = {
    {"alloc", Operation::Allocate, false, true, false, "alloc SIZE"},
    {"allocz", Operation::AllocateCleared, false, true, false, "allocz SIZE"},
    {"allocx", Operation::AllocateExact, false, true, true, "allocx SIZE"},
    {"free", Operation::Free, true, true, false, "free A:OFFSET SIZE"},
    {"freex", Operation::FreeExact, true, true, true, "freex A:OFFSET SIZE"},
    {"check", Operation::Check, true, false, false, "check A:OFFSET"},
    {"live", Operation::CheckLive, true, false, false, "live A:OFFSET"},
    {"freebytes", Operation::FreeBytes, false, false, false, "freebytes"},
};

// Reads A:OFFSET into an address; prints the error and returns false when
// it is not one.
bool ParsePlace(char* text, void** address) {
  char* colon = text;
  while (*colon != '\0' && *colon != ':') ++colon;
  if (*colon != ':' || colon == text) {
    PutError("bad block", text);
    return false;
  }
  *colon = '\0';
  int64_t number = 0;
  uint64_t offset = 0;
  bool good = ParseSize(text, &number) && number >= 0 && ParseHex(colon + 1, &offset);
  *colon = ':';
  if (!good) {
    PutError("bad block", text);
    return false;
  }
  rt::HeapArena* arena = ArenaNumbered(static_cast<uint64_t>(number));
  if (arena == nullptr) {
    *colon = '\0';
    PutError("no arena", text);
    return false;
  }
  *address = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(arena) + offset);
  return true;
}

bool ParseCommand(const Syntax& syntax, char* words[], int count) {
  int wanted = 1 + (syntax.place ? 1 : 0) + (syntax.size ? 1 : 0);
  if (count != wanted) {
    PutError("usage:", syntax.usage);
    return false;
  }
  command = Command{syntax.operation, nullptr, 0};
  int next = 1;
  if (syntax.place && !ParsePlace(words[next++], &command.address)) return false;
  if (syntax.size) {
    int64_t low = syntax.direct ? 0 : INT32_MIN;
    int64_t high = syntax.direct ? int64_t{UINT32_MAX} : INT32_MAX;
    if (!ParseSize(words[next], &command.size) || command.size < low || command.size > high) {
      PutError("bad size", words[next]);
      return false;
    }
  }
  return true;
}

void RunLine(char* line) {
  char* words[kMaxWords];
  int count = SplitWords(line, words);
  if (count == 0) return;
  for (const Syntax& syntax : kSyntax) {
    if (!Equal(words[0], syntax.name)) continue;
    if (count > kMaxWords) {
      PutError("usage:", syntax.usage);
      return;
    }
    if (!ParseCommand(syntax, words, count)) return;
    Perform();
    PrintResult();
    return;
  }
  PutError("unknown command", words[0]);
}

}  // namespace

void RunHeap(int argc, char**) {
  if (argc != 1) return Usage("rtprobe heap < SCRIPT");
  char line[kMaxLine + 1];
  int32_t length;
  bool tooLong;
  while (ReadLine(line, &length, &tooLong)) {
    if (tooLong)
      PutError("line too long");
    else
      RunLine(line);
  }
}

}  // namespace probe
