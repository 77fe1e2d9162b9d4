#include "platform/stack_margin.h"
#include "platform/code_addresses.h"

#include <dlfcn.h>
#include <link.h>

// The linker's marks of the program's own image: its ELF header, at the
// image's first byte, and the end of its data.
extern "C" {
[[gnu::visibility("hidden")]] extern const ElfW(Ehdr) __ehdr_start;
[[gnu::visibility("hidden")]] extern const char _end[];
}

namespace rt {

namespace {

// A position-independent image is linked at 0: its offsets are what the
// debugging tools expect.  A fixed-address image keeps its addresses.
uint32_t OffsetIn(const ElfW(Ehdr)* header, uintptr_t at) {
  if (header->e_type == ET_DYN) at -= reinterpret_cast<uintptr_t>(header);
  return static_cast<uint32_t>(at);
}

}  // namespace

uint32_t CodeOffsetInImage(const void* address) {
  auto at = reinterpret_cast<uintptr_t>(address);
  // The program's own code, found without the loader's help: a static
  // program has no loader that knows its image.
  if (at >= reinterpret_cast<uintptr_t>(&__ehdr_start) && at < reinterpret_cast<uintptr_t>(_end))
    return OffsetIn(&__ehdr_start, at);
  PrepareStackForSystemCall();
  Dl_info info;
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fbase == nullptr)
    return static_cast<uint32_t>(at);
  return OffsetIn(static_cast<const ElfW(Ehdr)*>(info.dli_fbase), at);
}

}  // namespace rt
