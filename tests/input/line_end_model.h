// What a reader of a text file is to see in a stream of bytes, worked out
// over the whole stream at once, apart from the runtime's state machine.
#pragma once

#include <string>

#include "input_support.h"

namespace input_test {

Tokens ModelElements(const std::string& bytes);

}  // namespace input_test
