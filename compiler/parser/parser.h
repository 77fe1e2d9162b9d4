// Hand-written recursive descent from tokens to a Unit.  Reports syntax
// errors and recovers at the next ';' or statement keyword; never fails.
#pragma once

#include <vector>

#include "lexer/token.h"
#include "parser/ast.h"
#include "source/diagnostics.h"

namespace kzc {

// A program or module source; `interfaceText` parses an interface file.
Unit Parse(const std::vector<Token>& tokens, int file, Diagnostics& diagnostics, bool interfaceText = false);

}  // namespace kzc
