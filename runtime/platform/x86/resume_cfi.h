// Call-frame information of the resume code by DWARF expressions, for the
// resume.S of x86-64 and i386 (included by assembly): the canonical frame
// address is the interrupted stack pointer, read from the hand-over block.
//   DW_CFA_def_cfa_expression (0x0f), DW_OP_bregN (0x70 + N), DW_OP_deref (0x06)
//   DW_CFA_expression (0x10): register N is saved at the address computed.
// SAVED_AT takes the offset itself, the slot's macro, and encodes it as
// SLEB128 in one byte or two.
#pragma once

#define CFA_AT(breg, offset) .cfi_escape 0x0f, 0x03, 0x70 + (breg), offset, 0x06
#define SAVED_AT(reg, breg, offset) rt_cfi_saved_at reg, breg, offset

.macro rt_cfi_saved_at reg, breg, offset
.if ((\offset) >= -64) && ((\offset) < 64)
        .cfi_escape 0x10, \reg, 0x02, 0x70 + (\breg), (\offset) & 0x7f
.elseif ((\offset) >= -8192) && ((\offset) < 8192)
        .cfi_escape 0x10, \reg, 0x03, 0x70 + (\breg), ((\offset) & 0x7f) | 0x80, ((\offset) >> 7) & 0x7f
.else
        .error "a saved register's offset beyond two SLEB128 bytes"
.endif
.endm
