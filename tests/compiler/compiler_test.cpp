// kzc seen from outside: it compiles the programs of programs/ into
// programs that print their expected output (NAME.out, lines in LF; a
// "# exit: N" line gives the exit code, "# kzc: OPTIONS" kzc's options,
// NAME.report the lines the runtime's report must hold, and NAME.warnings
// kzc's warnings, when it gives any), it reports the
// wrong programs of errors/ exactly as NAME.err says, with exit code 1 on
// errors and 0 otherwise.  NAME.in, when there is one, is the program's
// standard input; a "# modules: FILES" line names module sources of the
// case's folder (in its modules/) compiled with it.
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

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// The value of a "# KEY: value" line of a source, or "".
std::string Header(const std::string& source, const std::string& key) {
  std::istringstream in(source);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("# " + key + ": ", 0) == 0) return line.substr(key.size() + 4);
  return "";
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The sources kzc compiles for a case: its own, then those of its "# modules:" line.
std::vector<std::string> SourcesOf(const fs::path& dir, const std::string& name, const std::string& text) {
  std::vector<std::string> sources = {(dir / (name + ".kz")).string()};
  for (const std::string& module : Words(Header(text, "modules"))) sources.push_back((dir / module).string());
  return sources;
}

std::vector<std::string> CasesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(KZC_TESTS_DIR) / folder))
    if (entry.path().extension() == ".kz") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "kzc-test-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

test::ProcessResult Kzc(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {KZC_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return test::RunProcess(argv);
}

std::string Name(const testing::TestParamInfo<std::string>& info) { return info.param; }

// ---- programs and their output ----

class ProgramTest : public testing::TestWithParam<std::string> {};

TEST_P(ProgramTest, PrintsItsExpectedOutput) {
  fs::path dir = fs::path(KZC_TESTS_DIR) / "programs";
  fs::path source = dir / (GetParam() + ".kz");
  std::string text = Read(source);
  TempDir temp;
  std::string program = (temp.path() / GetParam()).string();
  std::vector<std::string> args = Words(Header(text, "kzc")), sources = SourcesOf(dir, GetParam(), text);
  args.insert(args.end(), sources.begin(), sources.end());
  args.insert(args.end(), {"-o", program});
  test::ProcessResult built = Kzc(args);
  ASSERT_EQ(built.exitCode, 0) << built.error;
  std::string warnings = built.error, prefix = dir.string() + "/";
  for (size_t at; (at = warnings.find(prefix)) != std::string::npos;) warnings.erase(at, prefix.size());
  fs::path expectedWarnings = dir / (GetParam() + ".warnings");
  EXPECT_EQ(warnings, fs::exists(expectedWarnings) ? Read(expectedWarnings) : "");

  test::ProcessOptions options;
  if (fs::exists(dir / (GetParam() + ".in"))) options.input = Read(dir / (GetParam() + ".in"));
  test::ProcessResult run = test::RunProcess({program}, options);
  std::string exit = Header(text, "exit");
  EXPECT_EQ(run.exitCode, exit.empty() ? 0 : std::stoi(exit)) << run.error;
  EXPECT_EQ(run.output, WithCrLf(Read(dir / (GetParam() + ".out"))));
  fs::path report = dir / (GetParam() + ".report");
  if (fs::exists(report)) {
    std::istringstream lines(Read(report));
    for (std::string line; std::getline(lines, line);)
      EXPECT_NE(run.error.find(line + "\r\n"), std::string::npos) << "missing: " << line << "\nreport:\n" << run.error;
  } else {
    EXPECT_EQ(run.error, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramTest, testing::ValuesIn(CasesIn("programs")), Name);

// ---- wrong programs and their diagnostics ----

class WrongProgramTest : public testing::TestWithParam<std::string> {};

TEST_P(WrongProgramTest, ReportsExactlyItsDiagnostics) {
  fs::path dir = fs::path(KZC_TESTS_DIR) / "errors";
  TempDir temp;
  std::vector<std::string> args = SourcesOf(dir, GetParam(), Read(dir / (GetParam() + ".kz")));
  args.insert(args.end(), {"-o", (temp.path() / "program").string()});
  test::ProcessResult r = Kzc(args);
  std::string expected = Read(dir / (GetParam() + ".err"));
  // The diagnostics name the file as it was given.
  std::string got = r.error;
  std::string prefix = dir.string() + "/";
  for (size_t at; (at = got.find(prefix)) != std::string::npos;) got.erase(at, prefix.size());
  EXPECT_EQ(got, expected);
  bool errors = expected.find(": error: ") != std::string::npos;
  EXPECT_EQ(r.exitCode, errors ? 1 : 0);
  EXPECT_EQ(fs::exists(temp.path() / "program"), !errors);
}

INSTANTIATE_TEST_SUITE_P(Diagnostics, WrongProgramTest, testing::ValuesIn(CasesIn("errors")), Name);

TEST(WrongProgram, EachErrorIsReportedOnceAndTheCountIsBounded) {
  TempDir temp;
  std::string source = "program many;\nmain\n";
  for (int i = 0; i < 80; ++i) source += "  x" + std::to_string(i) + " := 1;\n";
  source += "end;\n";
  Write(temp.path() / "many.kz", source);
  test::ProcessResult r = Kzc({(temp.path() / "many.kz").string(), "-o", (temp.path() / "p").string()});
  EXPECT_EQ(r.exitCode, 1);
  size_t count = 0;
  for (size_t at = r.error.find(": error: "); at != std::string::npos; at = r.error.find(": error: ", at + 1)) ++count;
  EXPECT_EQ(count, 50u);
  EXPECT_NE(r.error.find("too many diagnostics"), std::string::npos);
}

// Input nested or chained past what the front end takes gives one error,
// neither a crash (a tree a million operators deep) nor follow-on errors.
TEST(WrongProgram, DeepNestingAndLongChainsGiveOneError) {
  struct Case {
    std::string name, body, message;
  };
  std::string chain = "  x := 1", ifs, ends;
  for (int i = 0; i < 1000000; ++i) chain += " + 1";
  for (int i = 0; i < 20000; ++i) ifs += "if true then\n", ends += "end;\n";
  const Case cases[] = {
      {"chain", chain + ";\n", "error: the expression is nested too deeply"},
      {"parentheses", "  x := " + std::string(20000, '(') + "1" + std::string(20000, ')') + ";\n",
       "error: nesting too deep"},
      {"blocks", ifs + "x := 1;\n" + ends, "error: nesting too deep"},
  };
  for (const Case& c : cases) {
    TempDir temp;
    Write(temp.path() / "deep.kz", "program deep;\nvar x: int;\nmain\n" + c.body + "  writeln(x);\nend;\n");
    test::ProcessResult r = Kzc({(temp.path() / "deep.kz").string(), "-o", (temp.path() / "p").string()});
    EXPECT_EQ(r.exitCode, 1) << c.name;
    size_t count = 0;
    for (size_t at = r.error.find(": error: "); at != std::string::npos; at = r.error.find(": error: ", at + 1)) ++count;
    EXPECT_EQ(count, 1u) << c.name << "\n" << r.error.substr(0, 2000);
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.name;
  }
}

// ---- the line table ----

// A statement whose code is longer than a line entry's signed 16-bit size
// (here some 44 KB, and 74 KB) is spread over several entries: an error in
// a statement after it, not the last one, is reported at its own line.
TEST(LineTable, AStatementOfMoreCodeThanOneEntryHoldsKeepsTheLinesAfterIt) {
  for (int items : {900, 1500}) {
    TempDir temp;
    std::string source = "program big;\nvar k: int;\nvar a: array [1..3] of int;\nmain\n  k := 1;\n  writeln(k";
    for (int i = 1; i < items; ++i) source += ", k * " + std::to_string(i) + " + k div " + std::to_string(i + 1);
    source += ");\n  a[k + 3] := 1;\n  writeln(k);\nend;\n";
    Write(temp.path() / "big.kz", source);
    test::ProcessResult built = Kzc({(temp.path() / "big.kz").string(), "-o", (temp.path() / "big").string()});
    ASSERT_EQ(built.exitCode, 0) << built.error;
    test::ProcessResult run = test::RunProcess({(temp.path() / "big").string()});
    EXPECT_EQ(run.exitCode, 14) << items;
    EXPECT_NE(run.error.find("line    7 of module    big  (in procedure big)"), std::string::npos)
        << items << "\n" << run.error;
  }
}

// A module whose statements need more line entries than the module
// record's 16-bit count holds is refused, not given a table cut short.
TEST(LineTable, AModuleOfMoreStatementsThanTheTableHoldsIsAnError) {
  TempDir temp;
  std::string source = "program many;\nvar k: int;\nmain\n";
  for (int i = 0; i < 70000; ++i) source += "  k := 1;\n";
  source += "end;\n";
  Write(temp.path() / "many.kz", source);
  test::ProcessResult r = Kzc({"--emit-c", (temp.path() / "many.kz").string(), "-o", (temp.path() / "many.c").string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.error.find("many.kz:65538:3: error: the module has more statements than its line table holds"),
            std::string::npos)
      << r.error;
}

// ---- the driver ----

TEST(Driver, ExitCodesAndOptions) {
  TempDir temp;
  test::ProcessResult help = Kzc({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("usage: kzc"), std::string::npos);
  test::ProcessResult version = Kzc({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_NE(version.output.find("runtime: build tree"), std::string::npos) << version.output;
  EXPECT_EQ(Kzc({"--no-such-option"}).exitCode, 1);
  EXPECT_EQ(Kzc({}).exitCode, 1);
  EXPECT_EQ(Kzc({(temp.path() / "missing.kz").string(), "-o", (temp.path() / "p").string()}).exitCode, 1);
  fs::path hello = temp.path() / "hello.kz";
  Write(hello, "program hello;\nmain\n  writeln(\"Hello, world\");\nend;\n");
  EXPECT_EQ(Kzc({hello.string()}).exitCode, 1);  // no -o
  test::ProcessResult c = Kzc({"--emit-c", hello.string()});
  EXPECT_EQ(c.exitCode, 0);
  EXPECT_NE(c.output.find("#include <kzrt/kzrt.h>"), std::string::npos);
  EXPECT_NE(c.output.find("KZ_PROGRAM_MAIN(kx_image)"), std::string::npos);
  test::ProcessResult built = Kzc({"-g", hello.string(), "-o", (temp.path() / "hello").string()});
  ASSERT_EQ(built.exitCode, 0) << built.error;
  EXPECT_EQ(test::RunProcess({(temp.path() / "hello").string()}).output, "Hello, world\r\n");
}

// --target: the build's own target builds with its runtime; another target
// without a runtime beside kzc is refused with where kzc looked, and an
// unknown one with the names of the targets.
TEST(Driver, TargetsAndTheirRuntimes) {
  TempDir temp;
  test::ProcessResult version = Kzc({"--version"});
  EXPECT_NE(version.output.find("\ntarget: " KZC_TARGET "\n"), std::string::npos) << version.output;
  fs::path hello = temp.path() / "hello.kz";
  Write(hello, "program hello;\nmain\n  writeln(\"Hello, world\");\nend;\n");
  test::ProcessResult built = Kzc({"--target", KZC_TARGET, hello.string(), "-o", (temp.path() / "hello").string()});
  ASSERT_EQ(built.exitCode, 0) << built.error;
  EXPECT_EQ(test::RunProcess({(temp.path() / "hello").string()}).output, "Hello, world\r\n");

  std::string other = std::string(KZC_TARGET) == "aarch64" ? "i386" : "aarch64";
  test::ProcessResult refused = Kzc({"--target=" + other, hello.string(), "-o", (temp.path() / "other").string()});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.error.find("cannot find the runtime for " + other), std::string::npos) << refused.error;
  EXPECT_FALSE(fs::exists(temp.path() / "other"));
  test::ProcessResult unknown = Kzc({"--target", "vax", hello.string(), "-o", (temp.path() / "p").string()});
  EXPECT_EQ(unknown.exitCode, 1);
  EXPECT_NE(unknown.error.find("unknown target 'vax' (the targets are x86_64, i386, aarch64)"), std::string::npos)
      << unknown.error;
}

// A module compiled alone with -c gives an object file and its interface
// file; a program compiled against the interface links with the object.  A
// module recompiled with another interface makes the program's start-up
// report the version error.
TEST(SeparateCompilation, ModulesCompiledAloneLinkAndCheckTheirVersion) {
  TempDir temp;
  const fs::path& t = temp.path();
  fs::path samples = fs::path(KZRT_SOURCE_DIR) / "samples/guardprog";
  fs::create_directories(t / "lib");
  fs::copy_file(samples / "guardmod.kz", t / "guardmod.kz");
  fs::copy_file(samples / "guardprog.kz", t / "guardprog.kz");
  test::ProcessResult r = Kzc({"-c", (t / "guardmod.kz").string(), "-o", (t / "lib/guardmod.o").string()});
  ASSERT_EQ(r.exitCode, 0) << r.error;
  ASSERT_TRUE(fs::exists(t / "lib/guardmod.kzi"));
  EXPECT_NE(Read(t / "lib/guardmod.kzi").find("export readonly var v: int;"), std::string::npos);
  fs::remove(t / "guardmod.kz");  // the program sees the interface alone
  r = Kzc({"-c", (t / "guardprog.kz").string(), "-I", (t / "lib").string(), "-o", (t / "guardprog.o").string()});
  ASSERT_EQ(r.exitCode, 0) << r.error;
  r = Kzc({(t / "guardprog.o").string(), (t / "lib/guardmod.o").string(), "-o", (t / "prog").string()});
  ASSERT_EQ(r.exitCode, 0) << r.error;
  test::ProcessResult run = test::RunProcess({(t / "prog").string()});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, Read(samples / "expected-output.txt"));

  // Another interface: one more export.
  Write(t / "guardmod.kz", Read(samples / "guardmod.kz") + "export const extra = 1;\n");
  r = Kzc({"-c", (t / "guardmod.kz").string(), "-o", (t / "lib/guardmod.o").string()});
  ASSERT_EQ(r.exitCode, 0) << r.error;
  r = Kzc({(t / "guardprog.o").string(), (t / "lib/guardmod.o").string(), "-o", (t / "stale").string()});
  ASSERT_EQ(r.exitCode, 0) << r.error;
  run = test::RunProcess({(t / "stale").string()});
  EXPECT_EQ(run.exitCode, 65);
  EXPECT_EQ(run.output, "");
  EXPECT_NE(run.error.find("Initialization"), std::string::npos) << run.error;
  EXPECT_NE(run.error.find("guardmod"), std::string::npos) << run.error;
}

// ---- the samples in kz against their C++ twins ----

class KzSample : public testing::TestWithParam<std::string> {};

TEST_P(KzSample, WritesTheBytesOfItsCppTwin) {
  std::string cpp = test::BinPath(GetParam()), kz = test::BinPath(GetParam() + "_kz");
  for (test::Output where : {test::Output::Pipe, test::Output::File}) {
    test::ProcessOptions options;
    options.standardOutput = where;
    test::ProcessResult a = test::RunProcess({cpp}, options), b = test::RunProcess({kz}, options);
    EXPECT_EQ(b.exitCode, 0);
    EXPECT_EQ(b.error, "");
    EXPECT_EQ(b.output, a.output);
    EXPECT_FALSE(b.output.empty());
  }
  test::TerminalResult a = test::RunInTerminal({cpp}, "", ""), b = test::RunInTerminal({kz}, "", "");
  EXPECT_EQ(b.exitCode, 0);
  EXPECT_EQ(b.screen, a.screen);
}

INSTANTIATE_TEST_SUITE_P(Samples, KzSample,
                         testing::Values("guardprog", "prefill1", "prefill2", "textplay1", "textplay2", "textplay3",
                                         "daynames"),
                         Name);

// ---- the example in kz: numstat on its cases ----

// examples/numstat/cases: NAME.out and NAME.exit are what `numstat NAME.txt`
// writes and ends with (the case "missing" has no file, "usage" no
// argument); the program is built by this tree's kzc.
TEST(Example, NumstatSummarisesItsCasesAndReportsBadLinesAndMissingFiles) {
  fs::path dir = fs::path(KZRT_SOURCE_DIR) / "examples" / "numstat";
  TempDir temp;
  std::string program = (temp.path() / "numstat").string();
  test::ProcessResult built = Kzc({(dir / "numstat.kz").string(), "-o", program});
  ASSERT_EQ(built.exitCode, 0) << built.error;
  EXPECT_EQ(built.error, "");
  std::vector<std::string> cases;
  for (const auto& entry : fs::directory_iterator(dir / "cases"))
    if (entry.path().extension() == ".out") cases.push_back(entry.path().stem().string());
  std::sort(cases.begin(), cases.end());
  EXPECT_EQ(cases, (std::vector<std::string>{"bad_line", "blank", "empty", "good", "missing", "usage"}));
  std::string prefix = (dir / "cases").string() + "/";
  for (const std::string& name : cases) {
    SCOPED_TRACE(name);
    std::vector<std::string> argv = {program};
    if (name != "usage") argv.push_back(prefix + name + ".txt");
    test::ProcessResult run = test::RunProcess(argv);
    std::string output = run.output;
    for (size_t at; (at = output.find(prefix)) != std::string::npos;) output.erase(at, prefix.size());
    EXPECT_EQ(output, WithCrLf(Read(dir / "cases" / (name + ".out"))));
    EXPECT_EQ(run.exitCode, std::stoi(Read(dir / "cases" / (name + ".exit"))));
    EXPECT_EQ(run.error, "");
  }
}

// ---- the fuzz corpus through the C compiler ----

// Every input of the front end's seed corpus that kzc accepts gives C that
// the C compiler takes with every warning an error.
TEST(FuzzCorpus, AcceptedProgramsGiveCThatCompilesWithoutWarnings) {
  TempDir temp;
  int accepted = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(KZRT_SOURCE_DIR) / "fuzz/corpus/kzc_front_fuzz")) {
    fs::path c = temp.path() / "module.c";
    test::ProcessResult emitted = Kzc({"--emit-c", entry.path().string(), "-o", c.string()});
    if (emitted.exitCode != 0) continue;
    ++accepted;
    test::ProcessResult cc = test::RunProcess({KZC_C_COMPILER, "-c", "-O2", "-Wall", "-Wextra", "-Werror",
                                               "-I" KZRT_SOURCE_DIR "/include", "-I" KZRT_GENERATED_INCLUDE_DIR, c.string(), "-o",
                                               (temp.path() / "module.o").string()});
    EXPECT_EQ(cc.exitCode, 0) << entry.path() << "\n" << cc.error;
  }
  EXPECT_GT(accepted, 10);
}

}  // namespace
