/*
 * Puts chosen bytes on descriptor 0 and turns what the runtime reads into token lists that tests
 * can compare. A test installs a file or a ChunkedPipe, opens the record, reads it by one of the
 * two loops and compares with Expected. Descriptor 0 belongs to the whole process and the pipe's
 * writer polls it, so a source must stay in place until its reading ends.
 */
#include "input_support.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "input/buffer_variable.h"
#include "input/eof_eoln.h"
#include "files/file_lifecycle.h"
#include "input/get_put.h"
#include "input/read_chars.h"

namespace input_test {

namespace {

// Enough for any test input: stops a reader that fails to reach the end.
constexpr size_t kTokenLimit = 100000;

void Fail(const char* what) {
  perror(what);
  std::abort();
}

}  // namespace

std::string CharToken(uint8_t character) { return std::to_string(character); }

Tokens Expected(const std::string& notation) {
  Tokens tokens;
  for (char c : notation) tokens.push_back(c == '/' ? "eol" : CharToken(static_cast<uint8_t>(c)));
  tokens.push_back("eof");
  return tokens;
}

Tokens ReadByGet(rt::FileRecord* file) {
  Tokens tokens;
  while (!rt::Eof(file) && tokens.size() < kTokenLimit) {
    // Eoln is asked first because the buffer variable shows a blank at a line end, which would
    // pass for character 32.
    tokens.push_back(rt::Eoln(file) ? "eol" : CharToken(*rt::BufferVariable(file)));
    rt::Get(file);
    if (file->lastError != 0) {
      tokens.push_back("refused");  // every later operation would be refused
      return tokens;
    }
  }
  tokens.push_back("eof");
  return tokens;
}

Tokens ReadByPieces(rt::FileRecord* file, int32_t count) {
  Tokens tokens;
  std::vector<uint8_t> piece(static_cast<size_t>(count));
  while (!rt::Eof(file) && tokens.size() < kTokenLimit) {
    if (rt::Eoln(file)) {
      tokens.push_back("eol");
      rt::Get(file);
      if (file->lastError != 0) {
        tokens.push_back("refused");
        return tokens;
      }
      continue;
    }
    rt::CharDestination destination{piece.data(), count};
    rt::ReadChars(file, &destination);
    // ReadChars leaves address just past the last byte it copied, which may be fewer than count.
    for (uint8_t* at = piece.data(); at < destination.address; ++at) tokens.push_back(CharToken(*at));
  }
  tokens.push_back("eof");
  return tokens;
}

void StandardInputFromFile(const std::string& bytes) {
  char name[] = "/tmp/kzrt-input-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) Fail("mkstemp");
  unlink(name);
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) Fail("write");
  // The duplicate shares this offset; without the rewind, reading would start at the end.
  lseek(fd, 0, SEEK_SET);
  dup2(fd, 0);
  close(fd);
}

ChunkedPipe::ChunkedPipe(std::vector<std::string> chunks) : chunks_(std::move(chunks)) {
  int fds[2];
  if (pipe(fds) != 0) Fail("pipe");
  dup2(fds[0], 0);
  close(fds[0]);
  writeEnd_ = fds[1];
  writer_ = std::thread([this] { Deliver(); });
}

// Setting done_ first releases a writer still waiting for bytes that nobody will read; otherwise
// join could hang.
ChunkedPipe::~ChunkedPipe() {
  done_ = true;
  writer_.join();
}

void ChunkedPipe::Deliver() {
  for (const std::string& chunk : chunks_) {
    // A chunk of at most PIPE_BUF bytes enters the pipe whole.
    if (write(writeEnd_, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) break;
    // Starting at 1 forces a first query. The next chunk waits until the pipe is empty, so a CR
    // and an LF sent apart are read apart.
    int waiting = 1;
    while (!done_ && ioctl(0, FIONREAD, &waiting) == 0 && waiting > 0) usleep(20);
    if (done_) break;
  }
  close(writeEnd_);
}

void OpenStandardInput(rt::FileRecord* file) { rt::OpenStandardFile(false, file); }

void DiscardRecord(rt::FileRecord* file) { rt::ReleaseFilesInRange(file, file + 1); }

}  // namespace input_test
