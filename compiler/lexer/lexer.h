// Splits a source file into tokens.  Never fails: bad bytes become an error
// token with a diagnostic, and the end of the text is a token of its own.
#pragma once

#include <vector>

#include "lexer/token.h"
#include "source/diagnostics.h"

namespace kzc {

std::vector<Token> Tokenize(const SourceSet& sources, int file, Diagnostics& diagnostics);

}  // namespace kzc
