// Faults with every register holding a known value, for AArch64.  Each case
// loads x0 to x28, x30, NZCV, FPSR and q0 to q31 from rt_test_in (x29 stays
// the frame pointer; the case writes it and sp into rt_test_in), runs its
// instruction and stores everything in rt_test_out.
//
//   0 x0 .. 240 x30, 248 NZCV, 256 sp, 264 FPSR, 272 FPCR, 288 q0 .. q31

#define IN_X29 232
#define IN_NZCV 248
#define IN_SP 256
#define IN_FPSR 264
#define OUT_FPCR 272
#define IN_Q 288

        .text

.macro REGISTER_CASE name, instruction:vararg
        .globl  \name
        .globl  \name\()_fault
        .globl  \name\()_after
        .type   \name, %function
        .p2align 2
\name:
        .cfi_startproc
        stp     x29, x30, [sp, #-160]!
        .cfi_def_cfa_offset 160
        .cfi_offset x29, -160
        .cfi_offset x30, -152
        mov     x29, sp
        stp     x19, x20, [sp, #16]
        stp     x21, x22, [sp, #32]
        stp     x23, x24, [sp, #48]
        stp     x25, x26, [sp, #64]
        stp     x27, x28, [sp, #80]
        stp     d8, d9, [sp, #96]
        stp     d10, d11, [sp, #112]
        stp     d12, d13, [sp, #128]
        stp     d14, d15, [sp, #144]
        .cfi_offset x19, -144
        .cfi_offset x20, -136
        .cfi_offset x21, -128
        .cfi_offset x22, -120
        .cfi_offset x23, -112
        .cfi_offset x24, -104
        .cfi_offset x25, -96
        .cfi_offset x26, -88
        .cfi_offset x27, -80
        .cfi_offset x28, -72
        .cfi_offset d8, -64
        .cfi_offset d9, -56
        .cfi_offset d10, -48
        .cfi_offset d11, -40
        .cfi_offset d12, -32
        .cfi_offset d13, -24
        .cfi_offset d14, -16
        .cfi_offset d15, -8
        adrp    x0, rt_test_in
        add     x0, x0, :lo12:rt_test_in
        str     x29, [x0, #IN_X29]
        mov     x1, sp
        str     x1, [x0, #IN_SP]
        .irp n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31
        ldr     q\n, [x0, #IN_Q + \n * 16]
        .endr
        ldr     x1, [x0, #IN_FPSR]
        msr     fpsr, x1
        ldr     x1, [x0, #IN_NZCV]
        msr     nzcv, x1
        ldp     x1, x2, [x0, #8]
        ldp     x3, x4, [x0, #24]
        ldp     x5, x6, [x0, #40]
        ldp     x7, x8, [x0, #56]
        ldp     x9, x10, [x0, #72]
        ldp     x11, x12, [x0, #88]
        ldp     x13, x14, [x0, #104]
        ldp     x15, x16, [x0, #120]
        ldp     x17, x18, [x0, #136]
        ldp     x19, x20, [x0, #152]
        ldp     x21, x22, [x0, #168]
        ldp     x23, x24, [x0, #184]
        ldp     x25, x26, [x0, #200]
        ldp     x27, x28, [x0, #216]
        ldr     x30, [x0, #240]
        ldr     x0, [x0, #0]
\name\()_fault:
        \instruction
\name\()_after:
        str     x0, [sp, #-16]!
        adrp    x0, rt_test_out
        add     x0, x0, :lo12:rt_test_out
        stp     x1, x2, [x0, #8]
        stp     x3, x4, [x0, #24]
        stp     x5, x6, [x0, #40]
        stp     x7, x8, [x0, #56]
        stp     x9, x10, [x0, #72]
        stp     x11, x12, [x0, #88]
        stp     x13, x14, [x0, #104]
        stp     x15, x16, [x0, #120]
        stp     x17, x18, [x0, #136]
        stp     x19, x20, [x0, #152]
        stp     x21, x22, [x0, #168]
        stp     x23, x24, [x0, #184]
        stp     x25, x26, [x0, #200]
        stp     x27, x28, [x0, #216]
        stp     x29, x30, [x0, #232]
        mrs     x1, nzcv
        str     x1, [x0, #IN_NZCV]
        ldr     x1, [sp], #16
        str     x1, [x0, #0]
        mov     x1, sp
        str     x1, [x0, #IN_SP]
        mrs     x1, fpsr
        str     x1, [x0, #IN_FPSR]
        mrs     x1, fpcr
        str     x1, [x0, #OUT_FPCR]
        .irp n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31
        str     q\n, [x0, #IN_Q + \n * 16]
        .endr
        ldp     x19, x20, [sp, #16]
        ldp     x21, x22, [sp, #32]
        ldp     x23, x24, [sp, #48]
        ldp     x25, x26, [sp, #64]
        ldp     x27, x28, [sp, #80]
        ldp     d8, d9, [sp, #96]
        ldp     d10, d11, [sp, #112]
        ldp     d12, d13, [sp, #128]
        ldp     d14, d15, [sp, #144]
        ldp     x29, x30, [sp], #160
        .cfi_def_cfa_offset 0
        ret
        .cfi_endproc
        .size   \name, .-\name
.endm

// A load from the page in x17, which the test makes readable while the fault
// is signalled: the continued load runs again and succeeds.
REGISTER_CASE registers_access, ldr wzr, [x17]
// The runtime's debugger trap.
REGISTER_CASE registers_breakpoint, brk #0xf000

        .section .note.GNU-stack,"",%progbits
