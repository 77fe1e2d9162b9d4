// The heap's exceptions: qualifier 0, information 0, raised at the place in
// compiled code that called the heap entry whose machine frame is
// `entryFrame`.
#pragma once

#include <cstdint>

#include "exceptions/raise.h"

namespace rt {

inline void RaiseHeapError(uint32_t code, uint8_t severity, void* entryFrame) {
  RaiseAt(code, QualifierWord(ExcepNoQualifier, severity), 0, CompiledCallSite(entryFrame));
}

}  // namespace rt
