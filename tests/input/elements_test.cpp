// The elements a text file yields for the byte strings that matter: from a
// regular file, from a pipe that delivers everything at once or one byte per
// read (every line end split across two reads), and from a string; read
// through Get and through ReadChars.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

#include "input/string_source.h"
#include "input_support.h"
#include "memory/heap.h"
#include "support/continuing_raises.h"
#include "support/program_stack.h"

namespace {

using input_test::Tokens;

// The slash marks a line end in expected, so no case can have a slash as a data character. The
// name becomes part of a test name, where gtest accepts only letters, digits and underscores.
struct ElementCase {
  const char* name;
  std::string bytes;
  std::string expected;  // every byte a character, '/' a line end; the end of file follows
};

// A literal holding a zero byte needs its explicit length, or the string would stop in front of
// that byte. Literals are split after \x1a because a following a or b would be taken as another
// hex digit. In CrLfAcrossTheBufferEnd, 127 characters and the CR fill a 128-byte read of the
// file, so the LF arrives only with the next one.
const ElementCase kCases[] = {
    {"NoLineEnd", "ab", "ab/"},
    {"CrLfLines", "a\r\nb\r\n", "a/b/"},
    {"EmptyLineBetweenLfs", "a\n\nb", "a//b/"},
    {"CrThenCrLf", "a\r\r\nb", "a//b/"},
    {"CtrlZEndsTheData", "a\x1a" "b", "a/"},
    {"CtrlZAfterLineEnd", "a\r\x1a" "b\r\n", "a/"},
    {"CtrlZFirst", "\x1a" "abc", ""},
    {"Empty", "", ""},
    {"OnlyCrLf", "\r\n", "/"},
    {"OnlyLf", "\n", "/"},
    {"OnlyCr", "\r", "/"},
    {"FormFeedIsLf", "a\fb", "a/b/"},
    {"FormFeedAfterCr", "a\r\fb", "a/b/"},
    {"LfCrIsTwoLineEnds", "a\n\rb", "a//b/"},
    // An LF belongs to the CR line end it follows, and to no other.
    {"CrLfThenLf", "a\r\n\nb", "a//b/"},
    {"CrLfThenFormFeed", "a\r\n\fc", "a//c/"},
    {"LfAfterCharactersOnceACrWasSeen", "x\ry\n\nz", "x/y//z/"},
    {"CrLfCrLf", "\r\n\r\n", "//"},
    {"BlanksAndControlBytes", std::string("\0 \t\xff\x7f", 5) + "\n", std::string("\0 \t\xff\x7f/", 6)},
    {"CrLfAcrossTheBufferEnd", std::string(127, 'a') + "\r\nb", std::string(127, 'a') + "/b/"},
    {"LongLine", std::string(300, 'q'), std::string(300, 'q') + "/"},
};

enum class Source { File, PipeAtOnce, PipeByteByByte, String };
// The pieces limit what one ReadChars call may copy: with 3, a line of abcd arrives as abc and
// then d.
enum class Reader { Get, PiecesOf1, PiecesOf3 };

const char* SourceName(Source s) {
  switch (s) {
    case Source::File: return "File";
    case Source::PipeAtOnce: return "PipeAtOnce";
    case Source::PipeByteByByte: return "PipeByteByByte";
    case Source::String: return "String";
  }
  return "";
}

const char* ReaderName(Reader r) {
  switch (r) {
    case Reader::Get: return "Get";
    case Reader::PiecesOf1: return "PiecesOf1";
    case Reader::PiecesOf3: return "PiecesOf3";
  }
  return "";
}

class Elements : public testing::TestWithParam<std::tuple<ElementCase, Source, Reader>> {};

TEST_P(Elements, FollowTheLineEndRules) {
  const ElementCase& c = std::get<0>(GetParam());
  const Source source = std::get<1>(GetParam());
  const Reader reader = std::get<2>(GetParam());
  // Declared outside the branches so that the writer thread and its chunks last until the reading
  // below is over.
  std::unique_ptr<input_test::ChunkedPipe> pipe;
  if (source == Source::File) input_test::StandardInputFromFile(c.bytes);
  if (source == Source::PipeAtOnce) pipe = std::make_unique<input_test::ChunkedPipe>(std::vector{c.bytes});
  if (source == Source::PipeByteByByte) {
    // Empty data gives no chunks at all, so the writer closes the pipe at once and the first read
    // finds the end.
    std::vector<std::string> bytes;
    for (char b : c.bytes) bytes.emplace_back(1, b);
    pipe = std::make_unique<input_test::ChunkedPipe>(bytes);
  }
  Tokens read;
  test::OnProgramStack([&] {
    rt::HeapInit();
    test::ContinuingRaises continuing;
    rt::FileRecord file{};
    // A string source leaves descriptor 0 alone; its bytes belong to the test parameter, which
    // outlives the reads.
    if (source == Source::String)
      rt::BeginReadStr(&file, static_cast<uint32_t>(c.bytes.size()), reinterpret_cast<const uint8_t*>(c.bytes.data()));
    else
      input_test::OpenStandardInput(&file);
    if (reader == Reader::Get) read = input_test::ReadByGet(&file);
    if (reader == Reader::PiecesOf1) read = input_test::ReadByPieces(&file, 1);
    if (reader == Reader::PiecesOf3) read = input_test::ReadByPieces(&file, 3);
    // Errors are continued here, so they have to be counted: the tokens alone might still match.
    EXPECT_EQ(test::LastTrapped().count, 0);
  });
  EXPECT_EQ(read, input_test::Expected(c.expected));
}

// Each case runs 4 * 3 = 12 times, against the same expected tokens whatever the source and
// reader.
INSTANTIATE_TEST_SUITE_P(Cases, Elements,
                         testing::Combine(testing::ValuesIn(kCases),
                                          testing::Values(Source::File, Source::PipeAtOnce, Source::PipeByteByByte,
                                                          Source::String),
                                          testing::Values(Reader::Get, Reader::PiecesOf1, Reader::PiecesOf3)),
                         [](const auto& info) {
                           // Gives names such as CrLfLines_PipeByteByByte_PiecesOf3, which must be
                           // unique within the suite.
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  SourceName(std::get<1>(info.param)) + "_" + ReaderName(std::get<2>(info.param));
                         });

}  // namespace
