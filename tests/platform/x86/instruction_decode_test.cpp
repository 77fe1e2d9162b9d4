// The decoders of the trap repairs on x86, instruction bytes to length: the
// division (#DE, completed as a division by one) in 64-bit and 32-bit code,
// decoded in both widths on either target, and the bound instruction (#BR,
// skipped), which only 32-bit code has.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/x86/bound_decode.h"
#include "platform/x86/division_decode.h"

namespace {

using rt::CodeWidth;

// What follows the instruction is never read as part of it.
std::vector<uint8_t> Padded(std::vector<uint8_t> bytes) {
  // Fills up to 16 bytes, one more than the longest x86 instruction, so a decoder that reads on
  // past a short row still stays inside the buffer. A row of more than 16 bytes would be cut here;
  // the prefix-only rows use exactly 16.
  bytes.resize(16, 0xCC);
  return bytes;
}

// One instruction and what the decoder must report for it. The last three fields are compared only
// when isDivision is true, so rejected rows carry zeros there.
struct DivisionCase {
  const char* name;
  CodeWidth width;
  std::vector<uint8_t> bytes;
  bool isDivision;
  // The length counts the prefixes, the opcode, the ModRM and SIB bytes and the displacement. For
  // 48 F7 BC 8B with four displacement bytes that is 1 + 1 + 1 + 1 + 4 = 8, and the 48 prefix
  // makes the operand 64 bits wide.
  uint8_t length, operandBits;
  bool isSigned;
};

// Holds no state; the name joins the test body to the table of instructions below.
class DecodeDivision : public testing::TestWithParam<DivisionCase> {};

TEST_P(DecodeDivision, FindsLengthAndOperandSize) {
  const DivisionCase& c = GetParam();
  std::vector<uint8_t> code = Padded(c.bytes);
  // Starts from zeros, so a field that the decoder leaves unset shows up as a mismatch against the
  // nonzero lengths and sizes of the accepted rows.
  rt::DivisionInstruction division{};
  // The verdict is checked first and ends the row on a mismatch, because the fields mean nothing
  // when the decoder and the table disagree on it.
  ASSERT_EQ(rt::DecodeDivision(code.data(), &division, c.width), c.isDivision);
  if (!c.isDivision) return;
  EXPECT_EQ(division.length, c.length);
  EXPECT_EQ(division.operandBits, c.operandBits);
  EXPECT_EQ(division.isSigned, c.isSigned);
}

constexpr CodeWidth k64 = CodeWidth::Bits64;
constexpr CodeWidth k32 = CodeWidth::Bits32;

// The middle three bits of ModRM tell the operations that share an opcode apart: F1 holds 6
// (unsigned division), FD holds 7 (signed), while E1 holds 4 and D8 holds 3, which are rejected.
// The top two bits and the low three set the displacement. In F7 34 25 the SIB byte has base 5
// under mode 0, which means no base and four displacement bytes, 7 in all. The last argument turns
// each row's name into the test name, so names must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Forms, DecodeDivision,
    testing::Values(
        // 64-bit code.
        DivisionCase{"div_ecx", k64, {0xF7, 0xF1}, true, 2, 32, false},
        DivisionCase{"idiv_r13", k64, {0x49, 0xF7, 0xFD}, true, 3, 64, true},
        DivisionCase{"div_sil", k64, {0x40, 0xF6, 0xF6}, true, 3, 8, false},
        DivisionCase{"idiv_r9w", k64, {0x66, 0x41, 0xF7, 0xF9}, true, 4, 16, true},
        DivisionCase{"div_rsp_disp8", k64, {0xF7, 0x74, 0x24, 0x08}, true, 4, 32, false},
        DivisionCase{"idiv_sib_disp32", k64, {0x48, 0xF7, 0xBC, 0x8B, 0x00, 0x01, 0x00, 0x00}, true, 8, 64, true},
        DivisionCase{"div_rip", k64, {0x48, 0xF7, 0x35, 0x10, 0x20, 0x30, 0x40}, true, 7, 64, false},
        DivisionCase{"div_sib_no_base", k64, {0xF7, 0x34, 0x25, 0x00, 0x10, 0x00, 0x00}, true, 7, 32, false},
        DivisionCase{"div_rbp_base_disp8", k64, {0xF7, 0x75, 0xF8}, true, 3, 32, false},
        DivisionCase{"div_disp32", k64, {0xF7, 0xB0, 0x00, 0x01, 0x00, 0x00}, true, 6, 32, false},
        DivisionCase{"idiv_segment_rex", k64, {0x3E, 0x41, 0xF7, 0x3C, 0x24}, true, 5, 32, true},
        // 67 selects 32-bit addressing, of the same form.
        DivisionCase{"div_address_size", k64, {0x67, 0xF7, 0x36}, true, 3, 32, false},
        DivisionCase{"div_address_size_sib", k64, {0x67, 0xF7, 0x74, 0x24, 0x08}, true, 5, 32, false},
        DivisionCase{"rex_w_after_66", k64, {0x66, 0x48, 0xF7, 0xF1}, true, 4, 64, false},
        DivisionCase{"rex_before_66_ignored", k64, {0x48, 0x66, 0xF7, 0xF1}, true, 4, 16, false},
        DivisionCase{"div_ah", k64, {0xF6, 0xF4}, true, 2, 8, false},
        DivisionCase{"mul_is_not", k64, {0xF7, 0xE1}, false, 0, 0, false},
        DivisionCase{"neg_is_not", k64, {0xF7, 0xD8}, false, 0, 0, false},
        DivisionCase{"other_opcode", k64, {0x8B, 0x01}, false, 0, 0, false},
        DivisionCase{
            "only_prefixes",
            k64,
            {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0xF7, 0xF1},
            false,
            0,
            0,
            false},
        // 32-bit code: 48 is a decrement, not REX.W.
        DivisionCase{"i386_div_ecx", k32, {0xF7, 0xF1}, true, 2, 32, false},
        DivisionCase{"i386_dec_is_not_rex", k32, {0x48, 0xF7, 0xF1}, false, 0, 0, false},
        DivisionCase{"i386_div_sib_no_base", k32, {0xF7, 0x34, 0x8D, 0x00, 0x10, 0x00, 0x00}, true, 7, 32, false},
        DivisionCase{"i386_idiv_word", k32, {0x66, 0xF7, 0x7D, 0x08}, true, 4, 16, true},
        // 67 selects 16-bit addressing: no SIB, 16-bit displacements.
        DivisionCase{"i386_div_disp16", k32, {0x67, 0xF7, 0x36, 0x34, 0x12}, true, 5, 32, false},
        DivisionCase{"i386_div_bx_si", k32, {0x67, 0xF7, 0x30}, true, 3, 32, false},
        DivisionCase{"i386_div_si_disp8", k32, {0x67, 0xF7, 0x74, 0x08}, true, 4, 32, false},
        DivisionCase{"i386_idiv_bx_disp16", k32, {0x67, 0xF7, 0xBF, 0x00, 0x10}, true, 5, 32, true},
        DivisionCase{"i386_div_word_bp_disp16", k32, {0x66, 0x67, 0xF7, 0xB6, 0x00, 0x10}, true, 6, 16, false},
        DivisionCase{"i386_div8_bp_disp8", k32, {0x67, 0xF6, 0x76, 0xFC}, true, 4, 8, false}),
    [](const testing::TestParamInfo<DivisionCase>& info) { return std::string(info.param.name); });

// One bound instruction and its expected decoding. There is no width field, since DecodeBound
// takes none, and the numbers after isBound are compared only for accepted rows.
struct BoundCase {
  const char* name;
  std::vector<uint8_t> bytes;
  bool isBound;
  // The checked register is the middle three bits of ModRM: 8B is 10 001 011 in binary, which
  // gives register 1.
  uint8_t length, checkedRegister, operandBits;
};

class DecodeBound : public testing::TestWithParam<BoundCase> {};

TEST_P(DecodeBound, FindsLengthAndCheckedRegister) {
  const BoundCase& c = GetParam();
  std::vector<uint8_t> code = Padded(c.bytes);
  // Zeros here cannot reveal an unset checkedRegister in rows that expect register 0; the rows
  // with registers 1, 2, 3, 6 and 7 do that.
  rt::BoundInstruction bound{};
  ASSERT_EQ(rt::DecodeBound(code.data(), &bound), c.isBound);
  // A correctly rejected row is finished, as its remaining numbers are only placeholders.
  if (!c.isBound) return;
  EXPECT_EQ(bound.length, c.length);
  EXPECT_EQ(bound.checkedRegister, c.checkedRegister);
  EXPECT_EQ(bound.operandBits, c.operandBits);
}

// Lengths add up as for the divisions. In 26 66 62 54 24 04 two prefixes, the opcode, ModRM, SIB
// and one displacement byte make 6; ModRM 54 is 01 010 100, so register 2 is checked, and the 66
// prefix makes it 16 bits wide. Under 67 there is no SIB byte: in 67 62 36 34 12 the ModRM byte 36
// calls for a two-byte displacement, which gives 5.
INSTANTIATE_TEST_SUITE_P(
    Forms, DecodeBound,
    testing::Values(
        BoundCase{"ecx_base", {0x62, 0x01}, true, 2, 0, 32},
        BoundCase{"esp_base_disp8", {0x62, 0x44, 0x24, 0x08}, true, 4, 0, 32},
        BoundCase{"ebx_base_disp32", {0x62, 0x8B, 0x00, 0x01, 0x00, 0x00}, true, 6, 1, 32},
        BoundCase{"disp32", {0x62, 0x15, 0x00, 0x10, 0x00, 0x00}, true, 6, 2, 32},
        // A SIB byte without base register has a 32-bit displacement.
        BoundCase{"sib_no_base", {0x62, 0x04, 0x8D, 0x00, 0x10, 0x00, 0x00}, true, 7, 0, 32},
        BoundCase{"sib_ebp_base_disp8", {0x62, 0x5C, 0x25, 0xF8}, true, 4, 3, 32},
        BoundCase{"sib_base_5_with_disp8_is_ebp", {0x62, 0x7C, 0x05, 0x10}, true, 4, 7, 32},
        // Prefixes: operand size (a 16-bit register), segments, several.
        BoundCase{"word", {0x66, 0x62, 0x06}, true, 3, 0, 16},
        BoundCase{"segment", {0x3E, 0x62, 0x0B}, true, 3, 1, 32},
        BoundCase{"segment_word_sib", {0x26, 0x66, 0x62, 0x54, 0x24, 0x04}, true, 6, 2, 16},
        BoundCase{"fs_sib_no_base", {0x64, 0x62, 0x34, 0x25, 0x00, 0x00, 0x00, 0x00}, true, 8, 6, 32},
        // 67: 16-bit addressing.
        BoundCase{"disp16", {0x67, 0x62, 0x36, 0x34, 0x12}, true, 5, 6, 32},
        BoundCase{"bx_si_disp8", {0x67, 0x62, 0x40, 0x08}, true, 4, 0, 32},
        BoundCase{"bp_di_disp16", {0x67, 0x66, 0x62, 0x8B, 0x00, 0x10}, true, 6, 1, 16},
        // The register form is no valid instruction (it never traps as #BR): its two bytes.
        BoundCase{"register_operand", {0x62, 0xC1}, true, 2, 0, 32},
        // Not a bound instruction.
        BoundCase{"other_opcode", {0x8B, 0x01}, false, 0, 0, 0},
        BoundCase{
            "only_prefixes",
            {0x3E, 0x3E, 0x3E, 0x3E, 0x3E, 0x3E, 0x3E, 0x3E, 0x3E, 0x3E, 0x3E, 0x3E, 0x3E, 0x3E, 0x62, 0x01},
            false,
            0,
            0,
            0}),
    [](const testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

}  // namespace
