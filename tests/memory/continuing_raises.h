// Moved to support/continuing_raises.h; kept while other tests still include it from here.
#pragma once

#include "support/continuing_raises.h"

namespace heaptest {
using test::ContinuingRaises;
using test::LastTrapped;
using test::Trapped;
}  // namespace heaptest
