// The C entry points of the argument table (kzrt/kzrt.h).
#include "exceptions/raise.h"
#include "kzrt/kzrt.h"
#include "startup/argument_table.h"

extern "C" {

int32_t kz_argument_count() { return rt::argumentTable.argumentCount - 1; }

// Not inlined into a caller of its own, so that its frame is the entry's.
[[gnu::noinline]] kz_substring kz_argument(int32_t index) {
  const rt::ArgumentTable& table = rt::argumentTable;
  if (index < 0 || index >= table.argumentCount) {
    rt::RaiseAtCaller(rt::ExcepArrayIndex, rt::QualifierWord(rt::ExcepNoQualifier, 0), index,
                      __builtin_frame_address(0));
    return {reinterpret_cast<const uint8_t*>(""), 0};
  }
  const rt::ArgumentEntry& entry = table.entries[index];
  return {reinterpret_cast<const uint8_t*>(entry.start), static_cast<uint32_t>(entry.length)};
}

}  // extern "C"
