// Reading test input through the runtime's input operations, and giving the
// test process a standard input to read.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "output/file_record.h"

namespace input_test {

// The elements of a text file as the probe prints them: a character's code
// in decimal, "eol" and "eof".
using Tokens = std::vector<std::string>;

std::string CharToken(uint8_t character);

// Tokens written compactly: every byte is a character except '/', a line
// end; the end of file is added.
Tokens Expected(const std::string& notation);

// Every element through Eof, Eoln, the buffer variable and Get; "refused"
// ends the tokens when an error was recorded on the file.
Tokens ReadByGet(rt::FileRecord* file);

// Every element, the characters of each line copied by ReadChars at most
// `count` at a time (and flattened into character tokens).
Tokens ReadByPieces(rt::FileRecord* file, int32_t count);

// The test process's standard input on a regular file holding `bytes`.
void StandardInputFromFile(const std::string& bytes);

// The test process's standard input on the read end of a pipe.  A writer
// thread puts the chunks in one after the other, each only once the reader
// has taken everything before it, so that a read of up to 128 bytes returns
// exactly one chunk.  The writer closes the pipe after the last chunk.
class ChunkedPipe {
 public:
  explicit ChunkedPipe(std::vector<std::string> chunks);
  ~ChunkedPipe();
  ChunkedPipe(const ChunkedPipe&) = delete;
  ChunkedPipe& operator=(const ChunkedPipe&) = delete;

 private:
  void Deliver();

  std::vector<std::string> chunks_;
  int writeEnd_ = -1;
  std::atomic<bool> done_{false};
  std::thread writer_;
};

// Opens `file` as the standard input (handle 0).
void OpenStandardInput(rt::FileRecord* file);

// Releases, frees and unlists the record.
void DiscardRecord(rt::FileRecord* file);

}  // namespace input_test
