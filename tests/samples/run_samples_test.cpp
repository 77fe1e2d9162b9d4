// The quick start's sample runner: each sample under its heading with its
// output, and a verdict against its expected output that fails the run when
// any sample's bytes differ.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

namespace fs = std::filesystem;

const std::string kRunner = KZRT_SOURCE_DIR "/samples/run_samples.sh";

// The emulator's command for the runner, in a cross build.
test::ProcessOptions WithEmulator() {
  std::vector<std::string> command = test::Emulated({test::BinPath("guardprog")});
  command.pop_back();
  std::string words;
  for (const std::string& word : command) words += (words.empty() ? "" : " ") + word;
  test::ProcessOptions options;
  options.environment.push_back("KZRT_EMULATOR=" + words);
  return options;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(RunSamples, ShowsEverySampleAndThatItMatches) {
  test::ProcessResult r = test::RunProcess({kRunner, KZRT_BIN_DIR, KZRT_SOURCE_DIR}, WithEmulator());
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(Count(r.output, "\n== "), Count(r.output, "\n-- matches samples/"));
  EXPECT_NE(r.output.find("== textplay1_c\n1.234567890\r\n"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("DIFFERS"), std::string::npos);
}

TEST(RunSamples, FailsWhenASampleDiffersFromItsExpectedOutput) {
  std::string pattern = (fs::temp_directory_path() / "kzrt-run-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  fs::path tree = pattern;
  fs::copy(KZRT_SOURCE_DIR "/samples", tree / "samples", fs::copy_options::recursive);
  std::ofstream(tree / "samples/textplay2/expected-output.txt", std::ios::app) << "one more line\r\n";
  test::ProcessResult r = test::RunProcess({kRunner, KZRT_BIN_DIR, tree.string()}, WithEmulator());
  fs::remove_all(tree);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Count(r.output, "-- DIFFERS from samples/textplay2/expected-output.txt"), 1u) << r.output;
  EXPECT_EQ(Count(r.output, "-- DIFFERS"), 1u) << r.output;
}

}  // namespace
