// The kz front end on arbitrary bytes: lexing, parsing and checking must
// neither crash nor hang whatever the input, and a program it accepts goes
// through the C emitter.  No file is read: imports are unknown modules.
#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/compilation.h"
#include "emit_c/emitter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kzc::Compilation c;
  c.AddSource("fuzz.kz", std::string(reinterpret_cast<const char*>(data), size));
  c.CheckAll();
  if (c.diagnostics.ErrorCount() > 0) return 0;
  std::vector<const kzc::Module*> program = c.ProgramModules();
  kzc::EmitOptions options;
  options.sourcePath = "fuzz.kz";
  options.diagnostics = &c.diagnostics;
  for (kzc::Module* m : c.SourceModules()) {
    std::string text = kzc::EmitC(*m, program, options);
    if (text.find("kz_") == std::string::npos) __builtin_trap();
  }
  return 0;
}
