// show_arguments: prints its argument table as start-up split it: `count N`,
// then `k LEN [TEXT]` for entries 1 to N - 1.

#include "files/file_lifecycle.h"
#include "frames/frames.h"
#include "output/integer_output.h"
#include "output/write_statements.h"
#include "startup/argument_table.h"
#include "support/test_program.h"

namespace {

RT_PROCEDURE void MainBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::FileRecord* out = &rt::standardOutput;
  rt::BeginWriteText(out);
  rt::WriteString(out, 6, 6, "count ");
  rt::WriteInteger(out, 0, rt::argumentTable.argumentCount);
  rt::Writeln(out);
  // Entry 0 is skipped but still counted: with a count of 1 the loop body does not run and `count
  // 1` is the whole output.
  for (int32_t k = 1; k < rt::argumentTable.argumentCount; ++k) {
    const auto& entry = rt::argumentTable.entries[k];
    rt::BeginWriteText(out);
    rt::WriteInteger(out, 0, k);
    rt::WriteChar(out, 1, ' ');
    rt::WriteInteger(out, 0, entry.length);
    rt::WriteString(out, 2, 2, " [");
    // The text goes out by its stored length, not up to a terminator, so an empty argument shows
    // as `k 0 []`. The brackets make leading and trailing blanks visible.
    rt::WriteString(out, entry.length, entry.length, entry.start);
    rt::WriteChar(out, 1, ']');
    rt::Writeln(out);
  }
  RT_LEAVE(frame);
}

}  // namespace

KZRT_TEST_PROGRAM(MainBody)
