// Named files, the items read from text files and the argument table, seen
// from outside: read_items (a C program on <kzrt/kzrt.h>) run as a process
// on files of a temporary folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

namespace fs = std::filesystem;

// Expected texts are written with bare line feeds and widened here, since the program ends its
// lines with CR LF. A "\r\n" passed in would come out as "\r\r\n".
std::string Crlf(const std::string& lines) {
  std::string out;
  for (char c : lines) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// Reads in binary mode so that the CR LF pairs can be checked. A file that cannot be opened gives
// an empty string, so an empty result does not prove that the file exists.
std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test its own folder, which is removed with everything in it afterwards, so files left
// by one test cannot change the outcome of another.
class NamedFiles : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kzrt-named-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer it is given, so it needs the string's own writable
    // characters, and the pattern is the folder's name only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string Write(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary that is destroyed at the end of this statement, so the bytes are
    // written and the file closed before a child process opens it.
    std::ofstream(Path(name), std::ios::binary) << bytes;
    return Path(name);
  }
  // The first argument selects what read_items does and the rest are its operands; the program's
  // path is put in front of them here. The vector is taken by value, so the caller's list stays as
  // it was.
  static test::ProcessResult Run(std::vector<std::string> arguments, const test::ProcessOptions& options = {}) {
    arguments.insert(arguments.begin(), test::BinPath("read_items"));
    return test::RunProcess(arguments, options);
  }

  fs::path dir_;
};

// ---- Failures: the OS code as information, the name as text

struct Failure {
  const char* label;
  std::vector<std::string> arguments;  // "@" stands for the temporary folder
  const char* qualifier;               // a Qualifier line, or "" for none
  int code;
  std::string name;  // the Info string, "@" as above
};

class FailureReports : public NamedFiles, public testing::WithParamInterface<Failure> {};

TEST_P(FailureReports, AreTheOSFailureWithTheCodeAndTheName) {
  const Failure& f = GetParam();
  Write("exists", "x\n");
  Write("other", "y\n");
  std::vector<std::string> arguments;
  // "@/missing" becomes the folder's path followed by "/missing". The empty argument of EmptyName
  // passes through unchanged, because a[0] of an empty string is the terminating NUL.
  for (std::string a : f.arguments) arguments.push_back(a[0] == '@' ? dir_.string() + a.substr(1) : a);
  test::ProcessResult r = Run(arguments);
  EXPECT_EQ(r.exitCode, 64) << r.error;
  EXPECT_EQ(r.output, "") << "nothing after the failure runs";
  EXPECT_NE(r.error.find("ExcepKind: System - OSFailure\r\n"), std::string::npos) << r.error;
  // A case without a qualifier checks that the report has no such line at all, so a stray one
  // fails too.
  if (*f.qualifier)
    EXPECT_NE(r.error.find(std::string("Qualifier: ") + f.qualifier + "\r\n"), std::string::npos) << r.error;
  else
    EXPECT_EQ(r.error.find("Qualifier:"), std::string::npos) << r.error;
  char value[64];
  // The code appears twice in the line: 123 must read "123  (hex 0000007B)".
  std::snprintf(value, sizeof value, "  Info value: %d  (hex %08X)\r\n", f.code, f.code);
  EXPECT_NE(r.error.find(value), std::string::npos) << r.error;
  // The report cuts its lines to 255 characters: a long name is looked for by its start.
  std::string name = !f.name.empty() && f.name[0] == '@' ? dir_.string() + f.name.substr(1) : f.name.substr(0, 200);
  // Without a name the report must leave out the whole Info string line, not print it empty.
  if (name.empty())
    EXPECT_EQ(r.error.find("Info string"), std::string::npos) << r.error;
  else
    EXPECT_NE(r.error.find("  Info string: " + name), std::string::npos) << r.error;
}

// The name of NulInTheName is built with its length of 7, since a plain literal would stop at
// "one"; the report must therefore carry the name on through the NUL. A missing folder gives the
// same code as a missing file, 2, while a file used as a folder gives 3.
INSTANTIATE_TEST_SUITE_P(
    Named, FailureReports,
    testing::Values(
        Failure{"MissingFile", {"ints", "@/missing"}, "OSOpen", 2, "@/missing"},
        Failure{"MissingFolder", {"write", "@/no/file", "x"}, "OSCreate", 2, "@/no/file"},
        Failure{"AFileAsAFolder", {"write", "@/exists/file", "x"}, "OSCreate", 3, "@/exists/file"},
        Failure{"Directory", {"ints", "@"}, "OSOpen", 5, "@"},
        Failure{"DirectoryForWriting", {"write", "@", "x"}, "OSCreate", 5, "@"},
        Failure{"NulInTheName", {"refuse-nul"}, "OSCreate", 123, std::string("one\0two", 7)},
        Failure{"NameTooLong", {"refuse-long"}, "OSCreate", 206, std::string(255, 'n')},
        Failure{"EmptyName", {"ints", ""}, "OSOpen", 123, ""},
        Failure{"UnknownMode", {"refuse-mode", "@/exists"}, "OSCreate", 87, "@/exists"},
        Failure{"DeleteMissing", {"delete", "@/missing"}, "", 2, "@/missing"},
        Failure{"RenameMissing", {"rename", "@/missing", "@/new"}, "", 2, "@/missing"},
        Failure{"RenameOntoAnExistingFile", {"rename", "@/exists", "@/other"}, "", 5, "@/exists"}),
    [](const testing::TestParamInfo<Failure>& info) { return info.param.label; });

TEST_F(NamedFiles, ARefusedRenameLeavesBothFiles) {
  std::string a = Write("a", "first\n"), b = Write("b", "second\n");
  // The exit code is not looked at here, because RenameOntoAnExistingFile covers the report; this
  // test is about neither file being emptied or replaced.
  Run({"rename", a, b});
  EXPECT_EQ(Contents(a), "first\n");
  EXPECT_EQ(Contents(b), "second\n");
}

TEST_F(NamedFiles, AReadErrorIsReportedWithTheFilesName) {
  // Reading the process's own memory at offset 0 fails with an I/O error.
  test::ProcessResult r = Run({"ints", "/proc/self/mem"});
  EXPECT_EQ(r.exitCode, 64) << r.error;
  EXPECT_NE(r.error.find("ExcepKind: System - OSFailure\r\nQualifier: OSRead\r\n"), std::string::npos) << r.error;
  EXPECT_NE(r.error.find("  Info string: /proc/self/mem\r\n"), std::string::npos) << r.error;
}

// ---- Writing, appending, deleting, renaming

TEST_F(NamedFiles, WriteCreatesOrEmptiesAndAppendAddsAtTheEnd) {
  // The old text is longer than the new one, so a file that was overwritten without being emptied
  // first would show the rest of it.
  std::string name = Write("text", "old contents that are longer\n");
  EXPECT_EQ(Run({"write", name, "new"}).exitCode, 0);
  EXPECT_EQ(Contents(name), "new\r\n");
  EXPECT_EQ(Run({"append", name, "more"}).exitCode, 0);
  EXPECT_EQ(Contents(name), "new\r\nmore\r\n");
  std::string fresh = Path("fresh");
  EXPECT_EQ(Run({"append", fresh, "first"}).exitCode, 0);
  EXPECT_EQ(Contents(fresh), "first\r\n");
}

TEST_F(NamedFiles, AFileStillOpenIsClosedAtTheEndWithItsLineEnd) {
  std::string name = Path("unclosed");
  EXPECT_EQ(Run({"unclosed", name, "tail"}).exitCode, 0);
  EXPECT_EQ(Contents(name), "tail\r\n");
}

TEST_F(NamedFiles, OpeningAnOpenRecordAgainClosesItsFirstFile) {
  std::string first = Path("first"), second = Path("second");
  test::ProcessResult r = Run({"reopen", first, second});
  EXPECT_EQ(r.exitCode, 0) << r.error;
  // The first file must hold its complete line even though the second opening took over its
  // record, so pending output has to go out before the record is used again.
  EXPECT_EQ(Contents(first), "first\r\n");
  EXPECT_EQ(Contents(second), "second\r\n");
}

TEST_F(NamedFiles, NewFilesHaveTheUmasksPermissions) {
  // The child process inherits the mask. It is put back before the first assertion, which could
  // otherwise leave the test with the mask still changed for those that follow.
  mode_t saved = umask(027);
  std::string name = Path("masked");
  test::ProcessResult r = Run({"write", name, "x"});
  umask(saved);
  ASSERT_EQ(r.exitCode, 0) << r.error;
  // 0640 is what remains of 0666 once the bits of 027 are taken away.
  EXPECT_EQ(fs::status(name).permissions(), fs::perms(0640));
}

TEST_F(NamedFiles, NamesAreTakenAsTheyAre) {
  // No shell: a star, a dollar and a tilde are characters of the name.
  std::string name = Path("*$HOME~ x");
  ASSERT_EQ(Run({"write", name, "odd"}).exitCode, 0);
  EXPECT_EQ(Contents(name), "odd\r\n");
  ASSERT_EQ(Run({"delete", name}).exitCode, 0);
  EXPECT_FALSE(fs::exists(name));
}

TEST_F(NamedFiles, RenameMovesTheFile) {
  std::string from = Write("from", "data\n"), to = Path("to");
  ASSERT_EQ(Run({"rename", from, to}).exitCode, 0);
  EXPECT_FALSE(fs::exists(from));
  EXPECT_EQ(Contents(to), "data\n");
}

// ---- Integers

struct Integers {
  const char* label;
  std::string input;
  std::string output;  // the integers read, one a line
  int exitCode;        // 0, or the code of the error that ends the program
  const char* report;  // what the report says, after the kind line
};

class IntegerReading : public NamedFiles, public testing::WithParamInterface<Integers> {};

TEST_P(IntegerReading, GivesTheValuesOrTheError) {
  const Integers& c = GetParam();
  std::string name = Write("numbers", c.input);
  test::ProcessResult r = Run({"ints", name});
  EXPECT_EQ(r.exitCode, c.exitCode) << r.error;
  // Integers read before the bad one must still be printed, and "done" appears only when the whole
  // input was read. For "7 2147483648 9" the output is the 7 alone, and the 9 is never reached.
  EXPECT_EQ(r.output, Crlf(c.output + (c.exitCode == 0 ? "done\n" : "")));
  if (c.exitCode != 0) {
    // The expected text starts at the end of the kind line and runs into the next, so the
    // qualifier must follow the kind directly.
    EXPECT_NE(r.error.find(Crlf(c.report)), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("  Info string: " + name + "\r\n"), std::string::npos) << r.error;
  }
}

// The first case mixes blanks, a tab, LF, CR LF and lone CRs as separators, and has 04 read as 4
// and -0 as 0. In TheLimits, -2147483648 has no positive counterpart in 32 bits, so a reader that
// built the digits as a positive int32 before applying the sign would fail on it.
INSTANTIATE_TEST_SUITE_P(
    Named, IntegerReading,
    testing::Values(
        Integers{"SignsBlanksAndLineEnds", "  1 -2\n\n+3\t 04\r\n-0\r\r5", "1\n-2\n3\n4\n0\n5\n", 0, ""},
        Integers{"TheLimits", "2147483647 -2147483648\n", "2147483647\n-2147483648\n", 0, ""},
        Integers{"Empty", "", "", 0, ""},
        Integers{"OneAboveTheLargest", "7 2147483648 9\n", "7\n", 37, "InputInteger\nQualifier: ExceedsLimit\n"},
        Integers{"OneBelowTheLeast", "-2147483649\n", "", 37, "InputInteger\nQualifier: ExceedsLimit\n"},
        Integers{"ManyDigits", "99999999999999999999999\n", "", 37, "InputInteger\nQualifier: ExceedsLimit\n"},
        Integers{"ALetterAfterTheDigits", "1 12x\n", "1\n", 37, "InputInteger\nQualifier: NonDigit\n"},
        Integers{"ASignAlone", "- 5\n", "", 37, "InputInteger\nQualifier: NonDigit\n"},
        Integers{"NoDigitAtAll", "x\n", "", 37, "InputInteger\nQualifier: NonDigit\n"},
        Integers{"APointIsNoInteger", "1.5\n", "", 37, "InputInteger\nQualifier: NonDigit\n"}),
    [](const testing::TestParamInfo<Integers>& info) { return info.param.label; });

TEST_F(NamedFiles, AMalformedNumberTakenByAHandlerLeavesTheFileReadable) {
  std::string name = Write("numbers", "1 2\n3 4x 5\n6\n");
  test::ProcessResult r = Run({"handled", name});
  EXPECT_EQ(r.exitCode, 0) << r.error;
  // The 5 after the malformed 4x does not appear: the handler gives up the rest of that line, and
  // reading goes on with the 6 on the next.
  EXPECT_EQ(r.output, Crlf("1\n2\n3\nbad number, line passed over\n6\ndone\n"));
}

TEST_F(NamedFiles, IntegersFromStandardInputAndFromAString) {
  test::ProcessOptions options;
  // The last number has no line end after it, so the end of the input must end it as well.
  options.input = "10\n-20 30";
  EXPECT_EQ(Run({"ints-stdin"}, options).output, Crlf("10\n-20\n30\ndone\n"));
  EXPECT_EQ(Run({"ints-string", " 7 -8 "}).output, Crlf("7\n-8\ndone\n"));
  test::ProcessResult r = Run({"ints-string", "2147483648"});
  EXPECT_EQ(r.exitCode, 37);
  EXPECT_NE(r.error.find("Qualifier: ExceedsLimit\r\n"), std::string::npos) << r.error;
}

// ---- Reals against std::from_chars

std::string Bits(double value) {
  // Values are compared as their 16 hex digits, so a difference in the last bit shows, and so does
  // the sign of zero: 0.0 gives sixteen zeros, while -0.0 starts with an 8. 1.0 gives
  // 3ff0000000000000.
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(bits));
  return hex;
}

// Halfway points between neighbouring doubles, written out exactly (with a
// long double, which holds them on every target), and their neighbours.
void AddHalfwayCases(std::vector<std::string>* inputs, double d) {
  // d must be positive and below the largest double; above that the neighbour is infinity, whose
  // text has no exponent to split off. For 9007199254740992 the neighbour is 9007199254740994, and
  // the middle is written as 9.007199254740993e+15.
  double up = __builtin_nextafter(d, __builtin_inf());
  long double middle = (static_cast<long double>(d) + up) / 2;
  char text[1000];
  // The precision of 800 is ample for the exact decimal expansion of such a midpoint, even among
  // the denormals. to_chars writes no terminating NUL, hence the string built from two pointers.
  auto end = std::to_chars(text, text + sizeof text, middle, std::chars_format::scientific, 800).ptr;
  std::string s(text, end);
  size_t e = s.find('e');
  std::string mantissa = s.substr(0, e), exponent = s.substr(e);
  while (mantissa.back() == '0') mantissa.pop_back();
  // The exact midpoint is a tie, which goes to the neighbour with the even significand, here
  // 9007199254740992. The next input exceeds it by a digit far to the right and must round up to
  // 9007199254740994.
  inputs->push_back(mantissa + exponent);
  inputs->push_back(mantissa + "000000000000000000001" + exponent);
  // Just below: the last digit one less, then nines.
  std::string below = mantissa;
  // With 9.007199254740993 the last digit becomes 2 and nines follow, giving
  // 9.00719925474099299999, which must round down. The walk to the left passes over the point if
  // nothing follows it, and it ends at the leading digit at the latest, since that is not zero in
  // scientific form.
  size_t i = below.size() - 1;
  while (below[i] == '0' || below[i] == '.') {
    if (below[i] == '0') below[i] = '9';
    --i;
  }
  --below[i];
  inputs->push_back(below + "99999" + exponent);
}

std::vector<std::string> TrickyReals() {
  static_assert(sizeof(long double) > sizeof(double), "halfway points need a wider type");
  std::vector<std::string> inputs = {
      "0", "-0", "0.0", "1", "-1", "0.1", ".5", "5.", "1e0", "1E+2", "1e-2", "123456789012345678901234567890",
      "9007199254740993", "9007199254740992.5", "9007199254740993.0000000000000000001",
      "1.7976931348623157e308", "1.7976931348623158e308", "1.797693134862315807e308",  // the largest, rounded to it
      "2.2250738585072011e-308", "2.2250738585072014e-308", "2.2250738585072012e-308",  // around the least normal
      "4.9406564584124654e-324", "2.4703282292062328e-324", "3e-324", "5e-324", "1e-323",  // the least denormals
      "2.4703282292062327e-324", "1e-400", "-1e-400",  // below half the least denormal
      "0.000000000000000000000000000000000000000000001e-280", "1000000000000000000000000e-330",
      "3.14159265358979323846264338327950288419716939937510582097494459",
      "2.71828182845904523536028747135266249775724709369995957496696763e-100", "1e22", "1e23", "8.5e-1",
      "0.30000000000000004", "0.30000000000000001", "7.038531e-26", "1448997445238699", "4.35679e-10",
      "179769313486231580793728971405301e276", "6.631236846766476e-316", "3.234e-320",
  };
  // A number with more digits than the conversion keeps, nonzero only far out.
  inputs.push_back("1." + std::string(900, '0') + "1");
  inputs.push_back("9007199254740992." + std::string(1000, '0') + "1");  // just above a halfway point
  // The digits alone are far beyond the range of a double, but the exponent brings the value back
  // to just under 1e250, so overflow may be judged only after both are combined.
  inputs.push_back(std::string(850, '9') + "e-600");
  for (double d : {1.0, 0.1, 1e22, 1e23, 5e-324, 2.2250738585072014e-308, 2.225073858507201e-308, 1.7976931348623155e308,
                   123456.789, 9007199254740992.0})
    AddHalfwayCases(&inputs, d);
  // Powers of ten over the whole range, and a spread of doubles written
  // out shortest and exactly.
  for (int e = -330; e <= 308; ++e) inputs.push_back("1e" + std::to_string(e));
  // The fixed seed makes the inputs the same in every run, so a failure can be repeated. It must
  // not be zero, as the shifts and exclusive ors would then yield nothing but zeros.
  uint64_t state = 88172645463325252ull;
  for (int i = 0; i < 1500; ++i) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    // The remainder keeps the pattern below that of infinity, so each is a finite double with the
    // sign bit clear.
    uint64_t bits = (state >> 1) % 0x7FF0000000000000ull;
    // A shift of 11 or more clears the whole exponent field and so gives a denormal or zero.
    if (i % 3 == 0) bits >>= state % 53;  // denormals and small exponents too
    double d;
    std::memcpy(&d, &bits, sizeof d);
    char text[40];
    // Without a precision, to_chars writes the shortest text that reads back as the same double.
    inputs.emplace_back(text, std::to_chars(text, text + sizeof text, d).ptr);
    if (i % 4 == 0 && d != 0) AddHalfwayCases(&inputs, d);
  }
  return inputs;
}

TEST_F(NamedFiles, RealsAreTheNearestDoubleAsFromCharsGivesIt) {
  std::vector<std::string> inputs = TrickyReals();
  std::string text, expected;
  for (const std::string& input : inputs) {
    // from_chars leaves the value alone when it reports out of range, and the signed zero is then
    // put in its place. Overflow is reported by the same error, so an input too large for a double
    // must not be added to TrickyReals; it would be expected as zero.
    double value = -1;
    auto [end, error] = std::from_chars(input.data(), input.data() + input.size(), value);
    ASSERT_EQ(end, input.data() + input.size()) << input;
    // from_chars refuses values that round to zero; the runtime gives the
    // zero, with its sign.
    if (error == std::errc::result_out_of_range) value = input[0] == '-' ? -0.0 : 0.0;
    // The separator depends on the length of the text so far, so numbers are ended by a line feed
    // in some places and by a blank and a tab in others.
    text += input + (text.size() % 3 ? "\n" : " \t");
    expected += Bits(value) + "\n";
  }
  std::string name = Write("reals", text);
  test::ProcessResult r = Run({"reals", name});
  ASSERT_EQ(r.exitCode, 0) << r.error;
  // Both streams keep the CR at the end of each line, so the lines compare equal as they are. The
  // loop follows the wanted lines: a missing value is reported with its input, while output after
  // the last wanted line is not compared.
  std::istringstream got(r.output), want(Crlf(expected));
  size_t i = 0;
  for (std::string g, w; std::getline(want, w); ++i) {
    ASSERT_TRUE(std::getline(got, g)) << "no value for " << inputs[i].substr(0, 80);
    EXPECT_EQ(g, w) << inputs[i].substr(0, 80);
  }
}

struct Malformed {
  const char* label;
  std::string input;
  const char* qualifier;
};

class MalformedReals : public NamedFiles, public testing::WithParamInterface<Malformed> {};

TEST_P(MalformedReals, AreTheInputNumberError) {
  std::string name = Write("reals", GetParam().input);
  test::ProcessResult r = Run({"reals", name});
  // Reals have their own code, 38, where malformed integers end with 37.
  EXPECT_EQ(r.exitCode, 38) << r.error;
  EXPECT_NE(r.error.find(std::string("InputNumber\r\nQualifier: ") + GetParam().qualifier + "\r\n"),
            std::string::npos)
      << r.error;
}

// The inputs have no line end, so the end of the file is what cuts "1e" short. "inf" must be
// refused although std::from_chars would accept it.
INSTANTIATE_TEST_SUITE_P(Named, MalformedReals,
                         testing::Values(Malformed{"Overflow", "1e309", "ExceedsLimit"},
                                         Malformed{"NegativeOverflow", "-1.8e308", "ExceedsLimit"},
                                         Malformed{"APointAlone", ".", "NonDigit"},
                                         Malformed{"NoExponentDigits", "1e", "NonDigit"},
                                         Malformed{"ASignedPoint", "-.e5", "NonDigit"},
                                         Malformed{"TwoPoints", "1.2.3", "NonDigit"},
                                         Malformed{"Infinity", "inf", "NonDigit"}),
                         [](const testing::TestParamInfo<Malformed>& info) { return info.param.label; });

// ---- Characters and lines

TEST_F(NamedFiles, CharactersReadLineEndsAsBlanks) {
  std::string name = Write("chars", "ab\r\nc");
  // CR LF counts as one character and reads as a single 32. The final 32 comes after the c
  // although the file has no line end there.
  EXPECT_EQ(Run({"chars", name}).output, Crlf("97\n98\n32\n99\n32\ndone\n"));
}

struct Lines {
  const char* label;
  int capacity;
  std::string output;
};

class LineReading : public NamedFiles, public testing::WithParamInterface<Lines> {};

TEST_P(LineReading, CutsToTheCapacityAndPassesTheLineEnd) {
  // The form feed ends a line just as the line feeds do, so there are two empty lines before
  // "last": one from the doubled line feed and one closed by the form feed.
  std::string name = Write("lines", "abcdefgh\r\nxy\n\n\x0c" "last");
  test::ProcessResult r = Run({"lines", name, std::to_string(GetParam().capacity)});
  EXPECT_EQ(r.exitCode, 0) << r.error;
  EXPECT_EQ(r.output, Crlf(GetParam().output + "done\n"));
}

// What does not fit is dropped with its line instead of becoming the next one: at capacity 3,
// "abc" is followed by "xy". At capacity 8 the first line fills the string exactly, and its line
// end must still be passed without yielding an extra empty line.
INSTANTIATE_TEST_SUITE_P(Named, LineReading,
                         testing::Values(Lines{"One", 1, "[a]\n[x]\n[]\n[]\n[l]\n"},
                                         Lines{"Three", 3, "[abc]\n[xy]\n[]\n[]\n[las]\n"},
                                         Lines{"Exact", 8, "[abcdefgh]\n[xy]\n[]\n[]\n[last]\n"},
                                         Lines{"Roomy", 100, "[abcdefgh]\n[xy]\n[]\n[]\n[last]\n"}),
                         [](const testing::TestParamInfo<Lines>& info) { return info.param.label; });

TEST_F(NamedFiles, LinesIntoABoundedString) {
  std::string name = Write("lines", "abcdefgh\nxy\n");
  EXPECT_EQ(Run({"bounded", name}).output, Crlf("abcde\nxy\ndone\n"));
}

// ---- Arguments

TEST_F(NamedFiles, ArgumentsComeFromTheTableAndAnIndexBeyondIsRefused) {
  test::ProcessResult r = Run({"args", "a b", "", "'x"});
  // The count of 4 covers the word "args" and its three operands, not the program's path, and the
  // empty operand keeps its place as an empty line. Index 5, one above the count, is the one
  // refused below.
  EXPECT_EQ(r.output, Crlf("4\nargs\na b\n\n'x\n"));
  EXPECT_EQ(r.exitCode, 14) << r.error;
  EXPECT_NE(r.error.find("ExcepKind: Language - Access - ArrayIndex\r\n"), std::string::npos) << r.error;
  EXPECT_NE(r.error.find("  Info value: 5  (hex 00000005)\r\n"), std::string::npos) << r.error;
}

}  // namespace
