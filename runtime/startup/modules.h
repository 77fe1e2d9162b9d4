// Modules: the interface-version check of imported modules, initialisation
// in an order that respects the imports, and exit procedures.
#pragma once

#include <cstdint>

#include "frames/frames.h"
#include "frames/module_flags.h"

namespace rt {

// A module's initialisation hook: true when it has just initialised its
// module, false when it did nothing now.
using ModuleInitHook = bool (*)();

// A module's check entry: receives the interface version its caller expects.
using ModuleCheckEntry = void (*)(uint32_t expectedVersion);

using ExitProcedure = void (*)();

// Called first by the check entry of an imported module, with its name (a
// ShortString), its own version, the version the importer expects and the
// check entry's return address (the importing call).  True when this call
// repeats an active check call (modules that import each other): the check
// entry then returns at once.  Otherwise the check entry calls the check
// entries of its own imports and then EndModuleCheck.  A module whose own
// version is 0 is not checked; any other own version that differs from the
// expected one (0 included) raises ExcepInitialization /
// ExcepIncorrectVersion with the module's name.  Beyond 256 active check
// calls the chain is not followed: the call answers true as for a repeat.
[[gnu::noinline]] bool CheckModuleVersion(const uint8_t* name, uint32_t ownVersion, uint32_t expectedVersion,
                                          CodeAddress importingCall);
void EndModuleCheck();

// Start-up, once the heap is set up: the main module's check entry, with the
// chain of active check calls empty.
void CheckModuleInterfaces(ModuleCheckEntry mainCheckEntry);

// Start-up, once the interfaces are checked: announces the table to a
// debugger (which may change its start), then runs the hooks of [start, end)
// in passes until all have initialised; ExcepInitialization /
// ExcepSupplyError (severity 1) when they cannot, or when the table is
// malformed.
[[gnu::noinline]] void InitializeModules(const ModuleInitHook* start, const ModuleInitHook* end);

// Exit procedures run after the main body, the last registered first.
[[gnu::noinline]] void RegisterExitProcedure(ExitProcedure procedure);
void RunExitProcedures();

}  // namespace rt
