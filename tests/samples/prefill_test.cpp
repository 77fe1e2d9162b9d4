#include <gtest/gtest.h>

#include <string>

#include "frames/floating_point.h"
#include "output/real_module.h"
#include "platform/machine.h"
#include "startup/modules.h"
#include "support/process.h"
#include "platform/machine.h"

namespace {

struct SampleCase {
  const char* program;
  std::string output;
};

const SampleCase kSamples[] = {
    {"prefill1",
     "  1000\r\n"
     "cr and cy initialized\r\n"
     "   100 2.500000E+000\r\n"},
    // The real of line 3 only in the call with selector 1; line 5 from the
    // heap record.
    {"prefill2",
     "     0\r\n"
     "   100\r\n"
     " 2.500000E+000\r\n"
     "   200\r\n"
     "   100 2.500000E+000\r\n"},
    // Initial values of cr and cy for which one half of the condition
    // fails: the second line is missing, the others are unchanged.
    {"prefill1_cy_equal",
     "  1000\r\n"
     "   100 2.500000E+000\r\n"},
    {"prefill1_cr_two",
     "  1000\r\n"
     "   100 2.500000E+000\r\n"},
};

class PrefillSample : public testing::TestWithParam<SampleCase> {};

TEST_P(PrefillSample, WritesItsLinesToAPipeAndAFile) {
  for (test::Output where : {test::Output::Pipe, test::Output::File}) {
    test::ProcessOptions options;
    options.standardOutput = where;
    test::ProcessResult r = test::RunProcess({test::BinPath(GetParam().program)}, options);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, GetParam().output);
    EXPECT_EQ(r.error, "");
  }
}

// Standard output and standard error both go to the terminal: what appears
// is the output alone.
TEST_P(PrefillSample, WritesItsLinesToATerminal) {
  test::TerminalResult r = test::RunInTerminal({test::BinPath(GetParam().program)}, "", "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.screen, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(Programs, PrefillSample, testing::ValuesIn(kSamples),
                         [](const testing::TestParamInfo<SampleCase>& info) {
                           return std::string(info.param.program);
                         });

uint16_t ControlWord() { return rt::StoreFloatingPointControl(); }

void LoadControlWord(uint16_t word) { rt::LoadFloatingPointControl(word); }

constexpr uint16_t kStartUpControlWord = 0x037F;  // every exception masked

// The hook of the real-output module in a fresh process: the floating-point
// unit as the process starts it, KZFIL19 not yet initialised.
class RealOutputModuleHook : public testing::Test {
 protected:
  void SetUp() override { LoadControlWord(kStartUpControlWord); }
  void TearDown() override { LoadControlWord(kStartUpControlWord); }
};

TEST_F(RealOutputModuleHook, SetsTheUnitUpOnItsFirstRunOnly) {
  ASSERT_EQ(rt::kzfil19::moduleInitFlag, rt::kModuleNotInitialized);
  EXPECT_TRUE(rt::kzfil19::ModuleInitHook());
  EXPECT_EQ(rt::kzfil19::moduleInitFlag, 0u);
  EXPECT_EQ(ControlWord(), 0x0372);
  EXPECT_EQ(rt::savedControlWord, 0x0372);

  LoadControlWord(kStartUpControlWord);
  EXPECT_FALSE(rt::kzfil19::ModuleInitHook());  // nothing to do
  EXPECT_EQ(ControlWord(), kStartUpControlWord);
  EXPECT_EQ(rt::kzfil19::moduleInitFlag, 0u);
}

TEST_F(RealOutputModuleHook, AwaitedFlagsAreClearFromTheStart) {
  for (uint32_t flag : rt::kzfil19::awaitedModuleFlags) EXPECT_EQ(flag, 0u);
}

// Should one of the modules it waits for not be initialised, the hook does
// nothing: its flag stays set and the unit keeps its state.
TEST_F(RealOutputModuleHook, WaitsForEachAwaitedModule) {
  for (uint32_t& flag : rt::kzfil19::awaitedModuleFlags) {
    flag = rt::kModuleNotInitialized;
    EXPECT_FALSE(rt::kzfil19::ModuleInitHook());
    EXPECT_EQ(rt::kzfil19::moduleInitFlag, rt::kModuleNotInitialized);
    EXPECT_EQ(ControlWord(), kStartUpControlWord);
    EXPECT_EQ(rt::savedControlWord, 0);
    flag = 0;
  }
  EXPECT_TRUE(rt::kzfil19::ModuleInitHook());
  EXPECT_EQ(ControlWord(), 0x0372);
}

}  // namespace
