// A first program on the runtime, in C++: a procedure with a 40 KB local
// array, a handler that takes a string-index error, a heap string and a
// real.  It prints what examples/expected-output.txt holds.
#include <kzrt/kzrt.h>

#include <array>
#include <cstddef>
#include <string_view>

namespace {

uint32_t initFlag = KZ_MODULE_NOT_INITIALIZED;

bool InitHook() {
  if (!kz_take_module_init_flag(&initFlag)) return false;
  kz_open_standard_output_once();
  return true;
}

// The program's modules first, then the real-output module.
constexpr std::array<kz_init_hook, 2> kInitTable{InitHook, kz_real_output_module_hook};

void Write(std::string_view text) {
  auto length = static_cast<int32_t>(text.size());
  kz_write_string(kz_standard_output, length, length, text.data());
}

// The sum of 1..10240, kept in a 40 KB local array.
KZ_PROCEDURE int32_t SumInArray() {
  KZ_ENTER(frame, KZ_STANDARD_MARKER);
  std::array<volatile int32_t, 10240> numbers;
  for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<int32_t>(i + 1);
  int32_t sum = 0;
  for (const volatile int32_t& n : numbers) sum += n;
  KZ_LEAVE(frame);
  return sum;
}

void TakeStringIndex(kz_dispatch_context* context) {
  static constexpr uint8_t kCodes[] = {KZ_ExcepStringIndex, KZ_EXCEPTION_LIST_END};
  kz_match_exception_list(context, kCodes);
}

KZ_PROCEDURE void MainBody() {
  KZ_ENTER(frame, KZ_STANDARD_MARKER);
  kz_begin_write_text(kz_standard_output);
  Write("sum ");
  kz_write_integer(kz_standard_output, 0, SumInArray());
  kz_writeln(kz_standard_output);

  kz_handler handler;
  if (KZ_PUSH_HANDLER(frame, handler, TakeStringIndex)) {
    // The handler body: the exception is handler.taken.
    kz_begin_write_text(kz_standard_output);
    Write("taken: exception ");
    kz_write_integer(kz_standard_output, 0, handler.taken->code);
    Write(", index ");
    kz_write_integer(kz_standard_output, 0, handler.taken->information);
    kz_writeln(kz_standard_output);
    kz_end_handler();
  } else {
    kz_check_string_index(7, 5);
    kz_pop_handler(&frame, &handler);
  }

  uint8_t* text;
  kz_new_heap_string(&text, 40, 0);
  constexpr std::string_view kKept = "kept on the heap";
  kz_store_bounded_string(text, kz_heap_string_capacity(text), kKept.data(), kKept.size());
  kz_begin_write_text(kz_standard_output);
  Write({reinterpret_cast<const char*>(text), kz_heap_string_length(text)});
  kz_writeln(kz_standard_output);
  kz_dispose_heap_string(text);

  kz_begin_write_text(kz_standard_output);
  Write("pi is about");
  kz_write_real_fixed(kz_standard_output, 4, 8, 3.14159265);
  kz_writeln(kz_standard_output);
  KZ_LEAVE(frame);
}

constexpr kz_program_image kImage{MainBody, nullptr, kInitTable.data(),
                                  kInitTable.data() + kInitTable.size()};

}  // namespace

KZ_PROGRAM_MAIN(kImage)
