// Figures that the resume code (resume.S) and the C++ that places it share,
// for i386.  Included by assembly: macros only outside the C++ part.
#pragma once

// Offsets of the exception record's fields that the resume code reads.
#define RT_RECORD_ADDRESS 4
#define RT_RECORD_FRAME 8

// The way back: the resume code leaves through the return address, in the
// word just below the interrupted stack pointer (resume_stack.cpp commits
// it).
#define RT_EXIT_BYTES 4
// Between the interrupted stack pointer and the hand-over block: the return
// word and the block itself, before its alignment.
#define RT_HAND_OVER_GAP 16
// Where the resume code starts at the top of a stack of its own: the block
// alone, aligned.
#define RT_HAND_OVER_SPAN 16

// The resume code's own frame without its floating-point area: the hand-over
// block, the return slot, the frame pointer, the flags, six registers, the
// call's arguments and the alignment of the area.
#define RT_RESUME_FRAME_BYTES (8 + 4 + 4 + 4 + 6 * 4 + 16 + 15)
// The FXSAVE area.
#define RT_LARGEST_SAVED_STATE 512

#ifndef __ASSEMBLER__
static_assert(RT_HAND_OVER_GAP >= RT_EXIT_BYTES + 8, "the return word lies above the hand-over block");
#endif
