/*
 * Builds lines with rt::StandardErrorLine and compares the exact bytes that reach handle 2. A
 * capture object routes writes on that handle to a static recorder through rt::ScriptWrites and
 * withdraws it when destroyed, so it has to be alive when Write is called. The first test runs a
 * table of build steps with their expected strings, using a fresh capture and line for each row.
 * The second keeps one line object across three writes to check what a write leaves behind.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "platform/failure_seam.h"
#include "platform/standard_error_line.h"

namespace {

// Every write to handle 2 while it lives, one string a write.
class CapturedStandardError {
 public:
  // The object's own address is the context that Record casts back, so the object must not move
  // while it is registered.
  CapturedStandardError() { rt::ScriptWrites(2, Record, this); }
  ~CapturedStandardError() { rt::ScriptWrites(2, nullptr, nullptr); }
  std::vector<std::string> writes;

 private:
  static rt::ApiRet Record(void* context, const void* buffer, uint32_t count, uint32_t* written) {
    // The count bounds the copy, since the buffer need not end in a zero; the string also outlives
    // the buffer.
    static_cast<CapturedStandardError*>(context)->writes.emplace_back(static_cast<const char*>(buffer), count);
    *written = count;
    return rt::NO_ERROR;
  }
};

const uint8_t* Bytes(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

struct LineCase {
  const char* name;
  std::function<void(rt::StandardErrorLine&)> build;
  std::string written;
};

TEST(StandardErrorLine, PiecesMakeOneWrittenLine) {
  const std::string kFull(rt::StandardErrorLine::kTextCapacity, 'x');
  const LineCase cases[] = {
      {"empty", [](rt::StandardErrorLine&) {}, "\r\n"},
      {"text and characters",
       [](rt::StandardErrorLine& l) {
         l.Text("a ");
         l.Characters(Bytes("bcd"), 2);
       },
       "a bc\r\n"},
      {"characters in a field", [](rt::StandardErrorLine& l) { l.Characters(Bytes("ab"), 2, 5); }, "   ab\r\n"},
      {"a field narrower than the characters",
       [](rt::StandardErrorLine& l) { l.Characters(Bytes("abcdefg"), 7, 6); }, "abcdefg\r\n"},
      {"decimals",
       [](rt::StandardErrorLine& l) {
         l.Decimal(0);
         l.Text(" ");
         l.Decimal(7, 4);
         l.Text(" ");
         l.Decimal(-1);
         l.Text(" ");
         // The sign counts towards the field: -42 takes three of the five places, so two blanks
         // precede it.
         l.Decimal(-42, 5);
         l.Text(" ");
         l.Decimal(12345, 2);
       },
       "0    7 -1   -42 12345\r\n"},
      {"decimal extremes",
       [](rt::StandardErrorLine& l) {
         l.Decimal(INT32_MIN);
         l.Text(" ");
         l.Decimal(INT32_MAX);
       },
       "-2147483648 2147483647\r\n"},
      {"hex",
       [](rt::StandardErrorLine& l) {
         l.Hex(0);
         l.Text(" ");
         l.Hex(0xFFFFFFFF);
         l.Text(" ");
         l.Hex(0x00ABCDEF);
       },
       "00000000 FFFFFFFF 00ABCDEF\r\n"},
      // What does not fit is cut, piece by piece; the line end is kept.
      {"full text", [&](rt::StandardErrorLine& l) { l.Text(kFull.c_str()); }, kFull + "\r\n"},
      {"text past the capacity",
       [&](rt::StandardErrorLine& l) {
         l.Text(kFull.c_str());
         l.Text("more");
         l.Characters(Bytes("z"), 1, 9);
         l.Decimal(-5);
         l.Hex(1);
       },
       kFull + "\r\n"},
      {"a number cut at the end",
       [&](rt::StandardErrorLine& l) {
         // Three places are left: -12345 keeps its first three characters, "-12", and the hex
         // number finds no room.
         l.Text(kFull.substr(3).c_str());
         l.Decimal(-12345);
         l.Hex(0xABCDEF12);
       },
       kFull.substr(3) + "-12\r\n"},
      {"a field cut at the end",
       [&](rt::StandardErrorLine& l) {
         // Two places are left for the field " ab", so the leading blank and the "a" stay.
         l.Text(kFull.substr(2).c_str());
         l.Characters(Bytes("ab"), 2, 3);
       },
       kFull.substr(2) + " a\r\n"},
  };
  for (const LineCase& c : cases) {
    CapturedStandardError captured;
    rt::StandardErrorLine line;
    c.build(line);
    line.Write();
    // Text and line end must arrive in a single write; stopping here also protects the index
    // below.
    ASSERT_EQ(captured.writes.size(), 1u) << c.name;
    EXPECT_EQ(captured.writes[0], c.written) << c.name;
  }
}

// After a write the line begins empty: a second line does not repeat the first.
TEST(StandardErrorLine, EachWriteBeginsAnEmptyLine) {
  CapturedStandardError captured;
  rt::StandardErrorLine line;
  // Filling the line first would expose any old text or length left over in the second write.
  line.Text(std::string(rt::StandardErrorLine::kTextCapacity, 'y').c_str());
  line.Write();
  line.Text("second");
  line.Write();
  line.Write();
  ASSERT_EQ(captured.writes.size(), 3u);
  EXPECT_EQ(captured.writes[1], "second\r\n");
  EXPECT_EQ(captured.writes[2], "\r\n");
}

}  // namespace
