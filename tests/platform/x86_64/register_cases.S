// Faults with every register holding a known value.  Each case loads the
// general registers (all but rsp and rbp), xmm1 or ymm1 from rt_test_in,
// fills the 128-byte red zone below the stack pointer with a pattern, sets
// the carry and direction flags, runs its instruction and stores everything
// in rt_test_out, with the number of red-zone words that changed (the first
// word below the stack pointer is left out: storing the flags uses it).

#define IN_RAX 0
#define IN_RSP 192
#define OUT_FLAGS 120
#define OUT_RED_ZONE 128
#define OUT_XMM1 136
#define OUT_YMM1 152
#define OUT_FCW 184
#define OUT_MXCSR 188
#define PATTERN 0x5a17c3e9b8d24f60

        .text

.macro STORE_REGISTERS file
        movq    %rax, \file+0(%rip)
        movq    %rbx, \file+8(%rip)
        movq    %rcx, \file+16(%rip)
        movq    %rdx, \file+24(%rip)
        movq    %rsi, \file+32(%rip)
        movq    %rdi, \file+40(%rip)
        movq    %rbp, \file+48(%rip)
        movq    %r8, \file+56(%rip)
        movq    %r9, \file+64(%rip)
        movq    %r10, \file+72(%rip)
        movq    %r11, \file+80(%rip)
        movq    %r12, \file+88(%rip)
        movq    %r13, \file+96(%rip)
        movq    %r14, \file+104(%rip)
        movq    %r15, \file+112(%rip)
        movq    %rsp, \file+IN_RSP(%rip)
.endm

.macro REGISTER_CASE name, avx, instruction:vararg
        .globl  \name
        .globl  \name\()_fault
        .globl  \name\()_after
        .type   \name, @function
\name:
        .cfi_startproc
        pushq   %rbp
        .cfi_def_cfa_offset 16
        .cfi_offset %rbp, -16
        movq    %rsp, %rbp
        .cfi_def_cfa_register %rbp
        pushq   %rbx
        pushq   %r12
        pushq   %r13
        pushq   %r14
        pushq   %r15
        subq    $8, %rsp
        movabsq $PATTERN, %rax
        .irp offset, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120, 128
        movq    %rax, -\offset(%rsp)
        .endr
        movq    %rbp, rt_test_in+48(%rip)
        movq    %rsp, rt_test_in+IN_RSP(%rip)
        .if \avx
        vmovdqu rt_test_in+OUT_YMM1(%rip), %ymm1
        .else
        movdqu  rt_test_in+OUT_XMM1(%rip), %xmm1
        .endif
        movq    rt_test_in+8(%rip), %rbx
        movq    rt_test_in+16(%rip), %rcx
        movq    rt_test_in+24(%rip), %rdx
        movq    rt_test_in+32(%rip), %rsi
        movq    rt_test_in+40(%rip), %rdi
        movq    rt_test_in+56(%rip), %r8
        movq    rt_test_in+64(%rip), %r9
        movq    rt_test_in+72(%rip), %r10
        movq    rt_test_in+80(%rip), %r11
        movq    rt_test_in+88(%rip), %r12
        movq    rt_test_in+96(%rip), %r13
        movq    rt_test_in+104(%rip), %r14
        movq    rt_test_in+112(%rip), %r15
        movq    rt_test_in+IN_RAX(%rip), %rax
        stc
        std
\name\()_fault:
        \instruction
\name\()_after:
        pushfq
        popq    rt_test_out+OUT_FLAGS(%rip)
        STORE_REGISTERS rt_test_out
        cld
        xorl    %ecx, %ecx
        movabsq $PATTERN, %rdx
        .irp offset, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120, 128
        cmpq    %rdx, -\offset(%rsp)
        je      1f
        incl    %ecx
1:
        .endr
        movq    %rcx, rt_test_out+OUT_RED_ZONE(%rip)
        .if \avx
        vmovdqu %ymm1, rt_test_out+OUT_YMM1(%rip)
        vzeroupper
        .else
        movdqu  %xmm1, rt_test_out+OUT_XMM1(%rip)
        .endif
        fnstcw  rt_test_out+OUT_FCW(%rip)
        stmxcsr rt_test_out+OUT_MXCSR(%rip)
        addq    $8, %rsp
        popq    %r15
        popq    %r14
        popq    %r13
        popq    %r12
        popq    %rbx
        popq    %rbp
        .cfi_def_cfa %rsp, 8
        ret
        .cfi_endproc
        .size   \name, .-\name
.endm

REGISTER_CASE registers_div, 0, divq %r11
REGISTER_CASE registers_breakpoint, 0, int3
REGISTER_CASE registers_avx_div, 1, divq %r11

        .section .note.GNU-stack,"",@progbits
