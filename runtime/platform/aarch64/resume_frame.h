// The frame of ResumeAfterSystemException on AArch64, shared by the resume
// code and the signal handler that completes its return.  Offsets from the
// frame's lowest address, which is the stack pointer while the frame is live:
//
//   0    x0 .. x30 (8 bytes each), then NZCV
//   256  FPSR, FPCR
//   272  q0 .. q31
//   784  the frame record: the interrupted frame pointer, the record's address
//   800  the hand-over block: the interrupted stack pointer, the line to release
#pragma once

#define RESUME_SLOT_X(n) ((n) * 8)
#define RESUME_SLOT_NZCV 248
#define RESUME_SLOT_FPSR 256
#define RESUME_SLOT_FPCR 264
#define RESUME_SLOT_Q(n) (272 + (n) * 16)
#define RESUME_FRAME_RECORD 784
#define RESUME_RETURN_ADDRESS 792
#define RESUME_HAND_OVER 800

// The immediate of the trap through which the resume code returns.
#define RESUME_RETURN_TRAP 0x6b7a

// The record's fields that the resume code reads.
#define RECORD_ADDRESS 8
#define RECORD_FRAME 16
