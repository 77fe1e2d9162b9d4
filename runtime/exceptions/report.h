// The report of an exception that no handler took.
#pragma once

#include "exceptions/thread_block.h"

namespace rt {

// Writes the report on standard error and decides whether the program goes
// on; returns only when it does.
void ReportException(ExceptionRecord* record);

}  // namespace rt
