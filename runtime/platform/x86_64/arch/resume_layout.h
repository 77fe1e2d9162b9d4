// Figures that the resume code (resume.S) and the C++ that places it share,
// for x86-64.  Included by assembly: macros only outside the C++ part.
#pragma once

// Offsets of the exception record's fields that the resume code reads.
#define RT_RECORD_ADDRESS 8
#define RT_RECORD_FRAME 16

// The red zone of the interrupted code, which the resume code never touches.
#define RT_RED_ZONE 128
// The way back (IRETQ) writes nothing below the interrupted stack pointer.
#define RT_EXIT_BYTES 0
// Between the interrupted stack pointer and the hand-over block: the red
// zone and the block itself, before its alignment.
#define RT_HAND_OVER_GAP 144
// Where the resume code starts at the top of a stack of its own: the block alone.
#define RT_HAND_OVER_SPAN 16

// The resume code's own frame without its floating-point area (which holds
// the frame that IRETQ pops on the way back): the hand-over block, the return
// slot, the frame pointer, the flags, fifteen registers and the alignment of
// the area.
#define RT_RESUME_FRAME_BYTES (16 + 8 + 8 + 8 + 15 * 8 + 63)
// The largest floating-point area it saves: the XSAVE area of x87, SSE, AVX
// and the AVX-512 components (the last, Hi16_ZMM, ends at 2688).
#define RT_LARGEST_SAVED_STATE 2688

#ifndef __ASSEMBLER__
static_assert(RT_HAND_OVER_GAP >= RT_RED_ZONE + 16, "the hand-over block lies below the red zone");
#endif
