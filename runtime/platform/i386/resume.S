// ResumeAfterSystemException: the interrupted thread signals the exception of
// a processor fault on its own stack, for i386 System V.
//
// Entered through the context that the exception handler rewrote, with
//   eax = the exception record, whose frame field holds eax's own value;
//   esp = the hand-over block: [esp] = the interrupted stack pointer,
//         [esp + 4] = the stack line to release when the exception is
//         continued, or 0.
// Builds a frame whose return slot holds the record's address and whose saved
// frame pointer is the interrupted one; saves every general register, the
// flags and the floating-point state; calls rt_signal_resumed_exception with
// the record and the hand-over block; restores everything and returns to the
// address in the return slot with the interrupted stack pointer.  There is no
// red zone: the way back goes through one word just below the interrupted
// stack pointer (the return address), which lies at or above the stack
// pointer whenever it matters, so that a signal handled on the same stack
// cannot overwrite it.

#include "arch/resume_layout.h"

#define RECORD_ADDRESS RT_RECORD_ADDRESS
#define RECORD_FRAME RT_RECORD_FRAME

// Above the frame pointer: the return slot and the hand-over block.
#define FRAME_RETURN 4
#define FRAME_STACK 8
#define FRAME_EXIT 12

// Below the frame pointer.
#define SLOT_FLAGS -4
#define SLOT_EAX -8
#define SLOT_EBX -12
#define SLOT_ECX -16
#define SLOT_EDX -20
#define SLOT_ESI -24
#define SLOT_EDI -28
#define SLOTS_SIZE 28

#include "platform/x86/resume_cfi.h"

// DWARF register numbers.
#define DW_EAX 0
#define DW_ECX 1
#define DW_EDX 2
#define DW_EBX 3
#define DW_ESP 4
#define DW_EBP 5
#define DW_ESI 6
#define DW_EDI 7
#define DW_RA 8
#define DW_EFLAGS 9

        .text
        .globl  ResumeAfterSystemException
        .type   ResumeAfterSystemException, @function
        .p2align 4
ResumeAfterSystemException:
        .cfi_startproc simple
        .cfi_signal_frame
        CFA_AT(DW_ESP, 0)
        SAVED_AT(DW_RA, DW_EAX, RECORD_ADDRESS)
        SAVED_AT(DW_EAX, DW_EAX, RECORD_FRAME)
        pushl   RECORD_ADDRESS(%eax)            // the return slot
        CFA_AT(DW_ESP, 4)
        SAVED_AT(DW_RA, DW_ESP, 0)
        pushl   %ebp                            // the interrupted frame pointer
        CFA_AT(DW_ESP, 8)
        SAVED_AT(DW_RA, DW_ESP, 4)
        SAVED_AT(DW_EBP, DW_ESP, 0)
        movl    %esp, %ebp
        CFA_AT(DW_EBP, 8)
        SAVED_AT(DW_RA, DW_EBP, 4)
        SAVED_AT(DW_EBP, DW_EBP, 0)
        pushfl
        SAVED_AT(DW_EFLAGS, DW_EBP, SLOT_FLAGS)
        leal    -(SLOTS_SIZE - 4)(%esp), %esp
        movl    %ebx, SLOT_EBX(%ebp)
        SAVED_AT(DW_EBX, DW_EBP, SLOT_EBX)
        movl    %ecx, SLOT_ECX(%ebp)
        SAVED_AT(DW_ECX, DW_EBP, SLOT_ECX)
        movl    %edx, SLOT_EDX(%ebp)
        SAVED_AT(DW_EDX, DW_EBP, SLOT_EDX)
        movl    %esi, SLOT_ESI(%ebp)
        SAVED_AT(DW_ESI, DW_EBP, SLOT_ESI)
        movl    %edi, SLOT_EDI(%ebp)
        SAVED_AT(DW_EDI, DW_EBP, SLOT_EDI)
        movl    RECORD_FRAME(%eax), %ecx        // the value that the hand-over displaced
        movl    %ecx, SLOT_EAX(%ebp)
        SAVED_AT(DW_EAX, DW_EBP, SLOT_EAX)

        // The floating-point state: FXSAVE.  The runtime runs with an empty
        // x87 stack and the interrupted control word.
        subl    $512, %esp
        andl    $-16, %esp
        fxsave  (%esp)
        fninit
        fldcw   (%esp)
        cld

        subl    $8, %esp                        // the call is 16-byte aligned
        leal    FRAME_STACK(%ebp), %ecx
        pushl   %ecx                            // the hand-over block
        pushl   %eax                            // the record
        call    rt_signal_resumed_exception
        addl    $16, %esp
        fxrstor (%esp)

        // The way back: the return address goes in the one word below the
        // interrupted stack pointer, and the hand-over block's second word,
        // which nothing needs any more, receives that word's address.  The
        // registers come back from the frame, the flags last; then the
        // stack pointer moves, without changing the flags, to the frame
        // pointer's slot (popped), to the return word, and RET pops that.
        // The return word always lies at or above the stack pointer.
        movl    FRAME_STACK(%ebp), %eax
        movl    FRAME_RETURN(%ebp), %ecx
        movl    %ecx, -RT_EXIT_BYTES(%eax)
        leal    -RT_EXIT_BYTES(%eax), %eax
        movl    %eax, FRAME_EXIT(%ebp)
        movl    SLOT_EBX(%ebp), %ebx
        .cfi_same_value %ebx
        movl    SLOT_ECX(%ebp), %ecx
        .cfi_same_value %ecx
        movl    SLOT_EDX(%ebp), %edx
        .cfi_same_value %edx
        movl    SLOT_ESI(%ebp), %esi
        .cfi_same_value %esi
        movl    SLOT_EDI(%ebp), %edi
        .cfi_same_value %edi
        movl    SLOT_EAX(%ebp), %eax
        .cfi_same_value %eax
        leal    SLOT_FLAGS(%ebp), %esp
        popfl
        .cfi_escape 0x08, DW_EFLAGS              // DW_CFA_same_value
        popl    %ebp
        CFA_AT(DW_ESP, FRAME_STACK - FRAME_RETURN)
        SAVED_AT(DW_RA, DW_ESP, 0)
        .cfi_same_value %ebp
        movl    FRAME_EXIT - FRAME_RETURN(%esp), %esp
        .cfi_def_cfa %esp, RT_EXIT_BYTES
        .cfi_offset %eip, -RT_EXIT_BYTES
        ret
        .cfi_endproc
        .size   ResumeAfterSystemException, .-ResumeAfterSystemException

        .section .note.GNU-stack,"",@progbits
