// Replays a script of trace_convert against one heap: the runtime's
// ("runtime") or a malloc ("glibc", and "jemalloc" and "mimalloc" when the
// build found them).  Each allocated block is written as a program would
// first touch it (one byte per 4 KB and its last byte; a cleared block is
// the heap's to clear), a copy step copies the bytes, a release gives the
// runtime's heap the size of the block (its blocks carry no header).
//
// The runtime's heap holds blocks of up to kHeapLargestBlock (16 MB less 32
// bytes); a larger request goes to a path of its own, as a program on the
// runtime must: mmap and munmap, counted in the output.  An alignment above
// the runtime's 4 bytes is met by allocating the alignment less 4 bytes more.
//
// Prints one line: the heap, the replay's wall time in seconds (the loop
// alone: the script is read and the block table made before), the peak
// resident memory it added in KB (the peak over the replay less the
// resident memory before it), the steps, the blocks sent to the large path
// and their largest size.  Under callgrind, only the loop is counted
// (--instr-atstart=no).
// With --check every block is filled with a pattern of its own and checked
// when it is copied and released (and a cleared block checked for zeros):
// blocks that overlap or move show as an error, exit status 1.
// Usage: trace_replay SCRIPT HEAP [--check]

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include "bench_stack.h"
#include "frames/frames.h"
#include "loaded_allocator.h"
#include "memory/heap.h"
#include "trace_format.h"

namespace {

constexpr size_t kPage = 4096;

struct Script {
  const ReplayStep* steps;
  size_t count;
  uint32_t blocks;
};

struct Large {
  uint64_t count = 0;
  uint64_t largest = 0;
};

// The runtime's heap, with the large path beside it.
struct RuntimeHeap {
  static inline Large large;
  static uint64_t Padded(const ReplayStep& step) {
    return step.b > 4 ? uint64_t{step.a} + step.b - 4 : step.a;
  }
  static void* Allocate(const ReplayStep& step) {
    uint64_t size = Padded(step);
    if (size > static_cast<uint64_t>(rt::kHeapLargestBlock)) {
      ++large.count;
      if (size > large.largest) large.largest = size;
      void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      return block == MAP_FAILED ? nullptr : block;
    }
    return rt::HeapAllocate(static_cast<int32_t>(size), static_cast<uint8_t>(step.c), nullptr);
  }
  static void Release(void* block, const ReplayStep& allocation) {
    uint64_t size = Padded(allocation);
    if (size > static_cast<uint64_t>(rt::kHeapLargestBlock))
      munmap(block, size);
    else
      rt::HeapFree(block, static_cast<int32_t>(size));
  }
};

struct LibcHeap {
  static void* Allocate(const ReplayStep& step) {
    if (step.c != 0) return std::calloc(1, step.a);
    if (step.b > 16) return std::aligned_alloc(step.b, step.a);
    return std::malloc(step.a);
  }
  static void Release(void* block, const ReplayStep&) { std::free(block); }
};

template <const bench::LoadedAllocator* (*Which)()>
struct LoadedHeap {
  static void* Allocate(const ReplayStep& step) {
    const bench::LoadedAllocator* heap = Which();
    if (step.c != 0) return heap->clearAllocate(1, step.a);
    if (step.b > 16) return heap->AlignedAllocate(step.b, step.a);
    return heap->allocate(step.a);
  }
  static void Release(void* block, const ReplayStep&) { Which()->release(block); }
};

uint8_t Pattern(uint32_t block) { return static_cast<uint8_t>(block * 131u + 7u); }

bool failed = false;

void Complain(const char* what, uint32_t block) {
  if (!failed) std::fprintf(stderr, "trace_replay: block %u: %s\n", block, what);
  failed = true;
}

bool Holds(const uint8_t* bytes, size_t count, uint8_t value) {
  for (size_t k = 0; k < count; ++k)
    if (bytes[k] != value) return false;
  return true;
}

// The replay itself.  `where[b]` is block b's address, `made[b]` the step
// that allocated it (its size, alignment and clearing).
template <class Heap, bool kCheck>
[[gnu::noinline]] void Replay(const Script& script, void** where, const ReplayStep** made) {
  uint32_t next = 0;
  for (size_t k = 0; k < script.count; ++k) {
    const ReplayStep& step = script.steps[k];
    switch (step.kind) {
      case kStepAllocate: {
        auto* block = static_cast<uint8_t*>(Heap::Allocate(step));
        if (block == nullptr) {
          std::fprintf(stderr, "trace_replay: no block of %u bytes\n", step.a);
          std::exit(1);
        }
        where[next] = block;
        made[next] = &step;
        if constexpr (kCheck) {
          if (step.c != 0 && !Holds(block, step.a, 0)) Complain("not cleared", next);
          std::memset(block, Pattern(next), step.a);
        } else if (step.a > 0) {
          for (size_t at = 0; at < step.a; at += kPage) block[at] = 1;
          block[step.a - 1] = 1;
        }
        ++next;
        break;
      }
      case kStepCopy:
        if constexpr (kCheck)
          if (!Holds(static_cast<uint8_t*>(where[step.a]), step.c, Pattern(step.a))) Complain("changed", step.a);
        std::memcpy(where[step.b], where[step.a], step.c);
        if constexpr (kCheck) std::memset(where[step.b], Pattern(step.b), step.c);
        break;
      case kStepRelease:
        if constexpr (kCheck)
          if (!Holds(static_cast<uint8_t*>(where[step.a]), step.b, Pattern(step.a))) Complain("changed", step.a);
        Heap::Release(where[step.a], *made[step.a]);
        break;
    }
  }
}

long StatusKb(const char* field) {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long value = -1;
  size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::strncmp(line, field, length) == 0) value = std::strtol(line + length, nullptr, 10);
  std::fclose(status);
  return value;
}

// Lets VmHWM start again from the present resident size.
void ResetPeak() {
  int fd = open("/proc/self/clear_refs", O_WRONLY);
  if (fd < 0) return;
  if (write(fd, "5", 1) != 1) {
  }
  close(fd);
}

void* Table(size_t bytes) {
  void* table = mmap(nullptr, bytes > 0 ? bytes : 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (table == MAP_FAILED) {
    std::fprintf(stderr, "trace_replay: no memory for the block table\n");
    std::exit(1);
  }
  std::memset(table, 0, bytes);
  return table;
}

template <class Heap, bool kCheck>
double Timed(const Script& script, void** where, const ReplayStep** made) {
  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  CALLGRIND_START_INSTRUMENTATION;
  Replay<Heap, kCheck>(script, where, made);
  CALLGRIND_STOP_INSTRUMENTATION;
  clock_gettime(CLOCK_MONOTONIC, &end);
  return static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
}

template <class Heap>
double Run(const Script& script, void** where, const ReplayStep** made, bool check) {
  return check ? Timed<Heap, true>(script, where, made) : Timed<Heap, false>(script, where, made);
}

struct RuntimeRun {
  const Script* script;
  void** where;
  const ReplayStep** made;
  bool check;
  double seconds;
};

// The runtime's heap runs inside a compiled procedure's frame on a runtime
// stack, as in a program.
RT_PROCEDURE void RuntimeReplay(RuntimeRun* run) {
  RT_ENTER(frame, rt::kStandardMarker);
  run->seconds = Run<RuntimeHeap>(*run->script, run->where, run->made, run->check);
  RT_LEAVE(frame);
}

bool ReadScript(const char* path, Script& script) {
  int fd = open(path, O_RDONLY);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0) return false;
  size_t length = static_cast<size_t>(status.st_size), magic = sizeof kReplayMagic - 1;
  if (length < magic || (length - magic) % sizeof(ReplayStep) != 0) return false;
  auto* bytes = static_cast<uint8_t*>(Table(length));
  for (size_t done = 0; done < length;) {
    ssize_t n = read(fd, bytes + done, length - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  close(fd);
  if (std::memcmp(bytes, kReplayMagic, magic) != 0) return false;
  script.count = (length - magic) / sizeof(ReplayStep);
  // The steps start at an offset of 8: aligned for their words.
  script.steps = reinterpret_cast<const ReplayStep*>(bytes + magic);
  script.blocks = 0;
  for (size_t k = 0; k < script.count; ++k) {
    const ReplayStep& step = script.steps[k];
    bool known = step.kind == kStepAllocate ||
                 (step.kind == kStepRelease && step.a < script.blocks) ||
                 (step.kind == kStepCopy && step.a < script.blocks && step.b < script.blocks);
    if (!known) {
      std::fprintf(stderr, "trace_replay: step %zu is not valid\n", k);
      return false;
    }
    if (step.kind == kStepAllocate) ++script.blocks;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bench::RestartForLoadedJemalloc(argv);
  if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--check") != 0)) {
    std::fprintf(stderr, "usage: trace_replay SCRIPT runtime|glibc|jemalloc|mimalloc [--check]\n");
    return 2;
  }
  const char* heap = argv[2];
  bool check = argc == 4;
  Script script;
  if (!ReadScript(argv[1], script)) {
    std::fprintf(stderr, "trace_replay: %s is not a replay script\n", argv[1]);
    return 1;
  }
  auto** where = static_cast<void**>(Table(sizeof(void*) * script.blocks));
  auto** made = static_cast<const ReplayStep**>(Table(sizeof(ReplayStep*) * script.blocks));
  double seconds = 0;
  bool runtime = std::strcmp(heap, "runtime") == 0;
  if (runtime) bench::OnBenchStack([] { rt::HeapInit(); });
  if ((std::strcmp(heap, "jemalloc") == 0 && bench::Jemalloc() == nullptr) ||
      (std::strcmp(heap, "mimalloc") == 0 && bench::Mimalloc() == nullptr)) {
    std::fprintf(stderr, "trace_replay: %s is not installed (libjemalloc-dev, libmimalloc-dev)\n", heap);
    return 3;
  }
  ResetPeak();
  long before = StatusKb("VmRSS:");
  if (runtime) {
    RuntimeRun run{&script, where, made, check, 0};
    bench::OnBenchStack([&] { RuntimeReplay(&run); });
    seconds = run.seconds;
  } else if (std::strcmp(heap, "glibc") == 0) {
    seconds = Run<LibcHeap>(script, where, made, check);
  } else if (std::strcmp(heap, "jemalloc") == 0) {
    seconds = Run<LoadedHeap<bench::Jemalloc>>(script, where, made, check);
  } else if (std::strcmp(heap, "mimalloc") == 0) {
    seconds = Run<LoadedHeap<bench::Mimalloc>>(script, where, made, check);
  } else {
    std::fprintf(stderr, "trace_replay: unknown heap %s\n", heap);
    return 2;
  }
  long peak = StatusKb("VmHWM:");
  std::printf("%s seconds %.6f peak_kb %ld steps %zu large %llu large_max %llu\n", heap, seconds,
              peak - before, script.count, static_cast<unsigned long long>(RuntimeHeap::large.count),
              static_cast<unsigned long long>(RuntimeHeap::large.largest));
  return failed ? 1 : 0;
}
