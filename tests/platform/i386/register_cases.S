// Faults with every register holding a known value, for i386.  Each case
// loads the general registers (all but esp and ebp) and xmm1 from the input
// file, sets the carry, direction and overflow flags, runs its instruction
// with a pair of bounds (0, 10) at the stack pointer, and stores everything
// in the output file.
//
//   void case(RegisterFile* in, RegisterFile* out)

#define EAX 0
#define EBX 4
#define ECX 8
#define EDX 12
#define ESI 16
#define EDI 20
#define EBP 24
#define FLAGS 28
#define XMM1 32
#define FCW 48
#define MXCSR 52
#define ESP 56
#define SET_FLAGS 0x0C01                // overflow, direction, carry

        .text

.macro REGISTER_CASE name, instruction:vararg
        .globl  \name
        .globl  \name\()_fault
        .globl  \name\()_after
        .type   \name, @function
\name:
        .cfi_startproc
        pushl   %ebp
        .cfi_def_cfa_offset 8
        .cfi_offset %ebp, -8
        movl    %esp, %ebp
        .cfi_def_cfa_register %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        subl    $4, %esp
        pushl   $10                     // the bounds
        pushl   $0
        movl    8(%ebp), %eax
        movl    %ebp, EBP(%eax)
        movl    %esp, ESP(%eax)
        movdqu  XMM1(%eax), %xmm1
        movl    EBX(%eax), %ebx
        movl    ECX(%eax), %ecx
        movl    EDX(%eax), %edx
        movl    ESI(%eax), %esi
        movl    EDI(%eax), %edi
        pushfl
        orl     $SET_FLAGS, (%esp)
        popfl
        movl    EAX(%eax), %eax
\name\()_fault:
        \instruction
\name\()_after:
        pushfl
        pushl   %eax
        movl    12(%ebp), %eax
        popl    EAX(%eax)
        popl    FLAGS(%eax)
        cld
        movl    %ebx, EBX(%eax)
        movl    %ecx, ECX(%eax)
        movl    %edx, EDX(%eax)
        movl    %esi, ESI(%eax)
        movl    %edi, EDI(%eax)
        movl    %ebp, EBP(%eax)
        movl    %esp, ESP(%eax)
        movdqu  %xmm1, XMM1(%eax)
        fnstcw  FCW(%eax)
        stmxcsr MXCSR(%eax)
        addl    $12, %esp
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        .cfi_def_cfa %esp, 4
        ret
        .cfi_endproc
        .size   \name, .-\name
.endm

REGISTER_CASE registers_div, divl %esi
REGISTER_CASE registers_div16, divw %si
REGISTER_CASE registers_div8, divb %dh
REGISTER_CASE registers_breakpoint, int3
REGISTER_CASE registers_into, into
REGISTER_CASE registers_bound, boundl %eax, (%esp)

        .section .note.GNU-stack,"",@progbits
