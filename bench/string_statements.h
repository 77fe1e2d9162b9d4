// The statements that B3 and B5 time, as compiled code runs them: shared by
// the in-process benchmarks and the whole programs (string_programs_rt).
// Each runs inside a compiled procedure (RT_ENTER) of its caller.
#pragma once

#include <cstdint>

#include "files/file_record.h"
#include "output/integer_output.h"
#include "output/string_target.h"
#include "strings/compiled_temps.h"
#include "strings/string_layouts.h"
#include "strings/string_store.h"
#include "strings/string_temps.h"
#include "strings/temp_results.h"

namespace bench {

inline constexpr char kQuickFox[] = "The quick brown fox";
inline constexpr char kLazyDog[] = "the lazy dog.";

// WriteStr(s, x): `x` into the `capacity` characters at `area`; the length
// that EndWriteStr returns, which the caller stores as the string's.
[[gnu::always_inline]] inline int16_t WriteIntegerToString(rt::FileRecord* target, uint8_t* area, uint32_t capacity,
                                                           int32_t x) {
  rt::BeginWriteStr(target, capacity, area);
  rt::WriteInteger(target, 0, x);
  return rt::EndWriteStr(false, target);
}

// r := s1 + ' jumps over ' + s2, the literal built word by word, the right
// operand pushed first.
template <uint32_t K1, uint32_t K2, uint32_t K>
[[gnu::always_inline]] inline void JumpsOver(const rt::BoundedString<K1>& s1, const rt::BoundedString<K2>& s2,
                                             rt::BoundedString<K>& r) {
  rt::PushChars(s2.places, s2.Length());
  rt::PushTempWord(0);
  rt::PushTempWord(rt::TempGroup("ver "));
  rt::PushTempWord(rt::TempGroup("ps o"));
  rt::PushTempWord(rt::TempGroup(" jum"));
  rt::PushTempWord(rt::MakeStringDescriptor(12));
  rt::PushChars(s1.places, s1.Length());
  rt::ConcatTemps();
  rt::ConcatTemps();
  rt::EndBoundedStore(r.places, K, rt::PopToString(r.places, K));
}

}  // namespace bench
