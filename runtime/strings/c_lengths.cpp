/*
 * Raises the error for a refused length, reported as the signed number: 4294967295 becomes -1.
 */
#include "strings/c_lengths.h"

#include "exceptions/exception_codes.h"
#include "exceptions/raise.h"

namespace rt {

void RaiseNegativeLength(uint32_t value, void* entryFrame) {
  RaiseAtCaller(ExcepActualDiscriminant, QualifierWord(ExcepStringSizeError, 0), static_cast<int32_t>(value),
                entryFrame);
}

}  // namespace rt
