// kzrt-symbolize on real reports.  A report of depth 3: every address line
// gains the function and the source line of its place (the call, for a
// return address; the helper and the procedure it is inlined into, innermost
// first), procedures are named as written (GCC copies none of them), and
// every other line stays as it was.  A report given with a program that did
// not write it: its addresses are marked as not belonging, and the exit
// status says so.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/probe.h"
#include "support/process.h"

namespace {

const std::string kSource = KZRT_SOURCE_DIR "/tests/package/report_depth3.c";
const std::string kSymbolizer = KZRT_SOURCE_DIR "/tools/symbolize/kzrt-symbolize";

// The number of the source line that carries `mark`.
std::string LineOf(const std::string& mark) {
  std::ifstream in(kSource);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.find("mark: " + mark + " */") != std::string::npos) return std::to_string(number);
  }
  ADD_FAILURE() << "no mark " << mark;
  return "";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// True when `text` is `pattern`, in which each `*` stands for a word: a run
// of characters without a blank, followed by a blank or the end.
bool Matches(const std::string& text, const std::string& pattern) {
  size_t at = 0, from = 0;
  for (size_t star; (star = pattern.find('*', from)) != std::string::npos; from = star + 1) {
    if (text.compare(at, star - from, pattern, from, star - from) != 0) return false;
    at += star - from;
    size_t end = text.find(' ', at);
    if (end == at) return false;
    at = end == std::string::npos ? text.size() : end;
  }
  return text.compare(at, std::string::npos, pattern, from, std::string::npos) == 0;
}

// The line with every path cut to its file name.
std::string FileNamesOnly(const std::string& line) {
  std::string out;
  size_t start = 0;
  while (start <= line.size()) {
    size_t end = line.find(' ', start);
    std::string word = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t slash = word.rfind('/');
    out += slash == std::string::npos ? word : word.substr(slash + 1);
    if (end == std::string::npos) break;
    out += ' ';
    start = end + 1;
  }
  return out;
}

// The address lines of `report` (without their CR) beside the lines that the
// symbolizer made of them; every other line must come back as it was.
struct AddressLine {
  std::string original, shown;
};
std::vector<AddressLine> AddressLines(const std::string& report, const std::string& symbolized) {
  std::vector<std::string> before = Lines(report), after = Lines(symbolized);
  std::vector<AddressLine> addresses;
  EXPECT_EQ(after.size(), before.size()) << symbolized;
  for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
    std::string original = before[i].substr(0, before[i].find('\r'));
    if (original.rfind("  address ", 0) == 0)
      addresses.push_back({original, after[i]});
    else
      EXPECT_EQ(after[i], before[i]);
  }
  return addresses;
}

test::ProcessResult Symbolize(const std::string& program, const std::string& report) {
  test::ProcessOptions options;
  options.input = report;
  return test::RunProcess({kSymbolizer, program}, options);
}

// How a build of report_depth3 names its procedures.
enum class Names { C, Cpp, NoDebugInformation };

struct Build {
  const char* program;
  Names names;
};

// The patterns that the places of the report's three addresses match.
std::vector<std::string> PlacesOf(Names names) {
  std::string raise = LineOf("raise"), inlined = LineOf("inlined into"), two = LineOf("call of level_three"),
              main = LineOf("call of level_two");
  switch (names) {
    case Names::C: {
      std::string file = "report_depth3.c:";
      return {"in check_index at " + file + raise + " inlined into level_three at " + file + inlined,
              "in level_two at " + file + two, "in main_body at " + file + main};
    }
    case Names::Cpp: {
      // addr2line names inlined C++ functions by their linkage names or
      // their plain ones, or by the symbol that holds them, as the
      // compiler's debugging information lets it; the lines are the same.
      std::string file = "report_depth3.cpp:";
      return {"in * at " + file + raise + " inlined into * at " + file + inlined,
              "in level_two(int) at " + file + two, "in main_body() at " + file + main};
    }
    case Names::NoDebugInformation:
      return {"in level_three", "in level_two", "in main_body"};
  }
  return {};
}

// The same program position-independent and loaded at a fixed address, linked
// dynamically and as the programs are (static by default): the report's
// offsets count from the image's start either way.  Compiled as C++, where a
// copy that GCC made of a procedure would be named with `[clone ...]`; and
// without debugging information, where the functions alone are named.
class SymbolizeReport : public testing::TestWithParam<Build> {};

TEST_P(SymbolizeReport, NamesTheFunctionAndLineOfEachAddressOfAReportOfDepthThree) {
  const std::string program = test::BinPath(GetParam().program);
  test::ProcessResult report = test::RunProcess({program});
  ASSERT_EQ(report.exitCode, 15) << report.error;  // StringIndex

  test::ProcessResult r = Symbolize(program, report.error);
  ASSERT_EQ(r.exitCode, 0) << r.error;
  bool withLines = GetParam().names != Names::NoDebugInformation;
  EXPECT_EQ(r.error.find("built without -g") == std::string::npos, withLines) << r.error;

  const std::vector<std::string> places = PlacesOf(GetParam().names);
  std::vector<AddressLine> lines = AddressLines(report.error, r.output);
  ASSERT_EQ(lines.size(), places.size()) << r.output;
  for (size_t i = 0; i < lines.size(); ++i) {
    // addr2line names the source by the path it was compiled from.
    std::string shown = FileNamesOnly(lines[i].shown);
    EXPECT_TRUE(Matches(shown, lines[i].original + "  " + places[i] + "\r"))
        << shown << "\nwanted: " << places[i];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, SymbolizeReport,
    testing::Values(Build{"report_depth3", Names::C}, Build{"report_depth3_fixed", Names::C},
                    Build{"report_depth3_linked", Names::C}, Build{"report_depth3_linked_fixed", Names::C},
                    Build{"report_depth3_cpp", Names::Cpp},
                    Build{"report_depth3_no_debug", Names::NoDebugInformation}),
    [](const testing::TestParamInfo<Build>& info) { return std::string(info.param.program); });

// The runtime's own procedure marking: the probe's procedures, which GCC
// copied for their constant or unused arguments before, are named as written.
class SymbolizeProbe : public testing::TestWithParam<const char*> {};

TEST_P(SymbolizeProbe, NamesTheProceduresOfTheRuntimesProgramsAsWritten) {
  test::ProcessResult report = test::RunProbe({"fault", GetParam()});
  ASSERT_NE(report.exitCode, 0) << report.error;
  test::ProcessResult r = Symbolize(test::BinPath("rtprobe"), report.error);
  ASSERT_EQ(r.exitCode, 0) << r.error;
  size_t named = 0;
  for (const std::string& line : Lines(r.output)) {
    if (line.rfind("  address ", 0) != 0) continue;
    EXPECT_NE(line.find("  in "), std::string::npos) << line;
    EXPECT_EQ(line.find("[clone"), std::string::npos) << line;
    ++named;
  }
  EXPECT_GE(named, 2u) << r.output;
}

INSTANTIATE_TEST_SUITE_P(Faults, SymbolizeProbe,
                         testing::Values("nil-write", "int-overflow", "stack-overflow"));

// A report given with a program that did not write it: another program on
// the runtime, or the same one built otherwise, their code at other
// addresses (a program at a fixed address beside position-independent
// offsets); and the right program stripped of its symbols.
struct Mismatch {
  const char* name;
  std::vector<std::string> wrote;  // the program that wrote the report, and its arguments
  const char* given;               // the program given to the symbolizer
  const char* why;                 // what standard error says besides
  size_t addresses;                // how many the report has
};

class SymbolizeMismatch : public testing::TestWithParam<Mismatch> {};

TEST_P(SymbolizeMismatch, MarksEveryAddressAsNotBelongingAndFails) {
  std::vector<std::string> wrote = GetParam().wrote;
  wrote[0] = test::BinPath(wrote[0]);
  test::ProcessResult report = test::RunProcess(wrote);
  ASSERT_NE(report.exitCode, 0) << report.error;
  const std::string given = test::BinPath(GetParam().given);
  test::ProcessResult r = Symbolize(given, report.error);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.error.find("do not belong to " + given + GetParam().why), std::string::npos) << r.error;

  std::vector<AddressLine> lines = AddressLines(report.error, r.output);
  EXPECT_EQ(lines.size(), GetParam().addresses) << r.output;
  for (const AddressLine& line : lines) {
    EXPECT_EQ(line.shown, line.original + "  not in " + given + "\r");
    EXPECT_NE(r.error.find(line.original.substr(10)), std::string::npos) << r.error;  // the address itself
  }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, SymbolizeMismatch,
    testing::Values(
        Mismatch{"AnotherProgram", {"rtprobe", "fault", "width"}, "report_depth3_fixed", ":", 2},
        Mismatch{"AtAFixedAddress", {"report_depth3"}, "report_depth3_fixed", ":", 3},
        Mismatch{"PositionIndependent", {"report_depth3_fixed"}, "report_depth3", ":", 3},
        Mismatch{"Stripped", {"report_depth3"}, "report_depth3_stripped", ", which has no symbol table", 3}),
    [](const testing::TestParamInfo<Mismatch>& info) { return std::string(info.param.name); });

// The indented block of README.md that follows the line holding `after`,
// without its indentation.
std::string ReadmeBlockAfter(const std::string& after) {
  std::ifstream in(KZRT_SOURCE_DIR "/README.md");
  std::string line, block;
  while (std::getline(in, line) && line.find(after) == std::string::npos) {
  }
  while (std::getline(in, line) && line.rfind("    ", 0) != 0) {
  }
  do {
    if (!line.empty() && line.rfind("    ", 0) != 0) break;
    block += (line.empty() ? line : line.substr(4)) + "\n";
  } while (std::getline(in, line));
  while (block.size() >= 2 && block.compare(block.size() - 2, 2, "\n\n") == 0) block.pop_back();
  return block;
}

// The text as the README shows it: LF line ends, addresses as ########, the
// source paths from the tree's root.
std::string AsShown(const std::string& text) {
  std::string shown;
  const std::string root = KZRT_SOURCE_DIR "/", address = "address ";
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '\r') {
      ++i;
    } else if (text.compare(i, root.size(), root) == 0) {
      i += root.size();
    } else if (text.compare(i, address.size(), address) == 0 && i + address.size() + 8 <= text.size()) {
      shown += address + "########";
      i += address.size() + 8;
    } else {
      shown += text[i++];
    }
  }
  return shown;
}

// The README's example is the probe's report of a bad width, and what the
// symbolizer prints of it, as this build gives them.
TEST(SymbolizeReadme, TheExampleIsTheProbesReportOfABadWidth) {
  test::ProcessResult report = test::RunProbe({"fault", "width"});
  ASSERT_EQ(report.exitCode, 39) << report.error;
  EXPECT_EQ(AsShown(ReadmeBlockAfter("This is the real standard")), AsShown(report.error));
  test::ProcessResult r = Symbolize(test::BinPath("rtprobe"), report.error);
  ASSERT_EQ(r.exitCode, 0) << r.error;
  EXPECT_EQ(AsShown(ReadmeBlockAfter("tools/symbolize/kzrt-symbolize build/bin/rtprobe < report.txt")),
            AsShown(r.output));
}

// A copy of report_depth3 damaged in one way: the symbolizer stops with its
// own message, naming the file, before it reads a report.
struct Damage {
  const char* name;
  void (*apply)(std::string& image);
  const char* says;
  friend void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }
};

// The fields of an ELF image that locate its section headers and symbol
// table, in either class (the tests' builds are little-endian).
struct ElfFields {
  bool wide;
  size_t shoff, shentsize, shnum;  // where these fields of the header lie
};
ElfFields FieldsOf(const std::string& image) {
  bool wide = image[4] == 2;
  size_t address = wide ? 8 : 4;
  return {wide, 24 + 2 * address, 24 + 3 * address + 10, 24 + 3 * address + 12};
}
uint64_t Field(const std::string& image, size_t at, size_t size) {
  uint64_t value = 0;
  for (size_t i = size; i-- > 0;) value = value << 8 | static_cast<unsigned char>(image[at + i]);
  return value;
}
void SetField(std::string& image, size_t at, size_t size, uint64_t value) {
  for (size_t i = 0; i < size; ++i, value >>= 8) image[at + i] = static_cast<char>(value & 0xFF);
}
// Where the size field of the symbol table's section header lies.
size_t SymbolTableSize(const std::string& image) {
  ElfFields f = FieldsOf(image);
  size_t address = f.wide ? 8 : 4, shoff = Field(image, f.shoff, address);
  size_t shentsize = Field(image, f.shentsize, 2), shnum = Field(image, f.shnum, 2);
  for (size_t section = shoff; section < shoff + shnum * shentsize; section += shentsize)
    if (Field(image, section + 4, 4) == 2) return section + 8 + 3 * address;
  ADD_FAILURE() << "no symbol table";
  return 0;
}

class SymbolizeDamaged : public testing::TestWithParam<Damage> {};

TEST_P(SymbolizeDamaged, StopsWithItsOwnMessage) {
  std::ifstream in(test::BinPath("report_depth3"), std::ios::binary);
  std::string image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GT(image.size(), 4096u);
  GetParam().apply(image);
  const std::string damaged = testing::TempDir() + "damaged_" + GetParam().name;
  std::ofstream(damaged, std::ios::binary | std::ios::trunc) << image;
  test::ProcessResult r = Symbolize(damaged, "Exception detected at\n  address 00001000\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.error, "kzrt-symbolize: " + damaged + ": a damaged ELF file: " + GetParam().says + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Files, SymbolizeDamaged,
    testing::Values(
        Damage{"CutInItsHeader", [](std::string& image) { image.resize(FieldsOf(image).wide ? 60 : 50); },
               "shorter than its header"},
        Damage{"CutBeforeItsSectionHeaders", [](std::string& image) { image.resize(image.size() - 100); },
               "its section headers lie beyond its end"},
        Damage{"MoreSectionsThanItHolds",
               [](std::string& image) { SetField(image, FieldsOf(image).shnum, 2, 0xFFFF); },
               "its section headers lie beyond its end"},
        Damage{"SectionHeadersOfNoSize",
               [](std::string& image) { SetField(image, FieldsOf(image).shentsize, 2, 0); },
               "its section headers are too small"},
        Damage{"SymbolTableBeyondItsEnd",
               [](std::string& image) {
                 SetField(image, SymbolTableSize(image), FieldsOf(image).wide ? 8 : 4, image.size());
               },
               "its symbol table lies beyond its end"}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST(SymbolizeArguments, RefusesAFileThatIsNoProgram) {
  test::ProcessResult r = test::RunProcess({kSymbolizer, kSource});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.error.find("not an ELF file"), std::string::npos) << r.error;
}

}  // namespace
