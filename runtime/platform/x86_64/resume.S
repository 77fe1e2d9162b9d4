// ResumeAfterSystemException: the interrupted thread signals the exception of
// a processor fault on its own stack, for x86-64 System V.
//
// Entered through the context that the exception handler rewrote, with
//   rax = the exception record, whose frame field holds rax's own value;
//   rsp = the hand-over block: [rsp] = the interrupted stack pointer,
//         [rsp + 8] = the stack line to release when the exception is
//         continued, or 0.
// Builds a frame whose return slot holds the record's address and whose saved
// frame pointer is the interrupted one; saves every general register, the
// flags and the floating-point state; calls rt_signal_resumed_exception with
// the record; restores everything and returns to the address in the return
// slot with the interrupted stack pointer and flags, all three at once
// through IRETQ (the same privilege level: it pops RIP, CS, RFLAGS, RSP and
// SS).  Neither the interrupted code's red zone nor anything below it is
// touched, so the way back needs no stack of the interrupted code's, however
// close to the end of its stack it was.

#include "arch/resume_layout.h"

#define RECORD_ADDRESS RT_RECORD_ADDRESS
#define RECORD_FRAME RT_RECORD_FRAME

// Above the frame pointer.
#define FRAME_RETURN 8
#define FRAME_STACK 16

// Below the frame pointer.
#define SLOT_FLAGS -8
#define SLOT_RAX -16
#define SLOT_RBX -24
#define SLOT_RCX -32
#define SLOT_RDX -40
#define SLOT_RSI -48
#define SLOT_RDI -56
#define SLOT_R8 -64
#define SLOT_R9 -72
#define SLOT_R10 -80
#define SLOT_R11 -88
#define SLOT_R12 -96
#define SLOT_R13 -104
#define SLOT_R14 -112
#define SLOT_R15 -120
#define SLOTS_SIZE 128

// The frame that IRETQ pops.
#define IRET_RIP 0
#define IRET_CS 8
#define IRET_RFLAGS 16
#define IRET_RSP 24
#define IRET_SS 32

#include "platform/x86/resume_cfi.h"

// DWARF register numbers.
#define DW_RAX 0
#define DW_RDX 1
#define DW_RCX 2
#define DW_RBX 3
#define DW_RSI 4
#define DW_RDI 5
#define DW_RBP 6
#define DW_RSP 7
#define DW_RA 16
#define DW_RFLAGS 49

        .text
        .globl  ResumeAfterSystemException
        .type   ResumeAfterSystemException, @function
        .p2align 4
ResumeAfterSystemException:
        .cfi_startproc simple
        .cfi_signal_frame
        CFA_AT(DW_RSP, 0)
        SAVED_AT(DW_RA, DW_RAX, RECORD_ADDRESS)
        SAVED_AT(DW_RAX, DW_RAX, RECORD_FRAME)
        pushq   RECORD_ADDRESS(%rax)            // the return slot
        CFA_AT(DW_RSP, 8)
        SAVED_AT(DW_RA, DW_RSP, 0)
        pushq   %rbp                            // the interrupted frame pointer
        CFA_AT(DW_RSP, 16)
        SAVED_AT(DW_RA, DW_RSP, 8)
        SAVED_AT(DW_RBP, DW_RSP, 0)
        movq    %rsp, %rbp
        CFA_AT(DW_RBP, 16)
        SAVED_AT(DW_RA, DW_RBP, 8)
        SAVED_AT(DW_RBP, DW_RBP, 0)
        pushfq
        SAVED_AT(DW_RFLAGS, DW_RBP, SLOT_FLAGS)
        leaq    -(SLOTS_SIZE - 8)(%rsp), %rsp
        movq    %rbx, SLOT_RBX(%rbp)
        SAVED_AT(DW_RBX, DW_RBP, SLOT_RBX)
        movq    %rcx, SLOT_RCX(%rbp)
        SAVED_AT(DW_RCX, DW_RBP, SLOT_RCX)
        movq    %rdx, SLOT_RDX(%rbp)
        SAVED_AT(DW_RDX, DW_RBP, SLOT_RDX)
        movq    %rsi, SLOT_RSI(%rbp)
        SAVED_AT(DW_RSI, DW_RBP, SLOT_RSI)
        movq    %rdi, SLOT_RDI(%rbp)
        SAVED_AT(DW_RDI, DW_RBP, SLOT_RDI)
        movq    %r8, SLOT_R8(%rbp)
        SAVED_AT(8, DW_RBP, SLOT_R8)
        movq    %r9, SLOT_R9(%rbp)
        SAVED_AT(9, DW_RBP, SLOT_R9)
        movq    %r10, SLOT_R10(%rbp)
        SAVED_AT(10, DW_RBP, SLOT_R10)
        movq    %r11, SLOT_R11(%rbp)
        SAVED_AT(11, DW_RBP, SLOT_R11)
        movq    %r12, SLOT_R12(%rbp)
        SAVED_AT(12, DW_RBP, SLOT_R12)
        movq    %r13, SLOT_R13(%rbp)
        SAVED_AT(13, DW_RBP, SLOT_R13)
        movq    %r14, SLOT_R14(%rbp)
        SAVED_AT(14, DW_RBP, SLOT_R14)
        movq    %r15, SLOT_R15(%rbp)
        SAVED_AT(15, DW_RBP, SLOT_R15)
        movq    RECORD_FRAME(%rax), %rcx        // the value that the hand-over displaced
        movq    %rcx, SLOT_RAX(%rbp)
        SAVED_AT(DW_RAX, DW_RBP, SLOT_RAX)
        movq    %rax, %r12                      // the record, kept across the call

        // The floating-point state: XSAVE of the components found when
        // the first fault was continued, or FXSAVE.
        subq    rt_resume_xsave_size(%rip), %rsp
        andq    $-64, %rsp
        movq    rt_resume_xsave_mask(%rip), %rax
        testq   %rax, %rax
        jz      1f
        xorl    %ecx, %ecx                      // the header must start cleared
        movq    %rcx, 512(%rsp)
        movq    %rcx, 520(%rsp)
        movq    %rcx, 528(%rsp)
        movq    %rcx, 536(%rsp)
        movq    %rcx, 544(%rsp)
        movq    %rcx, 552(%rsp)
        movq    %rcx, 560(%rsp)
        movq    %rcx, 568(%rsp)
        movq    %rax, %rdx
        shrq    $32, %rdx
        xsave64 (%rsp)
        jmp     2f
1:      fxsave64 (%rsp)
        // The runtime runs with an empty x87 stack and the interrupted
        // control word.
2:      fninit
        fldcw   (%rsp)
        cld

        movq    %r12, %rdi
        leaq    FRAME_STACK(%rbp), %rsi
        call    rt_signal_resumed_exception@PLT

        movq    rt_resume_xsave_mask(%rip), %rax
        testq   %rax, %rax
        jz      3f
        movq    %rax, %rdx
        shrq    $32, %rdx
        xrstor64 (%rsp)
        jmp     4f
3:      fxrstor64 (%rsp)

        // The way back: IRETQ takes the instruction pointer, the flags and
        // the stack pointer at once from a frame at the stack pointer, here
        // in the floating-point area.  Nothing is written below the
        // interrupted stack pointer, whatever lies there.
4:      movq    FRAME_RETURN(%rbp), %rcx
        movq    %rcx, IRET_RIP(%rsp)
        movl    %cs, %ecx
        movq    %rcx, IRET_CS(%rsp)
        movq    SLOT_FLAGS(%rbp), %rcx
        movq    %rcx, IRET_RFLAGS(%rsp)
        movq    FRAME_STACK(%rbp), %rcx
        movq    %rcx, IRET_RSP(%rsp)
        movl    %ss, %ecx
        movq    %rcx, IRET_SS(%rsp)
        CFA_AT(DW_RSP, IRET_RSP)
        SAVED_AT(DW_RA, DW_RSP, IRET_RIP)
        SAVED_AT(DW_RFLAGS, DW_RSP, IRET_RFLAGS)
        movq    SLOT_RBX(%rbp), %rbx
        .cfi_same_value %rbx
        movq    SLOT_RCX(%rbp), %rcx
        .cfi_same_value %rcx
        movq    SLOT_RDX(%rbp), %rdx
        .cfi_same_value %rdx
        movq    SLOT_RSI(%rbp), %rsi
        .cfi_same_value %rsi
        movq    SLOT_RDI(%rbp), %rdi
        .cfi_same_value %rdi
        movq    SLOT_R8(%rbp), %r8
        .cfi_same_value %r8
        movq    SLOT_R9(%rbp), %r9
        .cfi_same_value %r9
        movq    SLOT_R10(%rbp), %r10
        .cfi_same_value %r10
        movq    SLOT_R11(%rbp), %r11
        .cfi_same_value %r11
        movq    SLOT_R12(%rbp), %r12
        .cfi_same_value %r12
        movq    SLOT_R13(%rbp), %r13
        .cfi_same_value %r13
        movq    SLOT_R14(%rbp), %r14
        .cfi_same_value %r14
        movq    SLOT_R15(%rbp), %r15
        .cfi_same_value %r15
        movq    SLOT_RAX(%rbp), %rax
        .cfi_same_value %rax
        movq    (%rbp), %rbp
        .cfi_same_value %rbp
        iretq
        .cfi_endproc
        .size   ResumeAfterSystemException, .-ResumeAfterSystemException

        .section .note.GNU-stack,"",@progbits
