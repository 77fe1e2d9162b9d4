// Name resolution, types, constant folding and warnings for one module, and
// the module's interface text (what importers see, and whose digest is the
// module's interface version).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "checker/types.h"
#include "parser/ast.h"
#include "source/diagnostics.h"

namespace kzc {

// The run-time checks a directive (`check range off;`) sets: -1 where it
// leaves the option of the command line.
enum CheckKind { kCheckRange, kCheckIndex, kCheckSelector, kCheckInteger, kCheckOverflow, kCheckSubstring, kCheckCount };
struct CheckSettings {
  int8_t value[kCheckCount] = {-1, -1, -1, -1, -1, -1};
};
// The names of the checks in directives, by CheckKind.
extern const char* const kCheckNames[kCheckCount];

// The exception codes of the runtime by name (without its Excep prefix), in
// the runtime's order.
extern const char* const kExceptionNames[];
extern const int kExceptionNameCount;

// A procedure of a module, with what the emitter needs to know about it.
struct ProcInfo {
  Symbol* symbol = nullptr;  // null for the main body, init and final parts
  std::string name;          // as the report shows it
  Position pos;
  std::vector<Symbol*> locals;  // its variables (parameters are in symbol->params)
  const Block* body = nullptr;
  // A handler region in the procedure, or a label that a nested procedure
  // reaches: its locals must survive a non-local jump back into it, so the
  // emitter makes them volatile.
  bool hasHandlerRegion = false;
  int parent = -1;                  // the procedure it is nested in
  bool hasNested = false;           // procedures are nested in it
  std::vector<std::string> labels;  // the labels of its body
  CheckSettings checks;             // its check directives
};

struct Module {
  std::string name;
  Unit unit;
  bool fromInterface = false;  // known from an interface file only
  bool usesReals = false;      // real output: the program lists the runtime's real-output hook
  std::vector<Module*> imports;
  std::vector<Symbol*> exports;
  std::vector<Symbol*> globals;  // module-level variables, in order
  std::vector<Symbol*> consts;   // module-level constants and types with an initial value
  std::vector<const Type*> types;  // the named and anonymous types it declares, in order
  std::vector<ProcInfo> procs;   // procedures, then main / init / final parts
  std::vector<std::unique_ptr<Symbol>> symbols;
  std::string interfaceText;
  uint32_t version = 0;
  CheckSettings checks;  // the module's check directives
};

// Finds an imported module by name (checking it first); null when unknown
// (the callback has reported why).
using ModuleLoader = std::function<Module*(const std::string& name, const Position& at)>;

// Checks `module->unit`, filling the rest of the module.
void Check(Module* module, TypePool& types, Diagnostics& diagnostics, const ModuleLoader& loader);

// 32-bit FNV-1a digest of an interface text, never 0 (0 turns the check off).
uint32_t InterfaceDigest(const std::string& text);

}  // namespace kzc
