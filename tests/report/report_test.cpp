/*
 * Runs a helper program as a separate process, makes it raise an exception nobody handles, and
 * compares the exit code, standard error and standard output with expected text. One parameterized
 * suite covers the report's wording with output redirected; another runs the helper on a terminal,
 * sends keys and checks what follows the report. Addresses differ between builds, so reports are
 * masked before comparison, and the expected strings are written in masked form. Separate tests
 * check the addresses themselves, once by feeding a reported one to addr2line and once by calling
 * the address conversion in this process on a shared library's code and on a bare mapping.
 */
#include <gtest/gtest.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "exceptions/exception_codes.h"
#include "platform/code_addresses.h"
#include "support/process.h"
#include "support/report_text.h"

namespace {

std::string Masked(const std::string& report) { return test::MaskAddresses(report); }

// Puts the helper's path in front, since the first element is the program to run; the rest are its
// arguments.
std::vector<std::string> Args(std::initializer_list<const char*> rest) {
  std::vector<std::string> args = {test::BinPath("unhandled")};
  for (const char* a : rest) args.emplace_back(a);
  return args;
}

// The name becomes part of the test's name, so it must be unique within the suite and made of
// letters, digits or underscores.
struct ReportCase {
  const char* name;
  // The first element must be the exception's code in decimal, because the test derives the
  // expected exit code from it.
  std::vector<std::string> args;  // after "unhandled raise"
  std::string report;
};

class ReportTest : public testing::TestWithParam<ReportCase> {};

// The exit code of a program that the report ends: the exception's code, 1
// for the code 0, never 0.
int ReportedExit(const std::string& code) { return code == "0" ? 1 : std::stoi(code); }

// Standard output is a pipe: the report does not ask, the program ends with
// the exception's code and its exit procedures do not run.
TEST_P(ReportTest, LinesByteForByte) {
  const ReportCase& c = GetParam();
  std::vector<std::string> args = {test::BinPath("unhandled"), "raise"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  test::ProcessResult r = test::RunProcess(args);
  EXPECT_EQ(r.exitCode, ReportedExit(c.args[0]));
  EXPECT_EQ(Masked(r.error), c.report);
  EXPECT_EQ(r.output, "");
}

// Both constants hold the masked address, so they match only text that has been through Masked.
const std::string kHeader = "\r\nException detected at\r\n  address ########\r\n";
// The traceback of a run with a single caller. The console test also uses it to find where the
// report ends.
const std::string kMainBodyTraceback = "Traceback: \r\n  address ########\r\n";

std::string Repeat(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line;
  return out;
}

// The arguments after the code show their effect in the expected text. The second selects the
// qualifier line, 0 giving none. The fourth is the information value, with no line for 0; -1
// prints as FFFFFFFF, its 32-bit two's complement form. The fifth is the text, where "-" means
// none and "+238" asks for 238 times x. The sixth sets the traceback's depth: 2 gives two lines,
// but 14 gives ten. A last argument of 1 replaces addresses by line, module and procedure. In the
// longest line, 15 + 238 characters and CR LF make 255.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ReportTest,
    testing::Values(
        ReportCase{"LanguageWithInformation",
                   {"15", "0", "0", "7", "-", "1", "0"},
                   kHeader + "ExcepKind: Language - Access - StringIndex\r\n  Info value: 7  (hex 00000007)\r\n" +
                       kMainBodyTraceback},
        ReportCase{"LanguageOtherCategory",
                   {"60", "48", "0", "0", "must hold", "1", "0"},
                   kHeader + "ExcepKind: Language - Other - LocalExtension\r\nQualifier: Assertion\r\n"
                             "  Info string: must hold\r\n" + kMainBodyTraceback},
        ReportCase{"SystemWithQualifier",
                   {"61", "49", "1", "8", "-", "1", "0"},
                   kHeader + "ExcepKind: System - AccessViolation\r\nQualifier: NilAccess\r\n"
                             "  Info value: 8  (hex 00000008)\r\n" + kMainBodyTraceback},
        ReportCase{"UserWithTextAndNegativeValue",
                   {"3", "0", "0", "-1", "oops", "1", "0"},
                   kHeader + "ExcepKind: User-defined\r\n  Info value: -1  (hex FFFFFFFF)\r\n"
                             "  Info string: oops\r\n" + kMainBodyTraceback},
        ReportCase{"NothingOptional", {"0", "0", "0", "0", "-", "1", "0"},
                   kHeader + "ExcepKind: User-defined\r\n" + kMainBodyTraceback},
        ReportCase{"TenCallersAtMost",
                   {"3", "0", "0", "0", "-", "14", "0"},
                   kHeader + "ExcepKind: User-defined\r\nTraceback: \r\n" + Repeat("  address ########\r\n", 10)},
        ReportCase{"PositionRecords",
                   {"39", "0", "0", "0", "-", "2", "1"},
                   "\r\nException detected at\r\n  line    7 of module REPORTS  (in procedure Inner)\r\n"
                   "ExcepKind: Language - Format - TotalWidth\r\nTraceback: \r\n"
                   "  line    7 of module REPORTS  (in procedure Inner)\r\n"
                   "  line    7 of module REPORTS  (in procedure MainBody)\r\n"},
        // 15 + 238 characters fill the line; a longer text is cut so that
        // the line still ends with CR LF.
        ReportCase{"LongestText",
                   {"3", "0", "0", "0", "+238", "1", "0"},
                   kHeader + "ExcepKind: User-defined\r\n  Info string: " + std::string(238, 'x') + "\r\n" +
                       kMainBodyTraceback},
        ReportCase{"TooLongTextIsCut",
                   {"3", "0", "0", "0", "+255", "1", "0"},
                   kHeader + "ExcepKind: User-defined\r\n  Info string: " + std::string(238, 'x') + "\r\n" +
                       kMainBodyTraceback}),
    [](const testing::TestParamInfo<ReportCase>& info) { return info.param.name; });

// The heading differs from kHeader in its first line, so the text is spelled out here. The exit
// code belongs to the exception named in the report.
TEST(Report, NestedAndTermination) {
  test::ProcessResult r = test::RunProcess(Args({"nested"}));
  EXPECT_EQ(r.exitCode, rt::ExcepPointer);
  EXPECT_EQ(Masked(r.error), "\r\nNested exception detected at\r\n  address ########\r\n"
                             "ExcepKind: Language - Access - Pointer\r\n  Info value: 2  (hex 00000002)\r\n" +
                                 kMainBodyTraceback);
  r = test::RunProcess(Args({"termination"}));
  EXPECT_EQ(r.exitCode, rt::ExcepTermination);
  EXPECT_EQ(Masked(r.error), "\r\nNested exception detected at\r\n  address ########\r\n"
                             "ExcepKind: System - Termination\r\n  Info value: 3  (hex 00000003)\r\n" +
                                 kMainBodyTraceback);
}

// Re-signalled from the handler body that took it, the exception itself is
// reported, as fatal, without a traceback (its frame is gone).
TEST(Report, ResignalFatalInAHandlerBodyReportsTheExceptionTaken) {
  test::ProcessResult r = test::RunProcess(Args({"resignal"}));
  EXPECT_EQ(r.exitCode, rt::ExcepUser);
  EXPECT_EQ(Masked(r.error), "\r\nException detected at\r\n  address ########\r\nExcepKind: User-defined\r\n"
                             "  Info value: 5  (hex 00000005)\r\n  Info string: first\r\n");
  // Masking hides the digits, so a zero address would pass the comparison above; this looks at the
  // unmasked text.
  EXPECT_EQ(r.error.find("address 00000000"), std::string::npos) << r.error;
  EXPECT_EQ(r.output, "");
}

// The address is the offset of the raising call site in its image.
TEST(Report, AddressesNameTheirPlaceWithAddr2line) {
  test::ProcessResult r = test::RunProcess(Args({"raise", "3", "0", "0", "0", "-", "1", "0"}));
  // Taken from the raw report, because a masked address could not be looked up.
  std::string address = test::FirstAddress(r.error);
  ASSERT_FALSE(address.empty()) << r.error;
  // With -i the inlined routines at the place are named too.
  std::string command = "addr2line -f -C -i -e " + test::BinPath("unhandled") + " 0x" + address;
  // popen succeeds once the shell starts, even if addr2line cannot be run. In that case names
  // stays empty and the last expectation fails.
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string names;
  // A line longer than the buffer arrives in pieces, which the loop joins again, so long demangled
  // names are not lost.
  char line[512];
  while (fgets(line, sizeof line, pipe) != nullptr) names += line;
  pclose(pipe);
  EXPECT_NE(names.find("Inner"), std::string::npos) << names;
}

// The loaded object that holds `address`: its load bias and whether it is
// the program itself (the first object listed).
struct LoadedObject {
  // Set by the caller before the search; the fields below are filled in by FindObject and keep
  // their defaults if nothing matches.
  const void* address;
  uintptr_t bias = 0;
  bool found = false, program = false;
};

// Callback for dl_iterate_phdr, with data pointing to a LoadedObject. Returning 0 moves on to the
// next object, and 1 ends the walk at the match.
int FindObject(dl_phdr_info* info, size_t, void* data) {
  auto* object = static_cast<LoadedObject*>(data);
  auto at = reinterpret_cast<uintptr_t>(object->address);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    // Segment addresses in the headers are relative to the load bias: with bias 0x7f0000000000,
    // p_vaddr 0x1000 and p_memsz 0x500, the segment covers 0x7f0000001000 up to but not including
    // 0x7f0000001500.
    uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    if (segment.p_type == PT_LOAD && at >= start && at < start + segment.p_memsz) {
      object->bias = info->dlpi_addr;
      object->found = true;
      // The program is recognised by its empty name, not by its position in the list.
      object->program = info->dlpi_name == nullptr || info->dlpi_name[0] == '\0';
      return 1;
    }
  }
  return 0;
}

// A code address in a shared object (the C library of this dynamically
// linked test) is reported as its offset in that object, as addr2line on the
// object takes it; one in no loaded object stays as it is.
TEST(Report, AddressesOutsideTheProgramsImage) {
  LoadedObject libc{reinterpret_cast<const void*>(&getpid)};
  dl_iterate_phdr(FindObject, &libc);
  ASSERT_TRUE(libc.found);
  // If getpid's address resolves inside the program itself, there is no shared object to measure
  // against, so the rest, including the check of an unmapped-object address, is skipped.
  if (libc.program) GTEST_SKIP() << "the C library is linked into the test program";
  auto at = reinterpret_cast<uintptr_t>(libc.address);
  // The offset is compared in 32 bits, the width of the eight hex digits in a report.
  EXPECT_EQ(rt::CodeOffsetInImage(libc.address), static_cast<uint32_t>(at - libc.bias));

  // An anonymous mapping belongs to no loaded object, yet the kernel guarantees its address is not
  // in use by one. The page is not read; its address is all that matters.
  void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  const void* nowhere = static_cast<char*>(page) + 0x123;
  LoadedObject none{nowhere};
  dl_iterate_phdr(FindObject, &none);
  // Confirms the precondition of the next check with the same search that found the C library.
  EXPECT_FALSE(none.found);
  // Staying as it is still means keeping the low 32 bits: 0x7f1234567123 would give 0x34567123.
  EXPECT_EQ(rt::CodeOffsetInImage(nowhere), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(nowhere)));
  munmap(page, 4096);
}

// The decision on a console.
struct AnswerCase {
  const char* name;
  std::vector<std::string> args;
  // Empty means that no question is expected, and the test then passes an empty prompt as well.
  std::string keys;
  std::string tail;  // what the terminal shows after the report's lines
  int exitCode;
};

class DecisionTest : public testing::TestWithParam<AnswerCase> {};

TEST_P(DecisionTest, OnAConsole) {
  const AnswerCase& c = GetParam();
  std::vector<std::string> args = {test::BinPath("unhandled")};
  args.insert(args.end(), c.args.begin(), c.args.end());
  test::TerminalResult r = test::RunInTerminal(args, c.keys.empty() ? "" : "continue? ", c.keys);
  EXPECT_EQ(r.exitCode, c.exitCode);
  std::string screen = Masked(r.screen);
  // The search needs the masked screen, and the assertion must come before substr: npos plus the
  // length would wrap round to a small offset and compare the wrong text.
  std::string::size_type end = screen.rfind(kMainBodyTraceback);
  ASSERT_NE(end, std::string::npos) << screen;
  EXPECT_EQ(screen.substr(end + kMainBodyTraceback.size()), c.tail);
}

// The tails show that an unaccepted key is not echoed: "xy" leaves the same screen as "y".
// Continuing runs the exit procedure and ends with 0, whereas n and Ctrl-C are echoed and end with
// the exception's code, without the exit procedure's line. The last case passes 1 as its third
// number, where the others pass 0, and expects nothing after the traceback.
INSTANTIATE_TEST_SUITE_P(
    Answers, DecisionTest,
    testing::Values(
        AnswerCase{"YesContinues", {"raise", "39", "0", "0", "-1", "-", "1", "0"}, "y",
                   "Do you wish to continue? y\r\n\r\ncontinued\r\nexit procedure\r\n", 0},
        AnswerCase{"OtherKeysThenYes", {"raise", "39", "0", "0", "-1", "-", "1", "0"}, "xy",
                   "Do you wish to continue? y\r\n\r\ncontinued\r\nexit procedure\r\n", 0},
        AnswerCase{"NoEnds", {"raise", "39", "0", "0", "-1", "-", "1", "0"}, "n",
                   "Do you wish to continue? n\r\n", rt::ExcepTotalWidth},
        AnswerCase{"CtrlCEnds", {"raise", "39", "0", "0", "-1", "-", "1", "0"}, "\x03",
                   "Do you wish to continue? \x03\r\n", rt::ExcepTotalWidth},
        AnswerCase{"SeverityOneEndsWithoutAsking", {"raise", "61", "0", "1", "16", "-", "1", "0"}, "", "",
                   rt::ExcepAccessViolation}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

// The raise is the one that does ask in the console cases, so the redirected standard output is
// what makes the difference. The empty output shows that neither the continuation nor the exit
// procedure wrote to the file.
TEST(Decision, RedirectedStandardOutputEndsWithoutAsking) {
  test::TerminalOptions options;
  options.standardOutput = test::Output::File;
  test::TerminalResult r = test::RunInTerminal(Args({"raise", "39", "0", "0", "-1", "-", "1", "0"}), options);
  EXPECT_EQ(r.exitCode, rt::ExcepTotalWidth);
  EXPECT_EQ(r.screen.find("continue?"), std::string::npos);
  EXPECT_EQ(r.output, "");
}

}  // namespace
