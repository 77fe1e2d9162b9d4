/*
 * Turns a code address into a procedure name, a module name and a line. ReadPositionRecord follows
 * link offsets from the procedure record to the module record, then LookUpLine adds up the
 * increments of that module's line table until they reach the address. The returned names point
 * into the records themselves.
 */
#include "frames/position_records.h"

#include <cstring>

namespace rt {

namespace {

constexpr int kMaxRecordLinks = 1024;

int32_t ReadLinkOffset(const uint8_t* record) {
  int32_t offset;
  std::memcpy(&offset, record, sizeof offset);
  return offset;
}

}  // namespace

uint32_t LookUpLine(const void* moduleRecord, const void* address) {
  ModuleRecordHeader module;
  std::memcpy(&module, moduleRecord, sizeof module);
  const uint32_t* entries = module.lineTable;
  auto sought = reinterpret_cast<uintptr_t>(address);
  auto increment = [](uint32_t entry) { return static_cast<intptr_t>(static_cast<int16_t>(entry >> 16)); };
  auto lineOf = [](uint32_t entry) { return entry & 0xFFFFu; };

  uintptr_t running = reinterpret_cast<uintptr_t>(moduleRecord) + increment(entries[0]);
  if (sought < running) return 0;
  uint32_t line = lineOf(entries[0]);
  for (uint32_t i = 1; i <= module.lineCount; ++i) {
    running += increment(entries[i]);
    if (sought <= running) return line;
    line = lineOf(entries[i]);
  }
  return line;
}

SourcePosition ReadPositionRecord(const void* procedureRecord, const void* address) {
  auto* procedure = static_cast<const uint8_t*>(procedureRecord);
  const uint8_t* record = procedure;
  // A well-formed chain reaches its module within a few links; a chain that
  // does not (an offset of 0 links a record to itself) names nothing.
  for (int links = 0;; ++links) {
    if (links == kMaxRecordLinks) return SourcePosition{nullptr, nullptr, 0};
    int32_t offset = ReadLinkOffset(record);
    record += offset;
    if (offset < 0) break;
  }
  return SourcePosition{procedure + kProcedureNameOffset, record + kModuleNameOffset,
                        LookUpLine(record, address)};
}

}  // namespace rt
