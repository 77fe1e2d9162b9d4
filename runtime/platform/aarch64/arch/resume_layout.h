// Figures that the resume code (resume.S), the signal handler that completes
// its return and the C++ that places it share, for AArch64.  Included by
// assembly: macros only outside the C++ part.
//
// The resume frame, from its lowest address, which is the stack pointer
// while the frame is live:
//
//   0    x0 .. x30 (8 bytes each), then NZCV
//   256  FPSR, FPCR                      \  the floating-point area
//   272  q0 .. q31                       /
//   784  the frame record: the interrupted frame pointer, the record's address
//   800  the hand-over block: the interrupted stack pointer, the line to release
#pragma once

// Offsets of the exception record's fields that the resume code reads.
#define RT_RECORD_ADDRESS 8
#define RT_RECORD_FRAME 16

#define RT_RESUME_SLOT_X(n) ((n) * 8)
#define RT_RESUME_SLOT_NZCV 248
#define RT_RESUME_SLOT_FPSR 256
#define RT_RESUME_SLOT_FPCR 264
#define RT_RESUME_SLOT_Q(n) (272 + (n) * 16)
#define RT_RESUME_FRAME_RECORD 784
#define RT_RESUME_RETURN_ADDRESS 792
#define RT_RESUME_HAND_OVER 800

// The way back writes nothing below the interrupted stack pointer.
#define RT_EXIT_BYTES 0
// No red zone: the hand-over block lies just below the interrupted stack
// pointer, which is always 16-byte aligned.
#define RT_HAND_OVER_GAP 16

// The resume code's frame without its floating-point area: the hand-over
// block, the frame record, the general registers and NZCV.
#define RT_RESUME_FRAME_BYTES (16 + 16 + 256)
// The floating-point area: FPSR, FPCR and the 32 vector registers.
#define RT_LARGEST_SAVED_STATE (16 + 32 * 16)

// The immediate of the trap through which the resume code returns
// (rt_resume_return_trap).
#define RT_RESUME_RETURN_TRAP 0x6b7a

#ifndef __ASSEMBLER__
static_assert(RT_RESUME_FRAME_BYTES + RT_LARGEST_SAVED_STATE == RT_RESUME_HAND_OVER + 16);
#endif
