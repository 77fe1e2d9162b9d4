/* The allocation log written by trace_logger.c and read by trace_convert,
   and the replay script that trace_convert writes and trace_replay reads. */
#ifndef KZRT_BENCH_TRACE_FORMAT_H
#define KZRT_BENCH_TRACE_FORMAT_H

#include <stdint.h>

/* The log: this magic, then records of a kind byte and LEB128 numbers
   (addresses as zigzag differences from the previous address):
     malloc   size, result        calloc   count, size, result
     realloc  address, size, result   free  address
     aligned  alignment, size, result (memalign and its relatives) */
static const char kTraceMagic[] = "KZALLOG1";
enum { kTraceMalloc = 1, kTraceFree, kTraceCalloc, kTraceRealloc, kTraceAligned };

/* The replay script: this magic, then steps of four 32-bit words.  Every
   allocation step makes the next block, numbered from 0.
     allocate  size, alignment (0: the allocator's own), clear (0 or 1)
     release   block, size
     copy      from, to, bytes  (a reallocation: allocate, copy, release) */
static const char kReplayMagic[] = "KZREPLY1";
enum { kStepAllocate = 0, kStepRelease = 1, kStepCopy = 2 };
struct ReplayStep {
  uint32_t kind;
  uint32_t a, b, c;
};

#endif
