// Every program of docs/compiled-code.md, compiled as the guide says (the
// public header, the library, the package's options and nothing else) and
// optimised, as compiled code is (locals live in registers there), run,
// and compared with the output block under it: the exact standard output
// (lines end in CR LF), the exit code when the block names one, and the
// lines a report block wants to see on standard error.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

namespace fs = std::filesystem;

struct Snippet {
  std::string name;      // the section and the program's number in it
  std::string language;  // c or cpp
  std::string code;
  std::string output;  // with CR LF line ends
  int exitCode = 0;
  std::vector<std::string> reportLines;
  bool fixedAddress = false;  // ```c fixed-address: linked at a fixed address
};

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The fenced blocks of the guide: a c or cpp block, then its output block
// (```output, or ```output exit N), then optionally a report block.
std::vector<Snippet> LoadSnippets() {
  std::ifstream in(KZRT_SOURCE_DIR "/docs/compiled-code.md");
  std::vector<Snippet> snippets;
  std::string line, section, fence;
  std::string body;
  int inSection = 0;
  bool inBlock = false;
  while (std::getline(in, line)) {
    if (!inBlock && line.rfind("## ", 0) == 0) {
      section.clear();
      for (char c : line.substr(3))
        if (std::isalnum(static_cast<unsigned char>(c))) section += c;
      inSection = 0;
      continue;
    }
    if (line.rfind("```", 0) != 0) {
      if (inBlock) body += line + "\n";
      continue;
    }
    if (!inBlock) {
      fence = line.substr(3);
      body.clear();
      inBlock = true;
      continue;
    }
    inBlock = false;
    std::vector<std::string> info = SplitWords(fence);
    std::string kind = info.empty() ? "" : info[0];
    if (kind == "c" || kind == "cpp") {
      snippets.push_back({section + "_" + std::to_string(++inSection), kind, body, "", 0, {},
                          info.size() > 1 && info[1] == "fixed-address"});
    } else if (kind == "output" && !snippets.empty()) {
      std::string output;
      for (char c : body) output += c == '\n' ? std::string("\r\n") : std::string(1, c);
      snippets.back().output = output;
      if (info.size() == 3 && info[1] == "exit") snippets.back().exitCode = std::stoi(info[2]);
    } else if (kind == "report" && !snippets.empty()) {
      std::istringstream lines(body);
      for (std::string l; std::getline(lines, l);) snippets.back().reportLines.push_back(l + "\r\n");
    }
  }
  return snippets;
}

class GuideProgram : public testing::TestWithParam<Snippet> {};

TEST_P(GuideProgram, CompilesRunsAndPrintsWhatTheGuideShows) {
  const Snippet& snippet = GetParam();
  std::string pattern = (fs::temp_directory_path() / "kzrt-guide-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  fs::path work = pattern;
  fs::path source = work / ("program." + snippet.language);
  std::ofstream(source) << snippet.code;
  fs::path program = work / "program";

  bool c = snippet.language == "c";
  std::vector<std::string> compile = {
      c ? KZRT_C_COMPILER : KZRT_CXX_COMPILER, c ? "-std=c11" : "-std=c++20", "-O2", "-Wall", "-Wextra",
      "-Werror", "-I" KZRT_SOURCE_DIR "/include", "-I" KZRT_GENERATED_INCLUDE_DIR};
  for (const std::string& option : SplitWords(KZRT_CODE_OPTIONS)) compile.push_back(option);
  compile.insert(compile.end(), {source.string(), "-o", program.string(), KZRT_LIBRARY});
  // As the guide tells a program with pointers among its code to be linked:
  // -static in place of -static-pie, or -no-pie when it is linked dynamically.
  bool fixedStatic = false;
  for (const std::string& option : SplitWords(KZRT_LINK_OPTIONS)) {
    bool replaced = snippet.fixedAddress && option == "-static-pie";
    fixedStatic = fixedStatic || replaced;
    compile.push_back(replaced ? "-static" : option);
  }
  if (snippet.fixedAddress && !fixedStatic) compile.push_back("-no-pie");
  test::ProcessResult built = test::RunProcess(compile);
  ASSERT_EQ(built.exitCode, 0) << built.output << built.error;

  test::ProcessResult r = test::RunProcess({program.string()});
  EXPECT_EQ(r.exitCode, snippet.exitCode) << r.error;
  EXPECT_EQ(r.output, snippet.output);
  if (snippet.reportLines.empty()) {
    EXPECT_EQ(r.error, "");
  }
  for (const std::string& line : snippet.reportLines)
    EXPECT_NE(r.error.find(line), std::string::npos) << "wanted: " << line << "in:\n" << r.error;
  fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Guide, GuideProgram, testing::ValuesIn(LoadSnippets()),
                         [](const testing::TestParamInfo<Snippet>& info) { return info.param.name; });

TEST(Guide, HasTheMinimalProgramsInCAndCpp) {
  std::vector<Snippet> snippets = LoadSnippets();
  ASSERT_GE(snippets.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(snippets[i].language, i == 0 ? "c" : "cpp");
    EXPECT_LT(std::count(snippets[i].code.begin(), snippets[i].code.end(), '\n'), 20) << snippets[i].name;
  }
}

// The header alone, under the oldest standards it promises, strictly.
struct Standard {
  const char* compiler;
  const char* option;
  const char* suffix;
};

class HeaderAlone : public testing::TestWithParam<Standard> {};

TEST_P(HeaderAlone, CompilesUnderTheOldestStandardItPromises) {
  std::string pattern = (fs::temp_directory_path() / "kzrt-header-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  fs::path source = fs::path(pattern) / (std::string("use") + GetParam().suffix);
  std::ofstream(source) << "#include <kzrt/kzrt.h>\nint main(void) { return kz_top_temp_length() == 0; }\n";
  test::ProcessResult r =
      test::RunProcess({GetParam().compiler, GetParam().option, "-pedantic-errors", "-Wall", "-Wextra",
                        "-Werror", "-fsyntax-only", "-I" KZRT_SOURCE_DIR "/include", "-I" KZRT_GENERATED_INCLUDE_DIR,
                        source.string()});
  fs::remove_all(pattern);
  EXPECT_EQ(r.exitCode, 0) << r.error;
}

INSTANTIATE_TEST_SUITE_P(Standards, HeaderAlone,
                         testing::Values(Standard{KZRT_C_COMPILER, "-std=c11", ".c"},
                                         Standard{KZRT_CXX_COMPILER, "-std=c++11", ".cpp"},
                                         Standard{KZRT_CXX_COMPILER, "-std=c++20", ".cpp"}));

}  // namespace
