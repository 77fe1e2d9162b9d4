// Divisions by zero in every operand form.  Each case loads rax and rdx from
// the state it is given, runs one division whose divisor is 0, and stores
// rax and rdx back; <case>_fault and <case>_end mark the instruction.
//
//   void case(uint64_t state[2])

        .section .rodata
        .p2align 3
zero_quad:
        .quad   0

        .text

.macro DIVISION_CASE name, instruction:vararg
        .globl  \name
        .globl  \name\()_fault
        .globl  \name\()_end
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
        pushq   %rdi
        subq    $32, %rsp
        movq    $0, (%rsp)
        movq    $0, 8(%rsp)
        movq    $0, 16(%rsp)
        movq    $0, 24(%rsp)
        leaq    -0x100(%rsp), %rbx      // 0x100(%rbx) is a zero
        movq    %rsp, %r12              // (%r12) is a zero
        xorl    %ecx, %ecx
        xorl    %esi, %esi
        xorl    %r8d, %r8d
        xorl    %r9d, %r9d
        xorl    %r10d, %r10d
        xorl    %r11d, %r11d
        xorl    %r13d, %r13d
        xorl    %r14d, %r14d
        xorl    %r15d, %r15d
        movq    0(%rdi), %rax
        movq    8(%rdi), %rdx
\name\()_fault:
        \instruction
\name\()_end:
        movq    -48(%rbp), %rdi
        movq    %rax, 0(%rdi)
        movq    %rdx, 8(%rdi)
        addq    $40, %rsp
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

DIVISION_CASE div_r32, divl %ecx
DIVISION_CASE idiv_r64_rex, idivq %r13
DIVISION_CASE div_r8_rex, divb %sil
DIVISION_CASE div_r8_high, divb %ah
DIVISION_CASE idiv_r16_rex, idivw %r9w
DIVISION_CASE div_m32_sib_disp8, divl 8(%rsp)
DIVISION_CASE idiv_m64_sib_disp32, idivq 0x100(%rbx,%rcx,4)
DIVISION_CASE div_m64_rip, divq zero_quad(%rip)
DIVISION_CASE idiv_m32_segment, .byte 0x3e, 0x41, 0xf7, 0x3c, 0x24    // ds idivl (%r12)
DIVISION_CASE idiv_m8_disp32, idivb 0x100(%rbx)
DIVISION_CASE div_r64_size_and_rex, .byte 0x66, 0x48, 0xf7, 0xf1     // REX.W wins over 0x66: divq %rcx
// movl $-1, %r8d, then idivl %r8d: the quotient does not fit.
DIVISION_CASE idiv_quotient_overflow, .byte 0x41, 0xb8, 0xff, 0xff, 0xff, 0xff, 0x41, 0xf7, 0xf8
DIVISION_CASE div_r16_rex_not_last, .byte 0x48, 0x66, 0xf7, 0xf1     // a REX before 0x66 is ignored: divw %cx

        .section .note.GNU-stack,"",@progbits
