// Turns an allocation log of trace_logger into a replay script: each block
// handed out becomes an allocation step (the blocks are numbered in order),
// each release a release step with the block's number and size, and a
// reallocation an allocation of the new size, a copy of the bytes both
// sizes hold and a release of the old block.  realloc(null, n) is an
// allocation, realloc(p, 0) a release (glibc releases the block).  Failed
// calls change nothing and are left out; a release of an address the log
// never handed out (a block from before the logger started) is left out and
// counted.  Blocks still live at the end are never released.
// Usage: trace_convert LOG SCRIPT; prints what the script holds.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "trace_format.h"

namespace {

struct Reader {
  const uint8_t* at;
  const uint8_t* end;
  uint64_t lastAddress = 0;
  bool broken = false;

  uint64_t Number() {
    uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (at == end) break;
      uint8_t byte = *at++;
      value |= uint64_t{byte & 0x7Fu} << shift;
      if ((byte & 0x80) == 0) return value;
    }
    broken = true;
    return 0;
  }
  uint64_t Address() {
    uint64_t zigzag = Number();
    uint64_t delta = (zigzag >> 1) ^ (0 - (zigzag & 1));
    lastAddress += delta;
    return lastAddress;
  }
};

struct Live {
  uint32_t block;
  uint32_t size;
};

struct Converter {
  std::vector<ReplayStep> steps;
  std::unordered_map<uint64_t, Live> live;
  uint32_t blocks = 0;
  uint64_t unknownReleases = 0, failed = 0, tooLarge = 0, reallocations = 0, releases = 0;
  uint64_t largest = 0;

  // A size that does not fit the script's 32 bits is left out (counted).
  bool Allocate(uint64_t address, uint64_t size, uint64_t alignment, bool clear) {
    if (address == 0) {
      ++failed;
      return false;
    }
    if (size > UINT32_MAX || alignment > UINT32_MAX) {
      ++tooLarge;
      live.erase(address);
      return false;
    }
    if (size > largest) largest = size;
    steps.push_back({kStepAllocate, static_cast<uint32_t>(size), static_cast<uint32_t>(alignment), clear});
    live[address] = {blocks++, static_cast<uint32_t>(size)};
    return true;
  }

  void Release(uint64_t address) {
    auto found = live.find(address);
    if (found == live.end()) {
      ++unknownReleases;
      return;
    }
    steps.push_back({kStepRelease, found->second.block, found->second.size, 0});
    live.erase(found);
    ++releases;
  }

  void Reallocate(uint64_t old, uint64_t size, uint64_t moved) {
    if (old == 0) {
      Allocate(moved, size, 0, false);
      return;
    }
    if (size == 0) {
      Release(old);
      return;
    }
    if (moved == 0) {
      ++failed;
      return;
    }
    auto found = live.find(old);
    if (found == live.end()) {
      // The old block is unknown: only the new one can be replayed.
      ++unknownReleases;
      Allocate(moved, size, 0, false);
      return;
    }
    Live before = found->second;
    live.erase(found);
    if (!Allocate(moved, size, 0, false)) return;
    ++reallocations;
    uint32_t copied = before.size < size ? before.size : static_cast<uint32_t>(size);
    steps.push_back({kStepCopy, before.block, blocks - 1, copied});
    steps.push_back({kStepRelease, before.block, before.size, 0});
    ++releases;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: trace_convert LOG SCRIPT\n");
    return 2;
  }
  int fd = open(argv[1], O_RDONLY);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0) {
    std::fprintf(stderr, "trace_convert: cannot read %s\n", argv[1]);
    return 1;
  }
  size_t length = static_cast<size_t>(status.st_size);
  size_t magic = sizeof kTraceMagic - 1;
  const auto* bytes = static_cast<const uint8_t*>(
      length > 0 ? mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED);
  if (bytes == MAP_FAILED || length < magic || std::memcmp(bytes, kTraceMagic, magic) != 0) {
    std::fprintf(stderr, "trace_convert: %s is not an allocation log\n", argv[1]);
    return 1;
  }
  Reader reader{bytes + magic, bytes + length};
  Converter out;
  uint64_t calls = 0;
  while (reader.at < reader.end && !reader.broken) {
    uint8_t kind = *reader.at++;
    ++calls;
    switch (kind) {
      case kTraceMalloc: {
        uint64_t size = reader.Number();
        out.Allocate(reader.Address(), size, 0, false);
        break;
      }
      case kTraceCalloc: {
        uint64_t count = reader.Number(), size = reader.Number();
        out.Allocate(reader.Address(), count * size, 0, true);
        break;
      }
      case kTraceAligned: {
        uint64_t alignment = reader.Number(), size = reader.Number();
        out.Allocate(reader.Address(), size, alignment, false);
        break;
      }
      case kTraceRealloc: {
        uint64_t old = reader.Address();
        uint64_t size = reader.Number();
        out.Reallocate(old, size, reader.Address());
        break;
      }
      case kTraceFree: out.Release(reader.Address()); break;
      default: reader.broken = true; break;
    }
  }
  if (reader.broken) {
    // A log cut short (a process killed while it wrote) keeps what came before.
    std::fprintf(stderr, "trace_convert: %s: a record after call %llu is damaged; the rest is left out\n",
                 argv[1], static_cast<unsigned long long>(calls));
  }
  FILE* script = std::fopen(argv[2], "wb");
  if (script == nullptr || std::fwrite(kReplayMagic, 1, magic, script) != magic ||
      std::fwrite(out.steps.data(), sizeof(ReplayStep), out.steps.size(), script) != out.steps.size() ||
      std::fclose(script) != 0) {
    std::fprintf(stderr, "trace_convert: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf(
      "calls %llu, blocks %u, releases %llu, reallocations %llu, live at the end %zu, largest %llu bytes; "
      "left out: failed %llu, unknown releases %llu, above 4 GB %llu\n",
      static_cast<unsigned long long>(calls), out.blocks, static_cast<unsigned long long>(out.releases),
      static_cast<unsigned long long>(out.reallocations), out.live.size(),
      static_cast<unsigned long long>(out.largest), static_cast<unsigned long long>(out.failed),
      static_cast<unsigned long long>(out.unknownReleases), static_cast<unsigned long long>(out.tooLarge));
  return 0;
}
