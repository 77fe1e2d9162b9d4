/*
 * Checks records that write somewhere other than a file: into a caller's area, or to a procedure
 * one character at a time. A string target goes through BeginWriteStr, the writes, then
 * EndWriteStr, which returns the length and is where an overflow gets reported. Each test runs on
 * the program stack after the heap is set up.
 */
#include <gtest/gtest.h>

#include <string>

#include "files/file_list.h"
#include "memory/heap.h"
#include "output/string_target.h"
#include "output/write_path.h"
#include "output/write_statements.h"
#include "support/catch.h"
#include "support/program_stack.h"

namespace {

template <class F>
void WithHeap(F&& body) {
  test::OnProgramStack([&] {
    rt::HeapInit();
    body();
  });
}

TEST(StringTarget, FillsTheAreaAndIsNotListed) {
  WithHeap([] {
    uint8_t area[8] = {};
    rt::FileRecord target;
    rt::BeginWriteStr(&target, 5, area);
    EXPECT_FALSE(rt::IsFileListed(&target));
    EXPECT_EQ(target.kind, rt::kFileUndefined);
    EXPECT_EQ(target.flags, rt::kFlagStringTarget);
    EXPECT_EQ(target.handle, -1);
    rt::WriteString(&target, 2, 2, "ab");
    EXPECT_EQ(rt::EndWriteStr(false, &target), 2);
    // Beginning again on the same record starts over at the front of the area, so "cd" replaces
    // "ab". Ending with true then fills the rest with blanks and returns 5 instead of 2.
    rt::BeginWriteStr(&target, 5, area);
    rt::WriteString(&target, 2, 2, "cd");
    EXPECT_EQ(rt::EndWriteStr(true, &target), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(area), 5), "cd   ");
  });
}

TEST(StringTarget, DroppedCharactersRaiseWritestrAtTheEnd) {
  WithHeap([] {
    uint8_t area[4] = {};
    rt::FileRecord target;
    rt::BeginWriteStr(&target, 3, area);
    test::Caught c = test::Protect([&] { rt::WriteString(&target, 4, 4, "wxyz"); });
    EXPECT_FALSE(c.taken);  // nothing is reported while writing
    c = test::Protect([&] { rt::EndWriteStr(false, &target); });
    ASSERT_TRUE(c.taken);
    EXPECT_EQ(c.code, rt::ExcepWritestr);
    EXPECT_EQ(c.text, "");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(area), 3), "wxy");
  });
}

// Global because Collect is passed as a plain function pointer and cannot capture a local.
std::string handed;
void Collect(uint8_t c, rt::FileRecord*) { handed += static_cast<char>(c); }

TEST(ProcedureTarget, IsATextRecordOpenForWritingThatIsNotListed) {
  WithHeap([] {
    rt::FileRecord target;
    rt::SetOutputProcedure(&target, Collect);
    EXPECT_FALSE(rt::IsFileListed(&target));
    EXPECT_EQ(target.kind, rt::kFileText);
    EXPECT_EQ(target.mode, rt::kModeWrite);
    EXPECT_EQ(target.flags, rt::kFlagProcedureTarget);
    rt::BeginWriteText(&target);
    rt::WriteString(&target, 2, 3, "ok");
    rt::Writeln(&target);
    EXPECT_EQ(handed, " ok\r\n");
  });
}

}  // namespace
