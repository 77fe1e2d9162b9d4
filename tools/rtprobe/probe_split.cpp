// rtprobe split TEXT: prints `count N`, then `k LEN [TEXT]` for entries 1 to
// N - 1 of the argument splitting of TEXT.

#include "probe_commands.h"
#include "probe_output.h"
#include "startup/argument_table.h"

namespace probe {

void RunSplit(int argc, char** argv) {
  if (argc != 2) return Usage("rtprobe split TEXT");
  rt::ArgumentTable table{nullptr, 1, {}};
  rt::SplitArguments(&table, argv[1], Length(argv[1]));
  PutText("count ");
  PutNumber(table.argumentCount);
  EndLine();
  for (int32_t k = 1; k < table.argumentCount; ++k) {
    PutNumber(k);
    PutText(" ");
    PutNumber(table.entries[k].length);
    PutText(" [");
    PutBytes(table.entries[k].start, table.entries[k].length);
    PutText("]");
    EndLine();
  }
}

}  // namespace probe
