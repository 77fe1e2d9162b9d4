// The statements of a write_paths_fuzz input, read from its bytes.
//
// A statement: a byte of kind (the buffered record, the procedure target,
// the record never opened, a string target, Flush, or the device flag
// switched), a byte of the codes its handler takes, a byte of shape (items,
// end, pad flag, bare), a capacity for a string target, then the items.
// An item: a byte of kind, a width, and the value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/byte_reader.h"

namespace writefuzz {

inline constexpr uint32_t kMaxCapacity = 300;  // of a string target
inline constexpr size_t kMaxStatements = 12;
inline constexpr size_t kMaxItems = 6;

enum class Target : uint8_t { File, Procedure, Undefined, String };
enum class StatementKind : uint8_t { Write, Flush, ToggleDevice };
enum class EndKind : uint8_t { EndWrite, Writeln, Page };
enum class ItemKind : uint8_t { Char, String, Integer, Float, Fixed };

struct ItemSpec {
  ItemKind kind = ItemKind::Char;
  int32_t width = 0;
  uint8_t character = 0;
  std::string text;
  int32_t integer = 0;
  double real = 0;
  int32_t fractionDigits = 0;
};

struct StatementSpec {
  StatementKind kind = StatementKind::Write;
  Target target = Target::File;
  uint8_t taken = 0;  // bits of the takeable codes
  EndKind end = EndKind::EndWrite;
  bool bare = false;  // no BeginWriteText: a line end or page alone
  bool pad = false;   // EndWriteStr's pad flag
  uint32_t capacity = 0;
  std::vector<ItemSpec> items;
};

std::vector<StatementSpec> ReadStatements(fuzz::ByteReader& in);

const char* ItemName(ItemKind kind);

}  // namespace writefuzz
