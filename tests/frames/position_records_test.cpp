#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frames/position_records.h"

namespace {

// A synthetic module: a module record, then a procedure record that links
// forward to another, which links back to the module; and a line table.
struct alignas(8) SyntheticModule {
  uint8_t bytes[256] = {};
  uint32_t lines[5] = {};

  uint8_t* module() { return bytes; }
  uint8_t* procedure() { return bytes + 128; }
  uint8_t* second() { return bytes + 64; }

  SyntheticModule() {
    // Line table: first entry starts the running address at +0x100 (line 10);
    // then +0x10 (line 11), +0x20 (line 14), +0x08 (line 20).
    lines[0] = (0x100u << 16) | 10;
    lines[1] = (0x10u << 16) | 11;
    lines[2] = (0x20u << 16) | 14;
    lines[3] = (0x08u << 16) | 20;
    rt::ModuleRecordHeader header{lines, 3};
    std::memcpy(module(), &header, sizeof header);
    PutName(module() + rt::kModuleNameOffset, "GUARDMOD");
    // The second procedure links forward to the first, which links back.
    Link(second(), static_cast<int32_t>(procedure() - second()));
    PutName(second() + rt::kProcedureNameOffset, "Inner");
    Link(procedure(), static_cast<int32_t>(module() - procedure()));
    PutName(procedure() + rt::kProcedureNameOffset, "Report");
  }
  static void Link(uint8_t* record, int32_t offset) { std::memcpy(record, &offset, 4); }
  static void PutName(uint8_t* at, const char* name) {
    at[0] = static_cast<uint8_t>(std::strlen(name));
    std::memcpy(at + 1, name, at[0]);
  }
  const void* Address(uintptr_t offset) { return module() + offset; }
};

std::string Name(const uint8_t* s) { return s ? std::string(reinterpret_cast<const char*>(s + 1), s[0]) : "<none>"; }

TEST(PositionRecords, NamesTheProcedureAndTheModule) {
  SyntheticModule m;
  rt::SourcePosition p = rt::ReadPositionRecord(m.second(), m.Address(0x105));
  EXPECT_EQ(Name(p.procedureName), "Inner");
  EXPECT_EQ(Name(p.moduleName), "GUARDMOD");
  p = rt::ReadPositionRecord(m.procedure(), m.Address(0x105));
  EXPECT_EQ(Name(p.procedureName), "Report");
  EXPECT_EQ(Name(p.moduleName), "GUARDMOD");
}

TEST(PositionRecords, LooksUpLines) {
  SyntheticModule m;
  struct Case {
    uintptr_t offset;
    uint32_t line;
  } cases[] = {
      {0x0FF, 0},   // before the first code address
      {0x100, 10},  // equal to the running address counts as the entry before
      {0x110, 10},  // a return address just past a call
      {0x111, 11},
      {0x130, 11},
      {0x131, 14},
      {0x138, 14},
      {0x139, 20},  // the entries ran out: the last line read
      {0x500, 20},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::LookUpLine(m.module(), m.Address(c.offset)), c.line) << c.offset;
}

TEST(PositionRecords, SelfLinkedRecordNamesNothing) {
  SyntheticModule m;
  SyntheticModule::Link(m.procedure(), 0);
  rt::SourcePosition p = rt::ReadPositionRecord(m.procedure(), m.Address(0x105));
  EXPECT_EQ(p.moduleName, nullptr);
  EXPECT_EQ(p.line, 0u);
}

}  // namespace
