// An LD_PRELOAD library that records a program's allocations: every call of
// malloc, free, calloc, realloc, posix_memalign, aligned_alloc, memalign,
// valloc and pvalloc, with its sizes, its address and its result, into the
// file "$KZ_TRACE.<pid>" (nothing is recorded when KZ_TRACE is not set).
//
// The calls go on to glibc's own entry points (__libc_malloc and the
// others), so no symbol is looked up at run time and nothing here allocates.
// A record is a kind byte and LEB128 numbers; addresses are stored as the
// zigzag difference from the previous address recorded.  Records collect in
// a buffer of the process and leave in write(2) calls of 1 MB and at exit.
// A thread inside the logger (its own writes) passes straight through; a
// forked child drops its parent's buffered records (the parent writes them)
// and records into a file of its own.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "trace_format.h"

extern void* __libc_malloc(size_t size);
extern void __libc_free(void* block);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);

enum { kBufferSize = 1 << 20, kRecordMax = 1 + 4 * 10 };

static unsigned char buffer[kBufferSize];
static size_t used;
static uint64_t lastAddress;
static int fd = -1;
static int state;  // 0: not yet looked at KZ_TRACE, 1: recording, 2: off
static char path[4096];
static size_t pathLength;
static volatile int lock;
static __thread int inside __attribute__((tls_model("initial-exec")));

static void Lock(void) {
  while (__atomic_exchange_n(&lock, 1, __ATOMIC_ACQUIRE)) {
    while (__atomic_load_n(&lock, __ATOMIC_RELAXED)) __builtin_ia32_pause();
  }
}
static void Unlock(void) { __atomic_store_n(&lock, 0, __ATOMIC_RELEASE); }

static void WriteAll(const unsigned char* bytes, size_t count) {
  while (count > 0) {
    ssize_t n = write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      state = 2;  // a full disk: stop recording rather than lose records silently in the middle
      return;
    }
    bytes += n;
    count -= (size_t)n;
  }
}

// Opens "$KZ_TRACE.<pid>" and writes the header; recording stops on failure.
static void OpenLog(void) {
  char name[sizeof path + 24];
  memcpy(name, path, pathLength);
  size_t at = pathLength;
  name[at++] = '.';
  char digits[20];
  int count = 0;
  for (unsigned long pid = (unsigned long)getpid(); pid != 0 || count == 0; pid /= 10) digits[count++] = (char)('0' + pid % 10);
  while (count > 0) name[at++] = digits[--count];
  name[at] = 0;
  fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    state = 2;
    return;
  }
  WriteAll((const unsigned char*)kTraceMagic, sizeof kTraceMagic - 1);
}

static void Flush(void) {
  if (used == 0 || state != 1) return;
  if (fd < 0) OpenLog();
  if (fd >= 0) WriteAll(buffer, used);
  used = 0;
}

static void InChild(void) {
  used = 0;
  lastAddress = 0;
  if (fd >= 0) close(fd);
  fd = -1;
  Unlock();
}
static void BeforeFork(void) { Lock(); }
static void AfterFork(void) { Unlock(); }

// Called under the lock: decides once whether this process records.
static void Start(void) {
  const char* name = getenv("KZ_TRACE");
  size_t length = name != NULL ? strlen(name) : 0;
  if (length == 0 || length >= sizeof path) {
    state = 2;
    return;
  }
  memcpy(path, name, length);
  pathLength = length;
  state = 1;
  pthread_atfork(BeforeFork, AfterFork, InChild);
}

static unsigned char* PutNumber(unsigned char* at, uint64_t value) {
  while (value >= 0x80) {
    *at++ = (unsigned char)(value | 0x80);
    value >>= 7;
  }
  *at++ = (unsigned char)value;
  return at;
}

static unsigned char* PutAddress(unsigned char* at, const void* address) {
  uint64_t value = (uint64_t)(uintptr_t)address;
  int64_t delta = (int64_t)(value - lastAddress);
  lastAddress = value;
  return PutNumber(at, ((uint64_t)delta << 1) ^ (uint64_t)(delta >> 63));
}

// One record: the kind, then up to two numbers, then the argument address
// (for free and realloc) and the result (for every kind but free).
static void Record(int kind, uint64_t first, uint64_t second, const void* argument, const void* result) {
  if (inside || state == 2) return;
  inside = 1;
  Lock();
  if (state == 0) Start();
  if (state == 1) {
    if (used + kRecordMax > kBufferSize) Flush();
    unsigned char* at = buffer + used;
    *at++ = (unsigned char)kind;
    switch (kind) {
      case kTraceFree: at = PutAddress(at, argument); break;
      case kTraceRealloc:
        at = PutAddress(at, argument);
        at = PutNumber(at, first);
        at = PutAddress(at, result);
        break;
      case kTraceCalloc:
      case kTraceAligned:
        at = PutNumber(at, first);
        at = PutNumber(at, second);
        at = PutAddress(at, result);
        break;
      default:
        at = PutNumber(at, first);
        at = PutAddress(at, result);
        break;
    }
    used = (size_t)(at - buffer);
  }
  Unlock();
  inside = 0;
}

__attribute__((destructor)) static void AtExit(void) {
  inside = 1;
  Lock();
  Flush();
  Unlock();
  inside = 0;
}

void* malloc(size_t size) {
  void* block = __libc_malloc(size);
  Record(kTraceMalloc, size, 0, NULL, block);
  return block;
}

void free(void* block) {
  if (block == NULL) return;
  // Recorded first: once released, the address may be handed out again by
  // another thread before this record is made.
  Record(kTraceFree, 0, 0, block, NULL);
  __libc_free(block);
}

void* calloc(size_t count, size_t size) {
  void* block = __libc_calloc(count, size);
  Record(kTraceCalloc, count, size, NULL, block);
  return block;
}

void* realloc(void* block, size_t size) {
  void* moved = __libc_realloc(block, size);
  Record(kTraceRealloc, size, 0, block, moved);
  return moved;
}

void* memalign(size_t alignment, size_t size) {
  void* block = __libc_memalign(alignment, size);
  Record(kTraceAligned, alignment, size, NULL, block);
  return block;
}

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** result, size_t alignment, size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* block = memalign(alignment, size);
  if (block == NULL) return ENOMEM;
  *result = block;
  return 0;
}

void* valloc(size_t size) { return memalign((size_t)sysconf(_SC_PAGESIZE), size); }

void* pvalloc(size_t size) {
  size_t page = (size_t)sysconf(_SC_PAGESIZE);
  return memalign(page, (size + page - 1) & ~(page - 1));
}
