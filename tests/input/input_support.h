// Reading test input through the runtime's input operations, and giving the
// test process a standard input to read.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "input/buffer_variable.h"
#include "input/eof_eoln.h"
#include "input/get_put.h"
#include "input/read_chars.h"
#include "files/file_record.h"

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

// Reads to the end, letting `choices` (anything with Below(n)) choose for
// every element how: the checked operations (now and then asking twice), the
// unchecked ones, or ReadChars with a chosen count; "refused" ends the
// tokens when an error was recorded on the file.
template <class Choices>
Tokens ReadMixed(rt::FileRecord* file, Choices& choices) {
  Tokens tokens;
  uint8_t piece[8];
  while (tokens.size() < 10000) {
    switch (choices.Below(3)) {
      case 0: {
        if (choices.Below(4) == 0) rt::BufferVariable(file);
        if (rt::Eof(file)) {
          tokens.push_back("eof");
          return tokens;
        }
        if (choices.Below(4) == 0) rt::Eoln(file), rt::Eof(file);
        tokens.push_back(rt::Eoln(file) ? "eol" : input_test::CharToken(*rt::BufferVariable(file)));
        rt::Get(file);
        if (file->lastError != 0) {
          tokens.push_back("refused");
          return tokens;
        }
        break;
      }
      case 1: {
        if (rt::EofUnchecked(file)) {
          tokens.push_back("eof");
          return tokens;
        }
        tokens.push_back(rt::EolnUnchecked(file) ? "eol" : input_test::CharToken(*rt::BufferVariableUnchecked(file)));
        rt::GetCore(file);
        break;
      }
      default: {
        if (rt::Eof(file)) {
          tokens.push_back("eof");
          return tokens;
        }
        if (rt::Eoln(file)) {
          tokens.push_back("eol");
          rt::Get(file);
          break;
        }
        rt::CharDestination destination{piece, static_cast<int32_t>(1 + choices.Below(sizeof piece))};
        rt::ReadChars(file, &destination);
        for (uint8_t* at = piece; at < destination.address; ++at) tokens.push_back(input_test::CharToken(*at));
      }
    }
  }
  return tokens;
}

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
