// Call-frame information of the resume code by DWARF expressions, for the
// resume.S of x86-64 and i386 (included by assembly): the canonical frame
// address is the interrupted stack pointer, read from the hand-over block.
//   DW_CFA_def_cfa_expression (0x0f), DW_OP_bregN (0x70 + N), DW_OP_deref (0x06)
//   DW_CFA_expression (0x10): register N is saved at the address computed
//   (an offset of one or two SLEB128 bytes).
#pragma once

#define CFA_AT(breg, offset) .cfi_escape 0x0f, 0x03, 0x70 + (breg), offset, 0x06
#define SAVED_AT(reg, breg, offset) .cfi_escape 0x10, reg, 0x02, 0x70 + (breg), offset
#define SAVED_AT2(reg, breg, o1, o2) .cfi_escape 0x10, reg, 0x03, 0x70 + (breg), o1, o2
