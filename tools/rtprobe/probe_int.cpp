// rtprobe int WIDTH VALUE...: one line per value, the WriteInteger result in
// brackets.

#include "files/file_lifecycle.h"
#include "output/integer_output.h"
#include "output/write_statements.h"
#include "probe_commands.h"

namespace probe {

void RunInt(int argc, char** argv) {
  if (argc < 3) return Usage("rtprobe int WIDTH VALUE...");
  int32_t width = ParseNumber(argv[1]);
  rt::FileRecord* out = &rt::standardOutput;
  for (int i = 2; i < argc; ++i) {
    rt::BeginWriteText(out);
    rt::WriteChar(out, 1, '[');
    rt::WriteInteger(out, width, ParseNumber(argv[i]));
    rt::WriteChar(out, 1, ']');
    rt::Writeln(out);
  }
}

}  // namespace probe
