// Keys from the terminal's bytes: a character, or an extended key (the byte
// 0, or the escape sequence of a function or cursor key) with its scan code.
#pragma once

#include "platform/keyboard_services.h"

namespace rt {

// Reads one key from the raw terminal, waiting for it or not; false when
// none came (no wait, rc NO_ERROR) or none can come (rc the error).
bool ReadKey(KeyInfo* key, bool wait, ApiRet* rc);

}  // namespace rt
