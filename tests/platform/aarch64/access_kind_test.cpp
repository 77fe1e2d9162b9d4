// The access kind of a data abort on AArch64: decoded from the load or store
// at the pc, taken from the fault's syndrome, and read from a signal context
// whose records hold the syndrome or not.

#include <gtest/gtest.h>
#include <signal.h>
#include <ucontext.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/aarch64/access_kind.h"
#include "platform/os_exceptions.h"
#include "platform/signal_context.h"

namespace {

using rt::XCPT_READ_ACCESS;
using rt::XCPT_UNKNOWN_ACCESS;
using rt::XCPT_WRITE_ACCESS;

// `name` becomes the test's suffix through the lambda of the instantiation, so it must be unique
// in the suite and hold only letters, digits and underscores, as GoogleTest requires.
struct InstructionCase {
  const char* name;
  uint32_t instruction;
  uintptr_t kind;
};

class DecodedAccess : public testing::TestWithParam<InstructionCase> {};

// The instruction word goes straight to the decoder, with no signal context or readable pc needed.
// A failure here is one of decoding alone, while SignalAccess below covers the choice between
// decoding and syndrome.
TEST_P(DecodedAccess, IsTheInstructionsKind) {
  EXPECT_EQ(rt::AccessKindOfInstruction(GetParam().instruction), GetParam().kind);
}

// The encodings as the assembler gives them.
INSTANTIATE_TEST_SUITE_P(
    Forms, DecodedAccess,
    testing::Values(
        InstructionCase{"ldr_w_unsigned_offset", 0xb9400041, XCPT_READ_ACCESS},
        InstructionCase{"ldr_x_pre_index", 0xf8408c41, XCPT_READ_ACCESS},
        InstructionCase{"ldr_x_post_index", 0xf8408441, XCPT_READ_ACCESS},
        InstructionCase{"ldrb_register_offset", 0x38636841, XCPT_READ_ACCESS},
        InstructionCase{"ldrsh_x", 0x79800441, XCPT_READ_ACCESS},
        InstructionCase{"ldursw", 0xb89fc041, XCPT_READ_ACCESS},
        InstructionCase{"ldur_x", 0xf85fd041, XCPT_READ_ACCESS},
        InstructionCase{"ldtr_w", 0xb8400841, XCPT_READ_ACCESS},
        InstructionCase{"str_w", 0xb9000041, XCPT_WRITE_ACCESS},
        InstructionCase{"str_x_pre_index", 0xf8008c41, XCPT_WRITE_ACCESS},
        InstructionCase{"strb_register_offset", 0x38237841, XCPT_WRITE_ACCESS},
        InstructionCase{"sturh", 0x781ff041, XCPT_WRITE_ACCESS},
        InstructionCase{"sttr_x", 0xf8000841, XCPT_WRITE_ACCESS},
        InstructionCase{"ldr_q", 0x3dc00041, XCPT_READ_ACCESS},
        InstructionCase{"str_q", 0x3d800041, XCPT_WRITE_ACCESS},
        InstructionCase{"ldr_d", 0xfd400441, XCPT_READ_ACCESS},
        InstructionCase{"str_s", 0xbd000441, XCPT_WRITE_ACCESS},
        InstructionCase{"stur_b", 0x3c1ff041, XCPT_WRITE_ACCESS},
        InstructionCase{"ldr_h_register_offset", 0x7c636841, XCPT_READ_ACCESS},
        InstructionCase{"str_d_register_offset", 0xfc237841, XCPT_WRITE_ACCESS},
        InstructionCase{"ldp_x", 0xa9400861, XCPT_READ_ACCESS},
        InstructionCase{"stp_x_pre_index", 0xa9bf0861, XCPT_WRITE_ACCESS},
        InstructionCase{"ldp_q_post_index", 0xacc10861, XCPT_READ_ACCESS},
        InstructionCase{"stp_d", 0x6d000861, XCPT_WRITE_ACCESS},
        InstructionCase{"ldnp_x", 0xa8400861, XCPT_READ_ACCESS},
        InstructionCase{"stnp_w", 0x28000861, XCPT_WRITE_ACCESS},
        InstructionCase{"ldpsw", 0x69400861, XCPT_READ_ACCESS},
        InstructionCase{"ldr_x_literal", 0x58000001, XCPT_READ_ACCESS},
        InstructionCase{"ldr_q_literal", 0x9c000001, XCPT_READ_ACCESS},
        InstructionCase{"ldrsw_literal", 0x98000001, XCPT_READ_ACCESS},
        InstructionCase{"ldxr", 0xc85f7c41, XCPT_READ_ACCESS},
        InstructionCase{"stxr", 0xc8037c41, XCPT_WRITE_ACCESS},
        InstructionCase{"ldaxr", 0x885ffc41, XCPT_READ_ACCESS},
        InstructionCase{"stlxr", 0x8803fc41, XCPT_WRITE_ACCESS},
        InstructionCase{"ldar", 0xc8dffc41, XCPT_READ_ACCESS},
        InstructionCase{"stlr", 0xc89ffc41, XCPT_WRITE_ACCESS},
        InstructionCase{"ldxp", 0xc87f0861, XCPT_READ_ACCESS},
        InstructionCase{"stxp", 0xc8240861, XCPT_WRITE_ACCESS},
        InstructionCase{"ld1_multiple", 0x4c407041, XCPT_READ_ACCESS},
        InstructionCase{"st1_multiple_post_index", 0x4c9fa041, XCPT_WRITE_ACCESS},
        InstructionCase{"ld1_single", 0x0d409041, XCPT_READ_ACCESS},
        InstructionCase{"st1_single", 0x0d008441, XCPT_WRITE_ACCESS},
        InstructionCase{"ld1r", 0x4d40c841, XCPT_READ_ACCESS},
        // Compare-and-swap and the atomic operations read and write.
        InstructionCase{"cas", 0xc8a17c62, XCPT_WRITE_ACCESS},
        InstructionCase{"casal", 0x88e1fc62, XCPT_WRITE_ACCESS},
        InstructionCase{"casp", 0x48207c82, XCPT_WRITE_ACCESS},
        InstructionCase{"ldadd", 0xf8210062, XCPT_WRITE_ACCESS},
        InstructionCase{"stadd", 0xb821007f, XCPT_WRITE_ACCESS},
        InstructionCase{"swp", 0xf8218062, XCPT_WRITE_ACCESS},
        InstructionCase{"ldapr", 0xf8bfc041, XCPT_READ_ACCESS},
        InstructionCase{"ldapur", 0xd95f8041, XCPT_READ_ACCESS},
        InstructionCase{"stlur", 0x99004041, XCPT_WRITE_ACCESS},
        InstructionCase{"dc_zva", 0xd50b7422, XCPT_WRITE_ACCESS},
        InstructionCase{"add_is_none", 0x8b030041, XCPT_UNKNOWN_ACCESS},
        InstructionCase{"branch_is_none", 0x14000000, XCPT_UNKNOWN_ACCESS},
        InstructionCase{"brk_is_none", 0xd4200000, XCPT_UNKNOWN_ACCESS}),
    [](const testing::TestParamInfo<InstructionCase>& info) { return std::string(info.param.name); });

struct SyndromeCase {
  const char* name;
  // A value of the ESR_EL1 layout: the exception class in bits 26 to 31, and for a data abort WnR,
  // set for a write, in bit 6.
  uint64_t syndrome;
  uintptr_t kind;
};

class SyndromeAccess : public testing::TestWithParam<SyndromeCase> {};

TEST_P(SyndromeAccess, IsTheSyndromesKind) {
  EXPECT_EQ(rt::AccessKindFromSyndrome(GetParam().syndrome), GetParam().kind);
}

// The first two cases differ in bit 6 alone: 0x92000046 >> 26 is 0x24, a data abort, and its 0x40
// makes it a write; 0x92000006 lacks that bit and is a read. 0x82000006 has class 0x20, an
// instruction abort, which counts as a read. 0x9a000040 has class 0x26 and bit 6 set, yet must
// stay unknown, so a decoder that tested the bit before the class would fail here.
INSTANTIATE_TEST_SUITE_P(
    Classes, SyndromeAccess,
    testing::Values(SyndromeCase{"data_abort_read", 0x92000006, XCPT_READ_ACCESS},
                    SyndromeCase{"data_abort_write", 0x92000046, XCPT_WRITE_ACCESS},
                    SyndromeCase{"instruction_abort", 0x82000006, XCPT_READ_ACCESS},
                    // WnR means nothing outside a data abort.
                    SyndromeCase{"alignment_of_sp", 0x9a000040, XCPT_UNKNOWN_ACCESS},
                    SyndromeCase{"breakpoint", 0xf2000000, XCPT_UNKNOWN_ACCESS}),
    [](const testing::TestParamInfo<SyndromeCase>& info) { return std::string(info.param.name); });

// A signal context built as the kernel lays it out: an FPSIMD record, an
// ESR record when `syndrome` is nonzero (directly, or in the area that an
// EXTRA record designates), and the terminating record.
struct ContextCase {
  const char* name;
  // Zero leaves the ESR record out, so the kind has to come from the instruction at the pc.
  uint64_t syndrome;
  // Has an effect only with a nonzero syndrome; otherwise neither the EXTRA nor the ESR record is
  // written.
  bool throughExtra;
  uintptr_t kind;
};

class SignalAccess : public testing::TestWithParam<ContextCase> {};

// Writes just the eight-byte header and moves `at` to the next record. The caller must store a
// payload, from offset 8 on, before the call, since `at` no longer points to the record
// afterwards. A size of 0 leaves `at` where it is, which suits the terminator.
void PutRecord(uint8_t*& at, uint32_t magic, uint32_t size) {
  std::memcpy(at, &magic, 4);
  std::memcpy(at + 4, &size, 4);
  at += size;
}

// The pc points to a load in every case, so decoding alone would give a read. The cases with a
// syndrome carry that of a write; a result of write therefore proves that the syndrome was found
// and preferred.
TEST_P(SignalAccess, TakesTheSyndromeOverTheInstruction) {
  const ContextCase& c = GetParam();
  // Data that is never executed, but it must lie in readable memory, because the case without a
  // syndrome decodes the word at the pc.
  static const uint32_t load = 0xb9400041;  // ldr w1, [x2]: a read
  alignas(16) static uint8_t extraArea[64];
  static ucontext_t uc;
  // Both buffers are static and shared by the cases run in one process; without clearing, records
  // of an earlier case could be found in a later one.
  std::memset(&uc, 0, sizeof uc);
  std::memset(extraArea, 0, sizeof extraArea);
  uc.uc_mcontext.pc = reinterpret_cast<uintptr_t>(&load);
  uint8_t* at = reinterpret_cast<uint8_t*>(uc.uc_mcontext.__reserved);
  // 528 is the 8-byte header, 4 bytes each of FPSR and FPCR, and 32 registers of 16 bytes. The
  // payload stays zero.
  PutRecord(at, 0x46508001, 528);  // FPSIMD
  if (c.syndrome != 0) {
    uint8_t* esrAt = at;
    if (c.throughExtra) {
      uint64_t data = reinterpret_cast<uintptr_t>(extraArea);
      uint32_t size = sizeof extraArea;
      // The EXTRA payload is the area's address at offset 8 and its size in bytes at offset 16;
      // padded, the record takes 32 bytes.
      std::memcpy(at + 8, &data, 8);
      std::memcpy(at + 16, &size, 4);
      PutRecord(at, 0x45585401, 32);  // EXTRA
      // The ESR record takes the first 16 bytes of the area; the zeros after it, left by the
      // memset, serve as the area's own terminator.
      esrAt = extraArea;
    }
    std::memcpy(esrAt + 8, &c.syndrome, 8);
    PutRecord(esrAt, 0x45535201, 16);  // ESR
    // A direct ESR record lies in the main list, so the terminator goes after it, at offset 528 +
    // 16 = 544. With EXTRA, `at` is already past that record, at 528 + 32 = 560, and must not
    // follow `esrAt` into the other area.
    if (!c.throughExtra) at = esrAt;
  }
  PutRecord(at, 0, 0);
  siginfo_t info{};
  // An address outside the page of `load`: a fault in the pc's own page counts as an instruction
  // fetch, as the last test shows, and would be a read whatever the records say.
  info.si_addr = reinterpret_cast<void*>(0x5000);
  rt::ContextRecord context{};
  // Fills `context` from the signal's state first, as ReadMachineFault is then handed the same
  // record.
  rt::ContextFromSignal(uc, &context);
  rt::MachineFault fault = rt::ReadMachineFault(SIGSEGV, info, uc, &context);
  EXPECT_EQ(fault.trap, rt::MachineTrap::PageFault);
  EXPECT_EQ(fault.accessKind, c.kind);
  // The FPSIMD record is present in every case, so the flag is expected whichever records follow
  // it.
  EXPECT_TRUE(context.flags & rt::CONTEXT_FLOATING_POINT);
}

INSTANTIATE_TEST_SUITE_P(
    Records, SignalAccess,
    testing::Values(ContextCase{"no_syndrome_decodes_the_load", 0, false, XCPT_READ_ACCESS},
                    ContextCase{"syndrome_of_a_write", 0x92000046, false, XCPT_WRITE_ACCESS},
                    ContextCase{"syndrome_in_the_extra_area", 0x92000046, true, XCPT_WRITE_ACCESS}),
    [](const testing::TestParamInfo<ContextCase>& info) { return std::string(info.param.name); });

TEST(SignalAccess, AFaultInThePcsPageIsAnInstructionFetch) {
  static ucontext_t uc;
  // The zeroed record area begins with a terminator, magic 0 and size 0, so there is no syndrome
  // to take the kind from.
  std::memset(&uc, 0, sizeof uc);
  uc.uc_mcontext.pc = 0x7000'0010;  // unmapped: the instruction is never read
  siginfo_t info{};
  info.si_addr = reinterpret_cast<void*>(0x7000'0010);
  rt::ContextRecord context{};
  rt::ContextFromSignal(uc, &context);
  EXPECT_EQ(rt::ReadMachineFault(SIGSEGV, info, uc, &context).accessKind, XCPT_READ_ACCESS);
}

}  // namespace
