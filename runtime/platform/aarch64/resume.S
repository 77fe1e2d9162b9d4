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
// record and the hand-over block.
//
// No branch can restore all 31 general registers, the stack pointer and the
// flags at once: br and ret need a register that holds the target.  The
// system can: the frame is laid out as a signal frame (arch/resume_layout.h),
// the registers saved where rt_sigreturn reads them, with the interrupted
// stack pointer, the processor state of the fault (NZCV included, which the
// handler hands over beside the hand-over block) and the record's address
// as the pc;
// rt_prepare_resume_return fills in the signal mask and the alternate signal
// stack as they are, and rt_sigreturn installs it all.  No signal is
// involved, so the way back does not depend on how SIGTRAP is handled,
// blocked or watched by a debugger.

#include "arch/resume_layout.h"

// Call-frame information by DWARF expressions.  The canonical frame address
// is the interrupted stack pointer, read from the hand-over block; every
// register lies at a fixed offset from the stack pointer once the frame is
// built.  The return address goes in a column of its own (96), so that x30
// keeps the interrupted code's value in the unwound frame.
//   DW_CFA_def_cfa_expression (0x0f), DW_CFA_expression (0x10),
//   DW_OP_breg0 (0x70), DW_OP_breg31 (0x8f, sp), DW_OP_deref (0x06).
// Offsets below 16384 as two-byte SLEB128.
#define SLEB2(v) (((v) & 0x7f) | 0x80), ((v) >> 7)
#define CFA_AT_SP(offset) .cfi_escape 0x0f, 0x04, 0x8f, SLEB2(offset), 0x06
#define SAVED_AT_SP(reg, offset) .cfi_escape 0x10, reg, 0x03, 0x8f, SLEB2(offset)
#define SAVED_AT_X0(reg, offset) .cfi_escape 0x10, reg, 0x02, 0x70, offset
#define DW_RETURN 96
#define DW_V(n) (64 + (n))

#define FRAME_SIZE RT_RESUME_HAND_OVER
#define FRAME_SIZE_HIGH (FRAME_SIZE & ~0xfff)
#define FRAME_SIZE_LOW (FRAME_SIZE & 0xfff)

// x<a> and x<b> into their slots, through x9, which points at x0's slot.
.macro SAVE_PAIR a, b
        stp     x\a, x\b, [x9, #(\a * 8)]
        SAVED_AT_SP(\a, RT_RESUME_SLOT_X(\a))
        SAVED_AT_SP(\b, RT_RESUME_SLOT_X(\b))
.endm

// q<first> and the next one into their slots, through x9, which points at q0's.
.macro Q_REGISTERS first, second
        stp     q\first, q\second, [x9, #(\first * 16)]
.endm
.macro Q_PAIR first
        .altmacro
        Q_REGISTERS \first, %(\first + 1)
        .noaltmacro
.endm

        .text
        .globl  ResumeAfterSystemException
        .type   ResumeAfterSystemException, %function
        .p2align 4
ResumeAfterSystemException:
        .cfi_startproc simple
        .cfi_signal_frame
        .cfi_return_column DW_RETURN
        CFA_AT_SP(0)
        SAVED_AT_X0(DW_RETURN, RT_RECORD_ADDRESS)
        SAVED_AT_X0(0, RT_RECORD_FRAME)
        sub     sp, sp, #FRAME_SIZE_HIGH
        CFA_AT_SP(FRAME_SIZE_HIGH)
        sub     sp, sp, #FRAME_SIZE_LOW
        CFA_AT_SP(FRAME_SIZE)
        str     x9, [sp, #RT_RESUME_SLOT_X(9)]
        SAVED_AT_SP(9, RT_RESUME_SLOT_X(9))
        add     x9, sp, #RT_RESUME_SLOT_X(0)
        SAVE_PAIR 1, 2
        SAVE_PAIR 3, 4
        SAVE_PAIR 5, 6
        str     x7, [x9, #(7 * 8)]
        str     x8, [x9, #(8 * 8)]
        SAVED_AT_SP(7, RT_RESUME_SLOT_X(7))
        SAVED_AT_SP(8, RT_RESUME_SLOT_X(8))
        SAVE_PAIR 10, 11
        SAVE_PAIR 12, 13
        SAVE_PAIR 14, 15
        SAVE_PAIR 16, 17
        SAVE_PAIR 18, 19
        SAVE_PAIR 20, 21
        SAVE_PAIR 22, 23
        SAVE_PAIR 24, 25
        SAVE_PAIR 26, 27
        SAVE_PAIR 28, 29
        str     x30, [x9, #(30 * 8)]
        SAVED_AT_SP(30, RT_RESUME_SLOT_X(30))
        ldr     x1, [x0, #RT_RECORD_FRAME]         // the value that the hand-over displaced
        str     x1, [x9]
        SAVED_AT_SP(0, RT_RESUME_SLOT_X(0))
        // The interrupted stack pointer (the hand-over block's first word),
        // the processor state of the fault (beside the block) and the
        // record's address as the pc and as the frame record's return
        // address.
        add     x2, sp, #FRAME_SIZE_HIGH
        ldr     x1, [x2, #FRAME_SIZE_LOW]
        str     x1, [sp, #RT_RESUME_SLOT_SP]
        ldr     x1, [x2, #(RT_RESUME_FAULT_STATE - FRAME_SIZE_HIGH)]
        str     x1, [sp, #RT_RESUME_SLOT_PSTATE]
        ldr     x1, [x0, #RT_RECORD_ADDRESS]
        str     x1, [sp, #RT_RESUME_SLOT_PC]
        SAVED_AT_SP(DW_RETURN, RT_RESUME_SLOT_PC)
        str     x1, [sp, #RT_RESUME_RETURN_ADDRESS]
        str     x29, [sp, #RT_RESUME_FRAME_RECORD]
        add     x29, sp, #RT_RESUME_FRAME_RECORD
        // The FPSIMD record and the one that ends the list.  The unwinder
        // restores the low halves of v8 to v15, the callee-saved ones.
        movz    w1, #(RT_FPSIMD_MAGIC & 0xffff)
        movk    w1, #(RT_FPSIMD_MAGIC >> 16), lsl #16
        str     w1, [sp, #RT_RESUME_FPSIMD]
        mov     w1, #RT_FPSIMD_SIZE
        str     w1, [sp, #(RT_RESUME_FPSIMD + 4)]
        mrs     x1, fpsr
        str     w1, [sp, #RT_RESUME_SLOT_FPSR]
        mrs     x1, fpcr
        str     w1, [sp, #RT_RESUME_SLOT_FPCR]
        add     x9, sp, #RT_RESUME_SLOT_Q(0)
        .irp pair, 0, 2, 4, 6, 16, 18, 20, 22, 24, 26, 28, 30
        Q_PAIR \pair
        .endr
        .irp pair, 8, 10, 12, 14
        Q_PAIR \pair
        SAVED_AT_SP(DW_V(\pair), RT_RESUME_SLOT_Q(\pair))
        SAVED_AT_SP(DW_V(\pair + 1), RT_RESUME_SLOT_Q(\pair + 1))
        .endr
        str     xzr, [sp, #RT_RESUME_END_RECORD]

        // x0 is the record already.
        add     x1, sp, #FRAME_SIZE_HIGH
        add     x1, x1, #FRAME_SIZE_LOW
        bl      rt_signal_resumed_exception

        // Back through the system: everything comes from the frame.
        mov     x0, sp
        bl      rt_prepare_resume_return
        mov     x8, #RT_SYSCALL_RT_SIGRETURN
        svc     #0
        .cfi_endproc
        .size   ResumeAfterSystemException, .-ResumeAfterSystemException

        .section .note.GNU-stack,"",%progbits
