// The C entry points of modules and program entry (kzrt/kzrt.h).
#include <cstddef>

#include "kzrt/kzrt.h"
#include "startup/modules.h"
#include "startup/program_entry.h"

namespace rt {
namespace {

// A size or offset that differs between the C struct and ProgramImage stops the build here, before
// kz_process_main could pair the wrong fields.
static_assert(sizeof(kz_program_image) == sizeof(ProgramImage));
static_assert(offsetof(kz_program_image, main_body) == offsetof(ProgramImage, mainBody));
static_assert(offsetof(kz_program_image, check_entry) == offsetof(ProgramImage, checkEntry));
static_assert(offsetof(kz_program_image, init_table) == offsetof(ProgramImage, initTable));
static_assert(offsetof(kz_program_image, init_table_end) == offsetof(ProgramImage, initTableEnd));

}  // namespace
}  // namespace rt

extern "C" {

// importingCall is handed on as the caller gives it; no address is taken from this wrapper's own
// frame.
bool kz_check_module_version(const uint8_t* name, uint32_t ownVersion, uint32_t expectedVersion,
                             kz_code_address importingCall) {
  return rt::CheckModuleVersion(name, ownVersion, expectedVersion, importingCall);
}

void kz_end_module_check() { rt::EndModuleCheck(); }

void kz_register_exit_procedure(kz_exit_procedure procedure) { rt::RegisterExitProcedure(procedure); }

int32_t kz_process_main(int argc, char** argv, const kz_program_image* image) {
  // Filled by position, so the order must stay that of ProgramImage's fields. The copy lives in
  // this frame and ends when ProcessMain returns.
  const rt::ProgramImage own{image->main_body, image->check_entry, image->init_table, image->init_table_end};
  return rt::ProcessMain(argc, argv, own);
}

}  // extern "C"
