/*
 * Checks the text that integers, characters, strings, line ends and pages leave in a file record,
 * and the exceptions raised for bad widths and for records not open for writing. The tests that
 * compare text make a fresh Capture for each row of a table, let the operation write through its
 * record into a byte area, and compare Text() with the row. Where a raise is expected, the call
 * runs on the program stack inside test::Protect, and the fields of the caught exception are
 * compared as well.
 */
#include <gtest/gtest.h>

#include <string>

#include "output/integer_output.h"
#include "output/write_statements.h"
#include "support/catch.h"
#include "support/program_stack.h"

namespace {

// Collects what the formatting operations put, through a string target.
struct Capture {
  uint8_t area[256] = {};
  rt::FileRecord file{};
  // Fills in the record by hand. The remaining count has to start at the full size of the area,
  // because Text() takes the difference as the length. The kind is not set here, so tests whose
  // operations check it must set it themselves.
  Capture() {
    file.mode = rt::kModeWrite;
    file.flags = rt::kFlagStringTarget;
    file.handle = -1;
    file.bufferSize = sizeof area;
    file.remaining = sizeof area;
    file.cursor = area;
  }
  // The length comes from the room used up, not from a terminator: after "   42" the remaining
  // count is 251, and 256 - 251 gives 5 characters.
  std::string Text() const { return std::string(reinterpret_cast<const char*>(area), sizeof area - file.remaining); }
};

// The value comes before the width here, while rt::WriteInteger takes the width first.
struct IntegerCase {
  int32_t value, width;
  const char* text;
};

TEST(WriteInteger, Fields) {
  // The width is a minimum: 100 in a field of 2 keeps its three digits. The sign counts towards
  // the field, so -5 in a field of 3 gets one blank.
  IntegerCase cases[] = {{0, 6, "     0"},
                         {-5, 3, " -5"},
                         {100, 2, "100"},
                         {INT32_MIN, 6, "-2147483648"},
                         {INT32_MAX, 0, "2147483647"},
                         {42, 5, "   42"},
                         {-1, 0, "-1"},
                         {7, 1, "7"}};
  for (const IntegerCase& c : cases) {
    Capture capture;
    rt::WriteInteger(&capture.file, c.width, c.value);
    EXPECT_EQ(capture.Text(), c.text) << c.value << " " << c.width;
  }
}

// Every digit count, both signs, and fields on either side of the widths
// that are built whole (up to 32 characters) or padded by a separate run.
TEST(WriteInteger, EveryDigitCountAndFieldWidth) {
  const int32_t widths[] = {0, 1, 5, 10, 11, 12, 31, 32, 33, 40};
  for (int digits = 1; digits <= 10; ++digits) {
    int64_t magnitude = 1;
    // At k = 9 the added digit is 9 % 9 + 1 = 1, so ten digits give 1234567891, which fits an
    // int32_t with either sign.
    for (int k = 1; k < digits; ++k) magnitude = magnitude * 10 + (k % 9) + 1;  // 1, 12, 123, ...
    for (int64_t value : {magnitude, -magnitude}) {
      for (int32_t width : widths) {
        std::string digitsText = std::to_string(value);
        // The signed comparison guards the subtraction, which is unsigned and would wrap for a
        // field narrower than the text. For -12 in a field of 5 it gives two blanks.
        std::string expected =
            std::string(width > static_cast<int32_t>(digitsText.size()) ? width - digitsText.size() : 0, ' ') +
            digitsText;
        Capture capture;
        rt::WriteInteger(&capture.file, width, static_cast<int32_t>(value));
        EXPECT_EQ(capture.Text(), expected) << value << " " << width;
      }
    }
  }
}

TEST(ConvertDigits, Radixes) {
  struct Case {
    uint32_t value, radix;
    const char* digits;
  } cases[] = {{255, 16, "FF"},    {255, 2, "11111111"}, {0, 10, "0"},       {0, 2, "0"},
               {0, 36, "0"},       {35, 36, "Z"},        {4294967295u, 10, "4294967295"},
               {4294967295u, 2, "11111111111111111111111111111111"},
               {9, 10, "9"},       {10, 10, "10"},        {99, 10, "99"},       {100, 10, "100"},
               {999999999, 10, "999999999"},             {1000000000, 10, "1000000000"},
               {1295, 36, "ZZ"},   {7, 8, "7"},           {8, 8, "10"}};
  for (const Case& c : cases) {
    // The longest result, 4294967295 in radix 2, takes all 32 places, so there is no room for a
    // terminator and the count alone gives the length.
    uint8_t buffer[32];
    // Starts at a count that no row expects, so a call that left it unset could not pass.
    uint32_t count = 99;
    rt::ConvertDigits(&count, buffer, c.radix, c.value);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), count), c.digits) << c.value << " " << c.radix;
  }
}

// Unlike an integer, a character or string fills exactly the width given: 0 writes nothing, a
// narrow field keeps the leading characters and a wide one is padded on the left. WriteString
// takes the length before the width, so 5, 3 on "hello" gives "hel".
TEST(WriteCharAndString, Fields) {
  struct Case {
    const char* name;
    void (*write)(rt::FileRecord*);
    const char* text;
  } cases[] = {
      {"char width 0", [](rt::FileRecord* f) { rt::WriteChar(f, 0, 'x'); }, ""},
      {"char width 3", [](rt::FileRecord* f) { rt::WriteChar(f, 3, 'x'); }, "  x"},
      {"char width 1", [](rt::FileRecord* f) { rt::WriteChar(f, 1, 'x'); }, "x"},
      {"string cut", [](rt::FileRecord* f) { rt::WriteString(f, 5, 3, "hello"); }, "hel"},
      {"string padded", [](rt::FileRecord* f) { rt::WriteString(f, 5, 7, "hello"); }, "  hello"},
      {"string width 0", [](rt::FileRecord* f) { rt::WriteString(f, 5, 0, "hello"); }, ""},
      {"empty string", [](rt::FileRecord* f) { rt::WriteString(f, 0, 2, ""); }, "  "},
      {"width 32760", [](rt::FileRecord* f) { rt::WriteString(f, 0, 0, ""), rt::WriteChar(f, 1, 'k'); }, "k"},
  };
  for (const Case& c : cases) {
    Capture capture;
    c.write(&capture.file);
    EXPECT_EQ(capture.Text(), c.text) << c.name;
  }
}

TEST(CheckWidth, RaisesTotalWidthWithTheWidth) {
  struct Case {
    int32_t width;
    bool raises;
  } cases[] = {{-1, true}, {32761, true}, {32760, false}, {0, false}, {INT32_MIN, true}};
  test::OnProgramStack([&] {
    for (const Case& c : cases) {
      Capture capture;
      // CheckWidth takes the width by address, so it gets a copy and c.width stays available for
      // the comparisons.
      int32_t width = c.width;
      test::Caught caught = test::Protect([&] { rt::CheckWidth(&capture.file, &width); });
      EXPECT_EQ(caught.taken, c.raises) << c.width;
      if (!caught.taken) continue;
      EXPECT_EQ(caught.code, rt::ExcepTotalWidth);
      EXPECT_EQ(caught.information, c.width);
      EXPECT_EQ(caught.severity, 0);
      EXPECT_EQ(capture.file.lastError, rt::ExcepTotalWidth);
    }
  });
}

struct LineCase {
  const char* name;
  void (*write)(rt::FileRecord*);
  const char* text;
};

TEST(LineEnds, WritelnAndPage) {
  LineCase cases[] = {
      {"writeln", [](rt::FileRecord* f) { rt::BeginWriteText(f), rt::WriteChar(f, 1, 'a'), rt::Writeln(f); }, "a\r\n"},
      {"page after writeln", [](rt::FileRecord* f) { rt::Writeln(f), rt::Page(f); }, "\r\n\f"},
      {"page after items",
       [](rt::FileRecord* f) { rt::BeginWriteText(f), rt::WriteChar(f, 1, 'a'), rt::Page(f); }, "a\r\f"},
      {"page on a fresh line", [](rt::FileRecord* f) { rt::Page(f); }, "\f"},
      {"empty statement clears the line",
       [](rt::FileRecord* f) { rt::BeginWriteText(f), rt::EndWrite(f), rt::Page(f); }, "\r\f"},
  };
  for (const LineCase& c : cases) {
    Capture capture;
    capture.file.kind = rt::kFileText;
    // Starts the record on a fresh line. Page puts a carriage return before the form feed when a
    // line is open, so a start from 0 would break the row that expects the form feed alone.
    capture.file.endOfLine = 1;
    c.write(&capture.file);
    EXPECT_EQ(capture.Text(), c.text) << c.name;
    EXPECT_EQ(capture.file.endOfLine, std::string(c.text).back() == 'a' ? 0 : 1) << c.name;
  }
}

TEST(LineEnds, RecordCheckNamesTheOperation) {
  // The last row pairs kind 0 with mode 1, which the second row rejects as a wrong mode, and still
  // expects the undefined file code: the kind is judged before the mode.
  struct Case {
    uint8_t kind, mode;
    void (*operation)(rt::FileRecord*);
    uint8_t code, qualifier;
  } cases[] = {
      {0, 2, rt::BeginWriteText, rt::ExcepUndefinedFile, rt::ExcepWriteText},
      {1, 1, rt::Writeln, rt::ExcepIncorrectMode, rt::ExcepWriteln},
      {1, 3, rt::Page, rt::ExcepIncorrectMode, rt::ExcepPage},
      {0, 1, rt::Writeln, rt::ExcepUndefinedFile, rt::ExcepWriteln},
  };
  test::OnProgramStack([&] {
    for (const Case& c : cases) {
      Capture capture;
      capture.file.kind = c.kind;
      capture.file.mode = c.mode;
      // A HeapString of capacity 14 holding 13 characters (free count 1).
      alignas(4) uint8_t name[4 + 16] = {14, 0, 16, 0, 'S', 't', 'a', 'n', 'd', 'a', 'r', 'd',
                                         'I', 'n', 'p', 'u', 't', 0, 1, 0};
      // The name points at the first character, with the descriptor in the 4 bytes before it.
      // Capacity 14 less free count 1 gives the 13 characters expected below.
      capture.file.name = name + 4;
      test::Caught caught = test::Protect([&] { c.operation(&capture.file); });
      ASSERT_TRUE(caught.taken);
      EXPECT_EQ(caught.code, c.code);
      EXPECT_EQ(caught.qualifier, c.qualifier);
      EXPECT_EQ(caught.text, "StandardInput");
      EXPECT_EQ(capture.Text(), "");
    }
  });
}

}  // namespace
