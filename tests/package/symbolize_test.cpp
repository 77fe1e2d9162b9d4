// kzrt-symbolize on a real report of depth 3: every address line gains the
// function and the source line of its place (the call, for a return
// address; the helper and the procedure it is inlined into, innermost
// first), and every other line stays as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

const std::string kSource = KZRT_SOURCE_DIR "/tests/package/report_depth3.c";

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

// The same program position-independent and loaded at a fixed address, linked
// dynamically and as the programs are (static by default): the report's
// offsets count from the image's start either way.
class Symbolize : public testing::TestWithParam<const char*> {};

TEST_P(Symbolize, NamesTheFunctionAndLineOfEachAddressOfAReportOfDepthThree) {
  const std::string program = test::BinPath(GetParam());
  test::ProcessResult report = test::RunProcess({program});
  ASSERT_EQ(report.exitCode, 15) << report.error;  // StringIndex

  test::ProcessOptions options;
  options.input = report.error;
  test::ProcessResult r =
      test::RunProcess({KZRT_SOURCE_DIR "/tools/symbolize/kzrt-symbolize", program}, options);
  ASSERT_EQ(r.exitCode, 0) << r.error;

  const std::string file = "report_depth3.c:";
  const std::vector<std::string> places = {
      "in check_index at " + file + LineOf("raise") + " inlined into level_three at " + file +
          LineOf("inlined into"),
      "in level_two at " + file + LineOf("call of level_three"),
      "in main_body at " + file + LineOf("call of level_two"),
  };
  std::vector<std::string> before = Lines(report.error), after = Lines(r.output);
  ASSERT_EQ(after.size(), before.size()) << r.output;
  size_t addresses = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    std::string original = before[i].substr(0, before[i].find('\r'));
    if (original.rfind("  address ", 0) != 0) {
      EXPECT_EQ(after[i], before[i]);
      continue;
    }
    ASSERT_LT(addresses, places.size()) << r.output;
    // addr2line names the source by the path it was compiled from.
    std::string shown = after[i];
    for (size_t at; (at = shown.find(KZRT_SOURCE_DIR "/tests/package/")) != std::string::npos;)
      shown.erase(at, std::string(KZRT_SOURCE_DIR "/tests/package/").size());
    EXPECT_EQ(shown, original + "  " + places[addresses] + "\r");
    ++addresses;
  }
  EXPECT_EQ(addresses, places.size()) << r.output;
}

INSTANTIATE_TEST_SUITE_P(Programs, Symbolize,
                         testing::Values("report_depth3", "report_depth3_fixed", "report_depth3_linked",
                                         "report_depth3_linked_fixed"));

TEST(SymbolizeArguments, RefusesAFileThatIsNoProgram) {
  test::ProcessResult r = test::RunProcess({KZRT_SOURCE_DIR "/tools/symbolize/kzrt-symbolize", kSource});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.error.find("not an ELF file"), std::string::npos) << r.error;
}

}  // namespace
