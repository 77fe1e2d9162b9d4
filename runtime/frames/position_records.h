// Position records: how compiled code may describe its procedures, modules
// and source lines for the traceback.
//
// A procedure record starts with a signed 32-bit link offset counted from the
// record's own address, two bytes not read, and the procedure's name as a
// ShortString at offset 6.  Links are followed while the offset just followed
// is not negative; the record reached by the first negative offset is the
// module record: a pointer to the module's line table, the 16-bit count of
// line entries after the table's first, and the module's name.
// A line entry holds a signed code-size increment in its high 16 bits and a
// source line number in its low 16 bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rt {

struct ProcedureRecordHeader {
  int32_t linkOffset;
  uint16_t unused;
  // followed by the name: a length byte and the characters
};
inline constexpr size_t kProcedureNameOffset = 6;

struct ModuleRecordHeader {
  const uint32_t* lineTable;
  uint16_t lineCount;
  // followed by the name: a length byte and the characters
};
inline constexpr size_t kModuleNameOffset = sizeof(const uint32_t*) + sizeof(uint16_t);

struct SourcePosition {
  const uint8_t* procedureName;  // ShortString, or null
  const uint8_t* moduleName;     // ShortString, or null
  uint32_t line;                 // 0 when the address precedes the table
};

// Reads the procedure, module and line of `address` from the procedure record
// that a frame's position pointer designates.
SourcePosition ReadPositionRecord(const void* procedureRecord, const void* address);

// The source line of `address` in a module record's line table.
uint32_t LookUpLine(const void* moduleRecord, const void* address);

}  // namespace rt
