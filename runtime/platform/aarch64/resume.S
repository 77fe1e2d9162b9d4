// ResumeAfterSystemException: the interrupted thread signals the exception of
// a processor fault on its own stack, for AArch64.
//
// Entered through the context that the exception handler rewrote, with
//   x0 = the exception record, whose frame field holds x0's own value;
//   sp = the hand-over block: [sp] = the interrupted stack pointer,
//        [sp + 8] = the stack line to release when the exception is
//        continued, or 0.
// Builds a frame whose frame record holds the interrupted frame pointer and
// the record's address; saves every general register, NZCV and the
// floating-point and vector state; calls rt_signal_resumed_exception with the
// record and the hand-over block; and restores the floating-point state.
//
// No branch can restore all 31 general registers, the stack pointer and the
// flags at once: br and ret need a register that holds the target.  So the
// return is a trap: `brk` at rt_resume_return_trap, whose signal handler
// copies the saved registers, the interrupted stack pointer, the flags and
// the record's address (as the pc) into the signal context; the return from
// the signal installs them all.  The vector state is already restored then
// and passes through the signal unchanged.

#include "arch/resume_layout.h"

// Call-frame information by DWARF expressions.  The canonical frame address
// is the interrupted stack pointer, read from the hand-over block; every
// register lies at a fixed offset from the stack pointer once the frame is
// built.  The return address goes in a column of its own (96), so that x30
// keeps the interrupted code's value in the unwound frame.
//   DW_CFA_def_cfa_expression (0x0f), DW_CFA_expression (0x10),
//   DW_OP_breg0 (0x70), DW_OP_breg31 (0x8f, sp), DW_OP_deref (0x06).
// Offsets below 8192 as two-byte SLEB128.
#define SLEB2(v) (((v) & 0x7f) | 0x80), ((v) >> 7)
#define CFA_AT_SP(offset) .cfi_escape 0x0f, 0x04, 0x8f, SLEB2(offset), 0x06
#define SAVED_AT_SP(reg, offset) .cfi_escape 0x10, reg, 0x03, 0x8f, SLEB2(offset)
#define SAVED_AT_X0(reg, offset) .cfi_escape 0x10, reg, 0x02, 0x70, offset
#define DW_RETURN 96
#define DW_V(n) (64 + (n))

#define FRAME_SIZE RT_RESUME_HAND_OVER

.macro SAVE_PAIR a, b
        stp     x\a, x\b, [sp, #RT_RESUME_SLOT_X(\a)]
        SAVED_AT_SP(\a, RT_RESUME_SLOT_X(\a))
        SAVED_AT_SP(\b, RT_RESUME_SLOT_X(\b))
.endm

// Stores (stp) or loads (ldp) q<first> and the next one.
.macro Q_REGISTERS op, first, second
        \op     q\first, q\second, [sp, #RT_RESUME_SLOT_Q(\first)]
.endm
.macro Q_PAIR op, first
        .altmacro
        Q_REGISTERS \op, \first, %(\first + 1)
        .noaltmacro
.endm

        .text
        .globl  ResumeAfterSystemException
        .type   ResumeAfterSystemException, %function
        .globl  rt_resume_return_trap
        .p2align 4
ResumeAfterSystemException:
        .cfi_startproc simple
        .cfi_signal_frame
        .cfi_return_column DW_RETURN
        CFA_AT_SP(0)
        SAVED_AT_X0(DW_RETURN, RT_RECORD_ADDRESS)
        SAVED_AT_X0(0, RT_RECORD_FRAME)
        sub     sp, sp, #FRAME_SIZE
        CFA_AT_SP(FRAME_SIZE)
        SAVE_PAIR 1, 2
        SAVE_PAIR 3, 4
        SAVE_PAIR 5, 6
        SAVE_PAIR 7, 8
        SAVE_PAIR 9, 10
        SAVE_PAIR 11, 12
        SAVE_PAIR 13, 14
        SAVE_PAIR 15, 16
        SAVE_PAIR 17, 18
        SAVE_PAIR 19, 20
        SAVE_PAIR 21, 22
        SAVE_PAIR 23, 24
        SAVE_PAIR 25, 26
        SAVE_PAIR 27, 28
        SAVE_PAIR 29, 30
        ldr     x1, [x0, #RT_RECORD_FRAME]         // the value that the hand-over displaced
        str     x1, [sp, #RT_RESUME_SLOT_X(0)]
        SAVED_AT_SP(0, RT_RESUME_SLOT_X(0))
        ldr     x1, [x0, #RT_RECORD_ADDRESS]
        str     x1, [sp, #RT_RESUME_RETURN_ADDRESS]
        SAVED_AT_SP(DW_RETURN, RT_RESUME_RETURN_ADDRESS)
        str     x29, [sp, #RT_RESUME_FRAME_RECORD]
        add     x29, sp, #RT_RESUME_FRAME_RECORD
        mrs     x1, nzcv
        str     x1, [sp, #RT_RESUME_SLOT_NZCV]
        mrs     x1, fpsr
        mrs     x2, fpcr
        stp     x1, x2, [sp, #RT_RESUME_SLOT_FPSR]
        // The unwinder restores the low halves of v8 to v15, the
        // callee-saved ones.
        .irp pair, 0, 2, 4, 6, 16, 18, 20, 22, 24, 26, 28, 30
        Q_PAIR stp, \pair
        .endr
        .irp pair, 8, 10, 12, 14
        Q_PAIR stp, \pair
        SAVED_AT_SP(DW_V(\pair), RT_RESUME_SLOT_Q(\pair))
        SAVED_AT_SP(DW_V(\pair + 1), RT_RESUME_SLOT_Q(\pair + 1))
        .endr

        // x0 is the record already.
        add     x1, sp, #RT_RESUME_HAND_OVER
        bl      rt_signal_resumed_exception

        ldp     x1, x2, [sp, #RT_RESUME_SLOT_FPSR]
        msr     fpsr, x1
        msr     fpcr, x2
        .irp pair, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30
        Q_PAIR ldp, \pair
        .endr
        // The general registers, the stack pointer, NZCV and the pc come
        // back through the signal context.
rt_resume_return_trap:
        brk     #RT_RESUME_RETURN_TRAP
        .cfi_endproc
        .size   ResumeAfterSystemException, .-ResumeAfterSystemException

        .section .note.GNU-stack,"",%progbits
