// rtprobe read, rtprobe read N: reads the standard input as a compiled
// program reads a text file and prints one token a line: the code of an
// ordinary character in decimal, `eol` for a line end and `eof` at the end.
// Without N it goes through Eof, Eoln, the buffer variable and Get; with N
// it copies the characters of each line with ReadChars, at most N at a
// time, and prints each piece in brackets.  It stops early, without `eof`,
// when an error on the file was continued.

#include "input/buffer_variable.h"
#include "input/eof_eoln.h"
#include "files/file_lifecycle.h"
#include "input/get_put.h"
#include "input/read_chars.h"
#include "output/write_statements.h"
#include "probe_commands.h"
#include "probe_output.h"

namespace probe {

namespace {

constexpr int32_t kLongestPiece = 4096;

rt::FileRecord input;
uint8_t piece[kLongestPiece];

// A count of 1 to kLongestPiece in decimal digits, or 0.
int32_t PieceCount(const char* text) {
  int32_t count = 0;
  for (; *text; ++text) {
    if (*text < '0' || *text > '9') return 0;
    count = count * 10 + (*text - '0');
    if (count > kLongestPiece) return 0;
  }
  return count;
}

void PutToken(const char* token) {
  PutText(token);
  EndLine();
}

void PutPiece(int32_t length) {
  rt::FileRecord* out = &rt::standardOutput;
  rt::BeginWriteText(out);
  rt::WriteChar(out, 1, '[');
  rt::WriteString(out, length, length, piece);
  rt::WriteChar(out, 1, ']');
  rt::Writeln(out);
}

}  // namespace

void RunRead(int argc, char** argv) {
  int32_t count = 0;
  if (argc == 2) count = PieceCount(argv[1]);
  if (argc > 2 || (argc == 2 && count == 0)) return Usage("rtprobe read [N], 1 <= N <= 4096");
  rt::OpenStandardFile(false, &input);
  while (input.lastError == 0 && !rt::Eof(&input)) {
    if (rt::Eoln(&input)) {
      PutToken("eol");
      rt::Get(&input);
    } else if (count == 0) {
      const uint8_t* current = rt::BufferVariable(&input);
      if (current == nullptr) break;
      PutNumber(*current);
      EndLine();
      rt::Get(&input);
    } else {
      rt::CharDestination destination{piece, count};
      rt::ReadChars(&input, &destination);
      PutPiece(count - destination.count);
    }
  }
  if (input.lastError == 0) PutToken("eof");
}

}  // namespace probe
