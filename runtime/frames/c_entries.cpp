// The C entry points of frames and position records (kzrt/kzrt.h).
#include <cstddef>

#include "frames/frames.h"
#include "frames/module_flags.h"
#include "frames/position_records.h"
#include "kzrt/kzrt.h"

namespace rt {
namespace {

// The entry points below cast kz_frame* straight to ProcedureFrame*, so both structs must agree in
// size and in the offset of each field; a field moved in one alone stops the build here.
static_assert(sizeof(kz_frame) == sizeof(ProcedureFrame));
static_assert(offsetof(kz_frame, link) == offsetof(ProcedureFrame, link));
static_assert(offsetof(kz_frame, return_address) == offsetof(ProcedureFrame, returnAddress));
static_assert(offsetof(kz_frame, marker) == offsetof(ProcedureFrame, marker));
static_assert(offsetof(kz_frame, saved_word) == offsetof(ProcedureFrame, savedWord));
static_assert(offsetof(kz_frame, handler_list) == offsetof(ProcedureFrame, handlerList));
static_assert(offsetof(kz_frame, position) == offsetof(ProcedureFrame, position));
static_assert(offsetof(kz_frame, machine_frame) == offsetof(ProcedureFrame, machineFrame));

// Marker words made with the KZ_ names are stored unchanged and later tested against the kMarker
// constants. If a bit differed, StringCheckFlags, for instance, would read the wrong option.
static_assert(KZ_MARKER_COMPILED == kMarkerCompiled && KZ_MARKER_POSITION_FAR == kMarkerPositionFar &&
              KZ_MARKER_HAS_POSITION == kMarkerHasPosition && KZ_MARKER_HAS_HANDLERS == kMarkerHasHandlers &&
              KZ_MARKER_STANDARD_BIT == kMarkerStandardBit &&
              KZ_MARKER_STRING_OVERFLOW_CHECK == kMarkerStringOverflowCheck &&
              KZ_MARKER_SUBSTRING_CHECK == kMarkerSubstringCheck &&
              KZ_MARKER_RANGE_KIND_SHIFT == kMarkerRangeKindShift &&
              KZ_MARKER_HANDLER_OFFSET_SHIFT == kMarkerHandlerOffsetShift &&
              KZ_STANDARD_MARKER == kStandardMarker);

static_assert(KZ_PROCEDURE_NAME_OFFSET == kProcedureNameOffset && KZ_MODULE_NAME_OFFSET == kModuleNameOffset);
static_assert(KZ_MODULE_NOT_INITIALIZED == kModuleNotInitialized);

}  // namespace
}  // namespace rt

using rt::ProcedureFrame;

extern "C" {

// The chain holds the frame by address, so the caller's storage must stay valid until
// kz_leave_frame. The return address and machine frame are parameters because, taken here, they
// would describe this wrapper instead of the procedure.
void kz_enter_frame(kz_frame* frame, uint32_t marker, kz_code_address returnAddress, void* machineFrame) {
  rt::EnterFrame(reinterpret_cast<ProcedureFrame*>(frame), marker, returnAddress, machineFrame);
}

// Makes the frame's link current without checking that the frame is innermost, so frames must be
// left in reverse order of entry.
void kz_leave_frame(kz_frame* frame) { rt::LeaveFrame(reinterpret_cast<ProcedureFrame*>(frame)); }

bool kz_take_module_init_flag(uint32_t* flag) { return rt::TakeModuleInitFlag(flag); }

}  // extern "C"
