// unbuffered_open CASE: kz_open_standard_file while the heap cannot grow, so
// that the new record's list node ("node") or its buffer ("buffer") is
// refused; the program goes on with a write statement on that record.  It
// writes "[" first and "continued" last on the standard output.
#include <cstring>

#include "kzrt/kzrt.h"
#include "platform/failure_seam.h"
#include "platform/os_services.h"

namespace {

uint32_t initFlag = KZ_MODULE_NOT_INITIALIZED;
bool InitHook() {
  if (!kz_take_module_init_flag(&initFlag)) return false;
  kz_open_standard_output_once();
  return true;
}
constexpr kz_init_hook kInitTable[] = {InitHook};

const char* chosen = "";
kz_file record;

void Line(kz_file* file, const char* text) {
  auto length = static_cast<int32_t>(std::strlen(text));
  kz_begin_write_text(file);
  kz_write_string(file, length, length, text);
  kz_writeln(file);
}

void TakeAllocationFailure(kz_dispatch_context* context) {
  static const uint8_t codes[] = {KZ_ExcepAllocationFailure, KZ_EXCEPTION_LIST_END};
  kz_match_exception_list(context, codes);
}

// Allocates `size` bytes where the arenas have room; false when they have
// none (no new arena is made).
KZ_PROCEDURE bool FitsWithoutNewArena(int32_t size) {
  KZ_ENTER(frame, KZ_STANDARD_MARKER);
  volatile bool fits = true;
  kz_handler handler;
  if (KZ_PUSH_HANDLER(frame, handler, TakeAllocationFailure)) {
    fits = false;
    kz_end_handler();
  } else {
    rt::FailServiceCall(rt::Service::Reserve, 0, rt::ERROR_NOT_ENOUGH_MEMORY);
    kz_heap_allocate(size, 0, nullptr);
    kz_pop_handler(&frame, &handler);
  }
  rt::ClearServiceFailures();
  KZ_LEAVE(frame);
  return fits;
}

// Fills every arena until it has less than 8 bytes of room.
void FillTheArenas() {
  for (int32_t size = 0xFFFFE0;; size = size / 2 < 8 ? 8 : size / 2) {
    while (FitsWithoutNewArena(size)) {
    }
    if (size == 8) return;
  }
}

KZ_PROCEDURE void MainBody() {
  KZ_ENTER(frame, KZ_STANDARD_MARKER);
  Line(kz_standard_output, "[");
  // The size of a list node: two pointers.
  constexpr auto kNodeSize = static_cast<int32_t>(2 * sizeof(void*));
  void* spare = kz_heap_allocate(kNodeSize, 0, nullptr);
  FillTheArenas();
  // The node takes the bytes given back; the buffer finds no room.
  if (std::strcmp(chosen, "buffer") == 0) kz_heap_free(spare, kNodeSize);
  rt::FailServiceCall(rt::Service::Reserve, 0, rt::ERROR_NOT_ENOUGH_MEMORY);
  kz_open_standard_file(true, &record);
  rt::ClearServiceFailures();
  Line(&record, "to the record");
  Line(kz_standard_output, "continued");
  KZ_LEAVE(frame);
}

constexpr kz_program_image kImage{MainBody, nullptr, kInitTable, kInitTable + 1};

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) chosen = argv[1];
  return kz_process_main(argc, argv, &kImage);
}
