// Linked into the test copies of the samples and of the probe: arms the
// platform layer's failure seam from the environment before the program
// starts, and records the program's service calls when the process ends.
//
//   KZRT_TEST_FAIL_CALL=K[:CODE]  the file, terminal or process service call
//                                 after K further ones fails with CODE
//                                 (ERROR_ACCESS_DENIED unless given)
//   KZRT_TEST_RECORD=PATH         the record is written to PATH
//
// The record's first line is `calls N taken T` (the seam's count and whether
// its failure was taken); then one line per counted call, in order:
// `SERVICE HANDLE COUNT DONE RESULT INJECTED`.  HANDLE, COUNT and DONE (the
// bytes written or read) are known for writes, reads and handle queries and
// are -1 otherwise.
//
// The calls are seen through link-time wrappers (--wrap) of the seam's entry
// point and of the write, read and handle-type services.  The record is
// written whichever way the process ends: from an exit handler when main
// returns (Halt arrives there too) and from the wrapper of _exit, which the
// layer calls when it ends the process at once.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>

#include "platform/failure_seam.h"
#include "platform/os_services.h"

namespace {

struct Call {
  rt::Service service;
  int32_t handle;
  int64_t count;
  int64_t done;
  rt::ApiRet result;
  bool injected;
};

constexpr uint32_t kMaxCalls = 8192;
Call calls[kMaxCalls];
uint32_t callCount;
bool callsOverflowed;
bool recorded;

const char* const kServiceNames[] = {"Reserve", "Commit", "Write", "Read", "QueryType", "Close", "Delete",
                                     "Move", "Seek", "Duplicate", "Lock", "TerminalOpen", "TerminalSettings",
                                     "TerminalRead"};
static_assert(sizeof kServiceNames / sizeof kServiceNames[0] == static_cast<unsigned>(rt::Service::Count));

// ---- Writing the record with nothing but system calls: the process may be
// ending on a small stack, from any state.

struct RecordWriter {
  int fd;
  char buffer[4096];
  uint32_t used = 0;

  void Flush() {
    uint32_t at = 0;
    while (at < used) {
      ssize_t n = write(fd, buffer + at, used - at);
      if (n <= 0) break;
      at += static_cast<uint32_t>(n);
    }
    used = 0;
  }
  void Put(char c) {
    if (used == sizeof buffer) Flush();
    buffer[used++] = c;
  }
  void Text(const char* text) {
    while (*text) Put(*text++);
  }
  void Number(int64_t value) {
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char digits[20];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) Put('-');
    while (n > 0) Put(digits[--n]);
  }
};

void WriteRecord() {
  if (recorded) return;
  recorded = true;
  const char* path = getenv("KZRT_TEST_RECORD");
  if (path == nullptr || *path == '\0') return;
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  static RecordWriter writer;
  writer.fd = fd;
  writer.Text("calls ");
  writer.Number(rt::ServiceCallsCounted());
  writer.Text(" taken ");
  writer.Number(rt::AnyServiceFailureTaken() ? 1 : 0);
  if (callsOverflowed) writer.Text(" overflowed");
  writer.Put('\n');
  for (uint32_t i = 0; i < callCount; ++i) {
    const Call& call = calls[i];
    writer.Text(kServiceNames[static_cast<unsigned>(call.service)]);
    for (int64_t field : {int64_t{call.handle}, call.count, call.done, int64_t{call.result}}) {
      writer.Put(' ');
      writer.Number(field);
    }
    writer.Text(call.injected ? " 1\n" : " 0\n");
  }
  writer.Flush();
  close(fd);
}

// KZRT_TEST_FAIL_CALL=K[:CODE]: digits only; anything else leaves the seam unarmed.
bool ParseArming(const char* text, uint32_t* skip, rt::ApiRet* code) {
  uint64_t value = 0;
  const char* at = text;
  for (; *at >= '0' && *at <= '9'; ++at) value = value * 10 + static_cast<uint64_t>(*at - '0');
  if (at == text || value > UINT32_MAX) return false;
  *skip = static_cast<uint32_t>(value);
  *code = rt::ERROR_ACCESS_DENIED;
  if (*at == '\0') return true;
  if (*at++ != ':') return false;
  const char* digits = at;
  value = 0;
  for (; *at >= '0' && *at <= '9'; ++at) value = value * 10 + static_cast<uint64_t>(*at - '0');
  if (at == digits || *at != '\0' || value > UINT32_MAX) return false;
  *code = static_cast<rt::ApiRet>(value);
  return true;
}

// Runs before main, so before the runtime makes its first service call.
[[gnu::constructor]] void ArmSeam() {
  atexit(WriteRecord);
  const char* arming = getenv("KZRT_TEST_FAIL_CALL");
  uint32_t skip;
  rt::ApiRet code;
  if (arming != nullptr && ParseArming(arming, &skip, &code)) rt::FailAnyServiceCall(skip, code);
}

// The entry that the wrapped service call made, if it was counted.
Call* CallSince(uint32_t before) { return callCount == before + 1 ? &calls[before] : nullptr; }

void Annotate(Call* call, int32_t handle, int64_t count, int64_t done, rt::ApiRet result) {
  if (call == nullptr) return;
  call->handle = handle;
  call->count = count;
  call->done = done;
  call->result = result;
}

}  // namespace

// The wrappers: --wrap=SYMBOL makes the other objects' references to SYMBOL
// reach __wrap_SYMBOL, and __real_SYMBOL the original.
extern "C" {

bool __real__ZN2rt19TakeInjectedFailureENS_7ServiceEPj(rt::Service service, rt::ApiRet* code);
rt::ApiRet __real__ZN2rt8DosWriteEiPKvjPj(int32_t handle, const void* buffer, uint32_t count, uint32_t* written);
rt::ApiRet __real__ZN2rt7DosReadEiPvjPj(int32_t handle, void* buffer, uint32_t count, uint32_t* read);
rt::ApiRet __real__ZN2rt13DosQueryHTypeEiPjS0_(int32_t handle, uint32_t* type, uint32_t* attributes);
[[noreturn]] void __real__exit(int status);

// rt::TakeInjectedFailure(rt::Service, rt::ApiRet*)
bool __wrap__ZN2rt19TakeInjectedFailureENS_7ServiceEPj(rt::Service service, rt::ApiRet* code) {
  bool injected = __real__ZN2rt19TakeInjectedFailureENS_7ServiceEPj(service, code);
  if (service == rt::Service::Reserve || service == rt::Service::Commit) return injected;
  if (callCount == kMaxCalls) {
    callsOverflowed = true;
    return injected;
  }
  calls[callCount++] = Call{service, -1, -1, -1, injected ? *code : rt::NO_ERROR, injected};
  return injected;
}

// rt::DosWrite(int, const void*, unsigned, unsigned*)
rt::ApiRet __wrap__ZN2rt8DosWriteEiPKvjPj(int32_t handle, const void* buffer, uint32_t count, uint32_t* written) {
  uint32_t before = callCount;
  rt::ApiRet result = __real__ZN2rt8DosWriteEiPKvjPj(handle, buffer, count, written);
  Annotate(CallSince(before), handle, count, *written, result);
  return result;
}

// rt::DosRead(int, void*, unsigned, unsigned*)
rt::ApiRet __wrap__ZN2rt7DosReadEiPvjPj(int32_t handle, void* buffer, uint32_t count, uint32_t* read) {
  uint32_t before = callCount;
  rt::ApiRet result = __real__ZN2rt7DosReadEiPvjPj(handle, buffer, count, read);
  Annotate(CallSince(before), handle, count, *read, result);
  return result;
}

// rt::DosQueryHType(int, unsigned*, unsigned*)
rt::ApiRet __wrap__ZN2rt13DosQueryHTypeEiPjS0_(int32_t handle, uint32_t* type, uint32_t* attributes) {
  uint32_t before = callCount;
  rt::ApiRet result = __real__ZN2rt13DosQueryHTypeEiPjS0_(handle, type, attributes);
  Annotate(CallSince(before), handle, -1, -1, result);
  return result;
}

[[noreturn]] void __wrap__exit(int status) {
  WriteRecord();
  __real__exit(status);
}

}  // extern "C"
