// The runtime as a project outside this tree uses it: installed into an
// empty prefix, then the examples built with find_package, with pkg-config
// alone, and with add_subdirectory of the source tree, each run and its
// output compared with the expected one.  No flag beyond what the package
// carries is given: a program built without them dies on its 40 KB array.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

namespace fs = std::filesystem;

const std::string kSource = KZRT_SOURCE_DIR;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Runs a tool of the build and expects it to succeed.
test::ProcessResult RunTool(const std::vector<std::string>& argv, std::vector<std::string> environment = {}) {
  test::ProcessOptions options;
  options.environment = std::move(environment);
  options.timeoutSeconds = 600;
  test::ProcessResult r = test::RunProcess(argv, options);
  EXPECT_EQ(r.exitCode, 0) << argv[0] << " " << (argv.size() > 1 ? argv[1] : "") << "\n"
                           << r.output << r.error;
  return r;
}

class InstalledPackage : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kzrt-package-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    work_ = pattern;
    prefix_ = work_ / "prefix";
    RunTool({KZRT_CMAKE, "--install", KZRT_BUILD_DIR, "--prefix", prefix_.string()});
  }
  void TearDown() override { fs::remove_all(work_); }

  // Configures and builds a project of its own.
  void BuildProject(const fs::path& source, const fs::path& build, std::vector<std::string> definitions) {
    std::vector<std::string> configure = {KZRT_CMAKE,
                                          "-S",
                                          source.string(),
                                          "-B",
                                          build.string(),
                                          "-G",
                                          KZRT_GENERATOR,
                                          "-DCMAKE_MAKE_PROGRAM=" KZRT_MAKE_PROGRAM,
                                          "-DCMAKE_C_COMPILER=" KZRT_C_COMPILER,
                                          "-DCMAKE_CXX_COMPILER=" KZRT_CXX_COMPILER};
    // A cross build's projects are built for its target.
    if (!std::string(KZRT_TOOLCHAIN_FILE).empty()) configure.push_back("-DCMAKE_TOOLCHAIN_FILE=" KZRT_TOOLCHAIN_FILE);
    configure.insert(configure.end(), definitions.begin(), definitions.end());
    RunTool(configure);
    RunTool({KZRT_CMAKE, "--build", build.string(), "--parallel", "4"});
  }

  void ExpectExampleOutput(const fs::path& program) {
    ASSERT_TRUE(fs::exists(program)) << program;
    test::ProcessResult r = test::RunProcess({program.string()});
    EXPECT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, ReadFile(kSource + "/examples/expected-output.txt"));
  }

  fs::path work_;
  fs::path prefix_;
};

TEST_F(InstalledPackage, HoldsTheLibraryThePublicHeadersThePackageThePcFileAndTheSymbolizer) {
  for (const char* file : {"bin/kzrt-symbolize", "bin/kzc", "lib/libkzrt.a", "lib/cmake/kzrt/kzrtConfig.cmake",
                           "lib/cmake/kzrt/kzrtConfigVersion.cmake", "lib/cmake/kzrt/kzrtTargets.cmake",
                           "lib/pkgconfig/kzrt.pc"})
    EXPECT_TRUE(fs::is_regular_file(prefix_ / file)) << file;
  for (const char* program : {"bin/kzrt-symbolize", "bin/kzc"})
    EXPECT_NE(fs::status(prefix_ / program).permissions() & fs::perms::owner_exec, fs::perms::none) << program;
  // The runtime's own headers stay in the tree.
  std::vector<std::string> headers;
  for (const auto& entry : fs::recursive_directory_iterator(prefix_ / "include"))
    if (entry.is_regular_file()) headers.push_back(fs::relative(entry.path(), prefix_ / "include").string());
  std::sort(headers.begin(), headers.end());
  EXPECT_EQ(headers, (std::vector<std::string>{"kzrt/kzrt.h", "kzrt/kzrt_codes.h", "kzrt/kzrt_version.h"}));
}

TEST_F(InstalledPackage, RefusesAConsumerThatAsksForAnotherMajorVersion) {
  fs::path source = work_ / "wants2";
  fs::create_directories(source);
  std::ofstream(source / "CMakeLists.txt") << "cmake_minimum_required(VERSION 3.25)\n"
                                              "project(wants2 LANGUAGES C)\n"
                                              "find_package(kzrt 2 CONFIG REQUIRED)\n";
  test::ProcessResult r = test::RunProcess(
      {KZRT_CMAKE, "-S", source.string(), "-B", (work_ / "wants2-build").string(), "-G", KZRT_GENERATOR,
       "-DCMAKE_MAKE_PROGRAM=" KZRT_MAKE_PROGRAM, "-DCMAKE_PREFIX_PATH=" + prefix_.string()});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.error.find("version: 1.0.0"), std::string::npos) << r.error;
}

class ExampleWithFindPackage : public InstalledPackage, public testing::WithParamInterface<const char*> {};

TEST_P(ExampleWithFindPackage, BuildsAndPrintsTheExpectedOutput) {
  std::string name = GetParam();
  BuildProject(kSource + "/examples/" + name, work_ / name, {"-DCMAKE_PREFIX_PATH=" + prefix_.string()});
  ExpectExampleOutput(work_ / name / name);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleWithFindPackage, testing::Values("hello", "hello-c"));

// The project's one version, in every place a user reads it.
TEST_F(InstalledPackage, CarriesOneVersionInTheHeaderThePcFileThePackageAndKzc) {
  const std::string version = KZRT_PROJECT_VERSION;
  std::string header = ReadFile(prefix_ / "include/kzrt/kzrt_version.h");
  EXPECT_NE(header.find("#define KZRT_VERSION_STRING \"" + version + "\"\n"), std::string::npos) << header;
  std::vector<std::string> parts;
  std::istringstream numbers(version);
  for (std::string part; std::getline(numbers, part, '.');) parts.push_back(part);
  ASSERT_EQ(parts.size(), 3u);
  const char* names[] = {"MAJOR", "MINOR", "PATCH"};
  for (size_t i = 0; i < 3; ++i)
    EXPECT_NE(header.find(std::string("#define KZRT_VERSION_") + names[i] + " " + parts[i] + "\n"), std::string::npos);
  EXPECT_NE(ReadFile(prefix_ / "lib/pkgconfig/kzrt.pc").find("\nVersion: " + version + "\n"), std::string::npos);
  EXPECT_NE(ReadFile(prefix_ / "lib/cmake/kzrt/kzrtConfigVersion.cmake").find("\"" + version + "\""),
            std::string::npos);
  test::ProcessResult kzc = RunTool({(prefix_ / "bin/kzc").string(), "--version"});
  EXPECT_EQ(kzc.output.rfind("kzc " + version + " ", 0), 0u) << kzc.output;
}

// The installed kzc takes the runtime installed with it, found from its own
// place, even when the build tree it was built in is still there and after
// the prefix has moved; it needs no option.
TEST_F(InstalledPackage, KzcBuildsWithTheRuntimeInstalledBesideItWithNoOption) {
  fs::path moved = work_ / "moved";
  fs::rename(prefix_, moved);
  fs::path kzc = moved / "bin/kzc";
  test::ProcessResult version = RunTool({kzc.string(), "--version"});
  EXPECT_NE(version.output.find("runtime: package (" + (moved / "bin/../lib/pkgconfig/kzrt.pc").string() + ")\n"),
            std::string::npos)
      << version.output;
  fs::path example = kSource + "/examples/hello-kz", program = work_ / "hello-kz";
  RunTool({kzc.string(), (example / "hello.kz").string(), (example / "squares.kz").string(), "-o", program.string()});
  test::ProcessResult r = test::RunProcess({program.string()});
  EXPECT_EQ(r.exitCode, 0) << r.error;
  EXPECT_EQ(r.output, ReadFile(example / "expected-output.txt"));
}

// A project in kz: kzrt_add_program with the package's kzc.
TEST_F(InstalledPackage, KzExampleBuildsWithKzrtAddProgramAndPrintsItsExpectedOutput) {
  BuildProject(kSource + "/examples/hello-kz", work_ / "hello-kz",
               {"-DCMAKE_PREFIX_PATH=" + prefix_.string(), "-DCMAKE_BUILD_TYPE=RelWithDebInfo"});
  fs::path program = work_ / "hello-kz" / "bin" / "hello-kz";
  ASSERT_TRUE(fs::exists(program));
  test::ProcessResult r = test::RunProcess({program.string()});
  EXPECT_EQ(r.exitCode, 0) << r.error;
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.output, ReadFile(kSource + "/examples/hello-kz/expected-output.txt"));
}

struct PkgConfigBuild {
  const char* compiler;
  const char* source;
  const char* standard;  // the example's language standard: a compiler's default may be older
};

class ExampleWithPkgConfig : public InstalledPackage, public testing::WithParamInterface<PkgConfigBuild> {};

TEST_P(ExampleWithPkgConfig, BuildsWithItsFlagsAloneAndPrintsTheExpectedOutput) {
  if (std::string(KZRT_PKG_CONFIG).empty()) GTEST_SKIP() << "no pkg-config";
  std::vector<std::string> environment = {"PKG_CONFIG_PATH=" + (prefix_ / "lib/pkgconfig").string()};
  std::string flags = RunTool({KZRT_PKG_CONFIG, "--cflags", "--libs", "kzrt"}, environment).output;
  fs::path program = work_ / "hello";
  std::vector<std::string> compile = {GetParam().compiler, GetParam().standard,
                                      kSource + "/examples/" + GetParam().source, "-o", program.string()};
  for (const std::string& flag : SplitWords(flags)) compile.push_back(flag);
  RunTool(compile);
  ExpectExampleOutput(program);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleWithPkgConfig,
                         testing::Values(PkgConfigBuild{KZRT_C_COMPILER, "hello-c/hello.c", "-std=c11"},
                                         PkgConfigBuild{KZRT_CXX_COMPILER, "hello/hello.cpp", "-std=c++17"}));

TEST_F(InstalledPackage, AddSubdirectoryGivesTheSameTargetWithTheSameOptions) {
  BuildProject(kSource + "/tests/package/subdirectory", work_ / "subdirectory",
               {"-DKZRT_SOURCE_DIR=" + kSource, "-DCMAKE_BUILD_TYPE=RelWithDebInfo"});
  ExpectExampleOutput(work_ / "subdirectory" / "hello-c");
}

// A program shares the C-level name space with the library: every symbol the
// library defines there is one of the interface's (kz_) or carries the
// runtime's own prefix (rt_), the one routine named for the system's
// exception service aside.  C++ names are in namespace rt; names that begin
// with two underscores (a sanitizer's) are the compiler's own.
TEST(LibrarySymbols, StayOutOfTheProgramsNames) {
  test::ProcessResult r = RunTool({KZRT_NM, "-g", "--defined-only", KZRT_LIBRARY});
  std::istringstream lines(r.output);
  size_t entryPoints = 0;
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> words = SplitWords(line);
    if (words.size() != 3) continue;
    const std::string& name = words[2];
    if (name.rfind("kz_", 0) == 0) ++entryPoints;
    bool own = name.rfind("_Z", 0) == 0 || name.rfind("__", 0) == 0 || name.rfind("kz_", 0) == 0 ||
               name.rfind("rt_", 0) == 0 || name == "ResumeAfterSystemException";
    EXPECT_TRUE(own) << name;
  }
  EXPECT_GT(entryPoints, 0u);
}

}  // namespace
