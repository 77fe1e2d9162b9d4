#include "exceptions/runtime_flags.h"

namespace rt {

uint32_t RuntimeFlags;

}  // namespace rt
