// refused_stack SERVICE SKIP CODE: makes the reservation ("reserve") or a
// commitment ("commit", after SKIP successful ones) of the program's stack
// fail with CODE.

#include <cstdlib>
#include <cstring>

#include "frames/frames.h"
#include "platform/failure_seam.h"
#include "platform/os_services.h"
#include "startup/program_entry.h"

namespace {

RT_PROCEDURE void MainBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  uint32_t written;
  rt::DosWrite(1, "body ran\r\n", 10, &written);
  RT_LEAVE(frame);
}

const rt::ProgramImage image{MainBody};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4) {
    auto service = std::strcmp(argv[1], "reserve") == 0 ? rt::Service::Reserve : rt::Service::Commit;
    rt::FailServiceCall(service, static_cast<uint32_t>(std::atoi(argv[2])),
                              static_cast<rt::ApiRet>(std::atoi(argv[3])));
  }
  return rt::ProcessMain(argc, argv, image);
}
