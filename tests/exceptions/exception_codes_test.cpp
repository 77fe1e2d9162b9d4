/*
 * Pins down the numbering of exceptions and qualifiers, and the tables and lookups built on it.
 * The parent table gives the tree its shape, which the ancestor, kind and category checks rely on.
 * Names come from packed tables by index, and an index past the given maximum yields "?".
 */
#include <gtest/gtest.h>

#include <string>

#include "exceptions/exception_codes.h"

namespace {

// The characters carry no terminator in the table, so the length has to be passed along.
std::string Text(rt::EnumName n) { return std::string(reinterpret_cast<const char*>(n.characters), n.length); }

std::string Name(const uint8_t* table, uint32_t max, uint32_t index) {
  return Text(rt::LookupEnumName(table, max, index));
}

TEST(ExceptionCodes, NumberingFollowsTheTree) {
  EXPECT_EQ(rt::ExcepArrayIndex, 14);
  EXPECT_EQ(rt::ExcepCASE, 29);
  EXPECT_EQ(rt::ExcepTotalWidth, 39);
  EXPECT_EQ(rt::ExcepLocalExtension, 60);
  EXPECT_EQ(rt::ExcepAccessViolation, 61);
  EXPECT_EQ(rt::ExcepLocalLimit, 68);
  EXPECT_EQ(rt::ExcepDivZero, 0x24);
  EXPECT_EQ(rt::ExcepAssertion, 0x30);
  EXPECT_EQ(rt::ExcepNilAccess, 0x31);
  EXPECT_EQ(rt::ExcepIncorrectVersion, 0x37);
  EXPECT_EQ(rt::ExcepLastQualifier, 0x3B);
  // The qualifier fills the low byte and the second argument the byte above it: 0x38 and 1 make
  // 0x0138.
  EXPECT_EQ(rt::QualifierWord(rt::ExcepSupplyError, 1), 0x0138);
}

// A code counts as its own ancestor, and 0 is the ancestor of every code in the table. Code 60 is
// found under 13 and under 1, so the search climbs more than one level. Code 200 lies beyond the
// table and gives false.
TEST(ExceptionCodes, IsA) {
  struct Case {
    uint8_t ancestor, code;
    bool expected;
  } cases[] = {{1, 1, true},  {2, 62, true},  {11, 53, true}, {1, 3, false}, {4, 53, false},
               {0, 0, true},  {0, 68, true},  {3, 0, false},  {5, 22, true}, {2, 14, false},
               {13, 60, true}, {1, 60, true}, {9, 200, false}};
  for (const Case& c : cases) {
    // ExceptionIsA takes a record and finds the code in its first byte.
    uint8_t record[4] = {c.code};
    EXPECT_EQ(rt::ExceptionIsA(c.ancestor, record), c.expected) << int(c.ancestor) << " " << int(c.code);
  }
  // The counter is a uint8_t, so kMaxExceptionCode must stay below 255 for this loop to end.
  for (uint8_t code = 0; code <= rt::kMaxExceptionCode; ++code) EXPECT_TRUE(rt::CodeIsA(0, code));
}

TEST(ExceptionCodes, Names) {
  EXPECT_EQ(Name(rt::QualifierNames, 59, 36), "ExcepDivZero");
  EXPECT_EQ(Name(rt::QualifierNames, 59, 0), "ExcepNoQualifier");
  EXPECT_EQ(Name(rt::QualifierNames, 59, 59), "ExcepLastQualifier");
  EXPECT_EQ(Name(rt::QualifierNames, 59, 60), "?");
  EXPECT_EQ(Name(rt::QualifierNames, 59, 255), "?");
  EXPECT_EQ(Name(rt::ExceptionNames, 68, 68), "ExcepLocalLimit");
  EXPECT_EQ(Name(rt::ExceptionNames, 68, 69), "?");
  EXPECT_EQ(Name(rt::ExceptionNames, 68, 0), "ExcepPredefined");
  EXPECT_EQ(Name(rt::ExceptionNames, 68, 29), "ExcepCASE");
  EXPECT_EQ(Name(rt::ExceptionNames, 68, 0xFFFFFFFF), "?");
  // Reading every name also tests the length bytes: a wrong one would misplace the names after it.
  for (uint32_t i = 0; i <= 68; ++i) EXPECT_EQ(Name(rt::ExceptionNames, 68, i).substr(0, 5), "Excep") << i;
  for (uint32_t i = 0; i <= 59; ++i) EXPECT_EQ(Name(rt::QualifierNames, 59, i).substr(0, 5), "Excep") << i;
}

// Messages show a name without its prefix; "?" stays whole.
TEST(ExceptionCodes, ShownNames) {
  struct Case {
    const uint8_t* table;
    uint32_t max, index;
    const char* shown;
  } cases[] = {{rt::ExceptionNames, 68, 0, "Predefined"}, {rt::ExceptionNames, 68, 29, "CASE"},
               {rt::ExceptionNames, 68, 66, "Termination"}, {rt::ExceptionNames, 68, 69, "?"},
               {rt::QualifierNames, 59, 0x31, "NilAccess"},  {rt::QualifierNames, 59, 255, "?"}};
  for (const Case& c : cases) EXPECT_EQ(Text(rt::ShownEnumName(c.table, c.max, c.index)), c.shown) << c.index;
}

// Entry 0 is the "?" for unknown indexes, one length byte and one character. The name for index 0
// therefore starts at byte 2.
TEST(ExceptionCodes, TablesAreLengthPrefixedBackToBack) {
  EXPECT_EQ(rt::ExceptionNames[0], 1);
  EXPECT_EQ(rt::ExceptionNames[1], '?');
  EXPECT_EQ(rt::ExceptionNames[2], 15);  // "ExcepPredefined"
  // The root is entered as its own parent, so a climb through this table has to stop at 0 by
  // itself.
  EXPECT_EQ(rt::ExceptionParents[0], 0);
  EXPECT_EQ(rt::ExceptionParents[14], 4);
  EXPECT_EQ(rt::ExceptionParents[61], 2);
}

TEST(ExceptionCodes, KindAndCategory) {
  struct Case {
    uint8_t code, kind, category;
  } cases[] = {{rt::ExcepStringIndex, rt::ExcepLanguage, rt::ExcepAccess},
               {rt::ExcepTotalWidth, rt::ExcepLanguage, rt::ExcepFormat},
               {rt::ExcepLocalExtension, rt::ExcepLanguage, rt::ExcepOther},
               {rt::ExcepLanguage, rt::ExcepLanguage, rt::ExcepOther},
               {rt::ExcepVariants, rt::ExcepLanguage, rt::ExcepVariants},
               {rt::ExcepStackOverflow, rt::ExcepSystem, 0},
               {rt::ExcepUser, rt::ExcepUser, 0},
               {rt::ExcepPredefined, rt::ExcepUser, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(rt::KindOf(c.code), c.kind) << int(c.code);
    // The category is compared for language exceptions only; the 0 in the other rows is not an
    // expected result.
    if (c.kind == rt::ExcepLanguage) {
      EXPECT_EQ(rt::CategoryOf(c.code), c.category) << int(c.code);
    }
  }
}

}  // namespace
