// Emits one checked module as C against <kzrt/kzrt.h>: a frame with its
// marker and position record in every procedure, the module's check entry,
// init flag and hook, its finalisation as an exit procedure, write
// statements as the runtime's calls, string expressions on the temporary
// stack, and for a program the init table of all its modules and the image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "checker/checker.h"

namespace kzc {

struct EmitOptions {
  bool stringOverflowCheck = false;  // marker bit 5
  bool substringCheck = false;       // marker bit 6
  bool rangeCheck = true;            // stores into subranges
  bool indexCheck = true;            // array indices
  bool selectorCheck = true;         // a case selector that no label takes
  bool integerCheck = true;          // integer overflow
  bool debugLines = false;           // #line directives naming the kz source
  std::string sourcePath;            // for #line
  Diagnostics* diagnostics = nullptr;  // what the C cannot express (a line table too long)
};

// `program` lists every module of the program (the main module's imports,
// transitively) when `module` is a program; it is ignored for a module.
std::string EmitC(const Module& module, const std::vector<const Module*>& programModules, const EmitOptions& options);

}  // namespace kzc
