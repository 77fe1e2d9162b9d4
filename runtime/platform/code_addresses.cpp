#include "platform/stack_margin.h"
#include "platform/code_addresses.h"

#include <dlfcn.h>
#include <link.h>

namespace rt {

uint32_t CodeOffsetInImage(const void* address) {
  PrepareStackForSystemCall();
  Dl_info info;
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fbase == nullptr)
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
  // A position-independent image is linked at 0: its offsets are what the
  // debugging tools expect.  A fixed-address image keeps its addresses.
  auto* header = static_cast<const ElfW(Ehdr)*>(info.dli_fbase);
  uintptr_t at = reinterpret_cast<uintptr_t>(address);
  if (header->e_type == ET_DYN) at -= reinterpret_cast<uintptr_t>(info.dli_fbase);
  return static_cast<uint32_t>(at);
}

}  // namespace rt
