// Write statements into strings through the C interface, seen from
// outside: write_strings (a C program on <kzrt/kzrt.h>) run as a process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"

namespace {

std::vector<std::string> Args(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {test::BinPath("write_strings")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

struct StatementCase {
  const char* name;
  std::vector<std::string> arguments;  // TARGET PAD CHECK ITEM...
  std::string line;                    // what the program prints, without CR LF
};

void PrintTo(const StatementCase& c, std::ostream* os) { *os << c.name; }

class WriteStrStatements : public testing::TestWithParam<StatementCase> {};

TEST_P(WriteStrStatements, StoreTheCharactersAndTheLength) {
  const StatementCase& c = GetParam();
  test::ProcessResult r = test::RunProcess(Args(c.arguments));
  EXPECT_EQ(r.exitCode, 0) << r.error;
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.output, c.line + "\r\ndone\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteStrStatements,
    testing::Values(
        StatementCase{"NoItems", {"8", "nopad", "on"}, "R=0 [] after=0 free=8 length=0"},
        StatementCase{"EmptyStringItem", {"8", "nopad", "on", "s::0"}, "R=0 [] after=0 free=8 length=0"},
        StatementCase{"CapacityZero", {"0", "nopad", "on"}, "R=0 [] after=0 free=0 length=0"},
        StatementCase{"Integer", {"16", "nopad", "on", "i:1234:0"}, "R=4 [1234] after=0 free=12 length=4"},
        StatementCase{"NegativeIntegerInAWidth",
                      {"16", "nopad", "on", "i:-42:6"},
                      "R=6 [   -42] after=0 free=10 length=6"},
        StatementCase{"LeastInteger",
                      {"16", "nopad", "on", "i:-2147483648:0"},
                      "R=11 [-2147483648] after=0 free=5 length=11"},
        StatementCase{"ItemsInARow",
                      {"20", "nopad", "on", "s:ab:3", "c:x:2", "i:7:0", "s:long:2"},
                      "R=8 [ ab x7lo] after=0 free=12 length=8"},
        // Full to the last place: no NUL fits, the free count is 0.
        StatementCase{
            "ExactlyFull", {"5", "nopad", "on", "i:-1234:0"}, "R=5 [-1234] after=0 free=0 length=5"},
        // One past the capacity: cut without the check.
        StatementCase{
            "OnePastCheckOff", {"5", "nopad", "off", "i:123456:0"}, "R=5 [12345] after=0 free=0 length=5"},
        StatementCase{
            "PastInAWidthCheckOff", {"4", "nopad", "off", "i:9:8"}, "R=4 [    ] after=0 free=0 length=4"},
        StatementCase{
            "PadFillsWithBlanks", {"8", "pad", "on", "s:cd:2"}, "R=8 [cd      ] after=0 free=0 length=8"},
        StatementCase{"PadOfAFullString", {"2", "pad", "on", "s:cd:2"}, "R=2 [cd] after=0 free=0 length=2"},
        StatementCase{
            "PadCheckOffPast", {"3", "pad", "off", "s:wxyz:4"}, "R=3 [wxy] after=0 free=0 length=3"},
        StatementCase{"Reals",
                      {"30", "nopad", "on", "f:0.3333333333333333:12", "x:-2.5:2:7"},
                      "R=19 [ 3.3333E-001  -2.50] after=0 free=11 length=19"},
        // A bounded string of the largest capacity: the length is not cut
        // to 16 signed bits.
        StatementCase{"LargestCapacityPadded",
                      {"65535", "pad", "on", "c:z:1"},
                      "R=65535 [z" + std::string(65534, ' ') + "] after=0 free=0 length=65535"},
        // Without the pad: the count is not cut to 16 signed bits either.
        StatementCase{"LongerThan16SignedBits",
                      {"65535", "nopad", "on", "c:a:32760", "c:b:32760"},
                      "R=65520 [" + std::string(32759, ' ') + "a" + std::string(32759, ' ') +
                          "b] after=0 free=15 length=65520"},
        StatementCase{
            "HeapString", {"heap:10", "nopad", "on", "s:heap:5"}, "R=5 [ heap] after=0 free=5 length=5"},
        StatementCase{
            "HeapStringCut", {"heap:3", "nopad", "off", "i:-9876:0"}, "R=3 [-98] after=0 free=0 length=3"},
        // Taken by a handler: the string is stored, full, before the raise.
        StatementCase{"HandlerFindsTheStringFull",
                      {"3", "nopad", "handled", "s:wxyz:4"},
                      "taken\r\nR=3 [wxy] after=0 free=0 length=3"}));

// Unhandled, away from a terminal: the report ends the program with the
// code of the error, after which nothing runs.
struct ReportCase {
  const char* name;
  std::vector<std::string> arguments;
  int exitCode;
  std::vector<std::string> lines;  // lines of the report
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class WriteStrReports : public testing::TestWithParam<ReportCase> {};

TEST_P(WriteStrReports, NameTheErrorAndItsInformation) {
  const ReportCase& c = GetParam();
  test::ProcessResult r = test::RunProcess(Args(c.arguments));
  EXPECT_EQ(r.exitCode, c.exitCode) << r.error;
  EXPECT_EQ(r.output, "");
  for (const std::string& line : c.lines)
    EXPECT_NE(r.error.find(line + "\r\n"), std::string::npos) << line << "\n" << r.error;
  EXPECT_EQ(r.error.find("Info string"), std::string::npos) << "a string target has no name\n" << r.error;
  if (c.exitCode == 42) {
    // Writestr carries no qualifier and information 0, which the report leaves out.
    EXPECT_EQ(r.error.find("Qualifier"), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find("Info value"), std::string::npos) << r.error;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteStrReports,
    testing::Values(ReportCase{"OnePastCheckOn",
                               {"5", "nopad", "on", "i:123456:0"},
                               42,
                               {"ExcepKind: Language - Format - Writestr", "Traceback: "}},
                    ReportCase{"PadDoesNotHideIt",
                               {"3", "pad", "on", "s:wxyz:4"},
                               42,
                               {"ExcepKind: Language - Format - Writestr"}},
                    ReportCase{"HeapStringCheckOn",
                               {"heap:2", "nopad", "on", "s:abc:3"},
                               42,
                               {"ExcepKind: Language - Format - Writestr"}},
                    ReportCase{"NegativeCapacity",
                               {"-5", "nopad", "off", "s:abc:3"},
                               46,
                               {"ExcepKind: Language - Nonstatic - ActualDiscriminant",
                                "Qualifier: StringSizeError", "  Info value: -5  (hex FFFFFFFB)"}},
                    ReportCase{"CapacityAboveTheLargest",
                               {"65536", "nopad", "off", "s:abc:3"},
                               68,
                               {"ExcepKind: System - LocalLimit", "Qualifier: StringSizeError",
                                "  Info value: 65536  (hex 00010000)"}},
                    ReportCase{
                        "WidthOfAnItem",
                        {"8", "nopad", "off", "i:5:-1"},
                        39,
                        {"ExcepKind: Language - Format - TotalWidth", "  Info value: -1  (hex FFFFFFFF)"}}));

// At a terminal, answered y: the statement completes with its repair and
// the program goes on.
struct ContinuedCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string line;
};

void PrintTo(const ContinuedCase& c, std::ostream* os) { *os << c.name; }

class WriteStrContinued : public testing::TestWithParam<ContinuedCase> {};

TEST_P(WriteStrContinued, CompletesWithTheRepair) {
  const ContinuedCase& c = GetParam();
  test::TerminalResult r = test::RunInTerminal(Args(c.arguments), "continue? ", "y");
  EXPECT_EQ(r.exitCode, 0) << r.screen;
  size_t answered = r.screen.find("Do you wish to continue? y\r\n");
  ASSERT_NE(answered, std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find("\r\n" + c.line + "\r\ndone\r\n", answered), std::string::npos) << r.screen;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteStrContinued,
    testing::Values(
        // The characters that fitted, the string full.
        ContinuedCase{"Overflow", {"5", "nopad", "on", "i:123456:0"}, "R=5 [12345] after=0 free=0 length=5"},
        ContinuedCase{"OverflowPadded", {"3", "pad", "on", "s:wxyz:4"}, "R=3 [wxy] after=0 free=0 length=3"},
        // Nothing of the string is written: its places keep their '#'.
        ContinuedCase{
            "NegativeCapacity", {"-5", "nopad", "on", "s:abc:3"}, "R=0 [] after=35 free=- length=-"},
        ContinuedCase{
            "CapacityAboveTheLargest", {"65536", "pad", "on", "s:abc:3"}, "R=0 [] after=35 free=- length=-"},
        // A width below 0 is 0: the string item writes nothing, the next one goes on.
        ContinuedCase{"NegativeWidth",
                      {"8", "nopad", "on", "s:abc:-1", "s:ok:2"},
                      "R=2 [ok] after=0 free=6 length=2"}));

}  // namespace
