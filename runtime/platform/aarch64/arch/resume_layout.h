// Figures that the resume code (resume.S) and the C++ that places it and
// prepares its way back share, for AArch64.  Included by assembly: macros
// only outside the C++ part.
//
// The resume frame is a signal frame as the system's rt_sigreturn reads it
// (resume_return.cpp asserts the offsets), so that the return from the
// resume code installs every register, the stack pointer, NZCV, the pc and
// the floating-point state at once.  From its lowest address, which is the
// stack pointer while the frame is live:
//
//   0     siginfo, which the system does not read: here the frame record
//         (the interrupted frame pointer, the record's address)
//   128   ucontext: flags, link, the alternate signal stack, the signal mask
//   312   mcontext: x0 .. x30, then sp (560), pc (568), pstate (576)
//   592   the FPSIMD record: magic and size, FPSR, FPCR (600, 604), q0 .. q31 (608)
//   1120  the record that ends the list; the rest of the 4 KB of records
//   4688  the hand-over block: the interrupted stack pointer, the line to release
//   4704  the processor state at the fault, which the handler writes
#pragma once

// Offsets of the exception record's fields that the resume code reads.
#define RT_RECORD_ADDRESS 8
#define RT_RECORD_FRAME 16

#define RT_RESUME_FRAME_RECORD 0
#define RT_RESUME_RETURN_ADDRESS 8
#define RT_RESUME_UCONTEXT 128
#define RT_RESUME_SLOT_X(n) (312 + (n) * 8)
#define RT_RESUME_SLOT_SP 560
#define RT_RESUME_SLOT_PC 568
#define RT_RESUME_SLOT_PSTATE 576
#define RT_RESUME_FPSIMD 592
#define RT_RESUME_SLOT_FPSR 600
#define RT_RESUME_SLOT_FPCR 604
#define RT_RESUME_SLOT_Q(n) (608 + (n) * 16)
#define RT_RESUME_END_RECORD 1120
#define RT_RESUME_HAND_OVER 4688
#define RT_RESUME_FAULT_STATE (RT_RESUME_HAND_OVER + 16)

// The FPSIMD record's header.
#define RT_FPSIMD_MAGIC 0x46508001
#define RT_FPSIMD_SIZE 528

// The system call that returns from a signal frame.
#define RT_SYSCALL_RT_SIGRETURN 139

// The way back writes nothing below the interrupted stack pointer.
#define RT_EXIT_BYTES 0
// No red zone: the hand-over block and the processor state lie just below
// the interrupted stack pointer, which is always 16-byte aligned.
#define RT_HAND_OVER_GAP 32
// Where the resume code starts at the top of a stack of its own: the block
// and the processor state beside it.
#define RT_HAND_OVER_SPAN 32

// The resume code's frame, its floating-point area included (the FPSIMD
// record), the hand-over block and the processor state.
#define RT_RESUME_FRAME_BYTES (RT_RESUME_HAND_OVER + 32)
#define RT_LARGEST_SAVED_STATE 0

#ifndef __ASSEMBLER__
static_assert(RT_RESUME_FPSIMD + RT_FPSIMD_SIZE == RT_RESUME_END_RECORD);
static_assert(RT_RESUME_SLOT_Q(32) == RT_RESUME_END_RECORD);
#endif
