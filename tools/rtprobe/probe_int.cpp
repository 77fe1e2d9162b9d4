// rtprobe int WIDTH VALUE...: one line per value, the WriteInteger result in
// brackets; a value that is not a 32-bit number gets an `error:` line and
// the exit code 2.

#include "files/file_lifecycle.h"
#include "output/integer_output.h"
#include "output/write_statements.h"
#include "probe_commands.h"

namespace probe {

void RunInt(int argc, char** argv) {
  if (argc < 3) return Usage("rtprobe int WIDTH VALUE...");
  int32_t width;
  if (!NumberArgument(argv[1], &width)) return;
  rt::FileRecord* out = &rt::standardOutput;
  for (int i = 2; i < argc; ++i) {
    int32_t value;
    if (!NumberArgument(argv[i], &value)) continue;
    rt::BeginWriteText(out);
    rt::WriteChar(out, 1, '[');
    rt::WriteInteger(out, width, value);
    rt::WriteChar(out, 1, ']');
    rt::Writeln(out);
  }
}

}  // namespace probe
