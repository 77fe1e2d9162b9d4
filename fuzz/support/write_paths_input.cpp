/*
 * Decodes fuzz bytes into a bounded list of write statements, drawing each choice in a fixed order
 * from one reader. ReadStatements takes the kind or target, the handler's codes and the shape, and
 * ItemFrom then draws each item's kind, width and value. The value helpers favour edge cases over
 * evenly spread numbers, and the count of bytes they use depends on the choice, so a changed draw
 * shifts the meaning of the bytes after it. An input that ends inside a statement is filled up
 * with zeros by the reader.
 */
#include "support/write_paths_input.h"

#include <bit>
#include <climits>
#include <cmath>
#include <limits>

#include "output/write_statements.h"

namespace writefuzz {

namespace {

// Mostly small fields; now and then the edges of the valid range, the
// buffer's size and widths the check refuses.  The largest valid width is
// rare: its 32760 characters cost as much as a hundred short statements.
int32_t WidthFrom(fuzz::ByteReader& in) {
  uint8_t b = in.Byte();
  if (b < 192) return b % 48;
  switch (b % 8) {
    case 0: return -1;
    case 1: return INT_MIN;
    // Only a second byte of 0x80 gives the largest width; otherwise a third byte gives 48 to 303.
    case 2: return in.Byte() == 0x80 ? rt::kMaxFieldWidth : 48 + in.Byte();
    case 3: return rt::kMaxFieldWidth + 1;
    case 4: return INT_MAX;
    case 5: return 100 + in.Byte();
    case 6: return -1 - in.Byte();
    default: return 126 + in.Byte() % 4;
  }
}

int32_t IntegerFrom(fuzz::ByteReader& in) {
  static const int32_t specials[] = {0, -1, 1, INT_MIN, INT_MAX, -10, 9, 10, 99, 100, -2147483647};
  uint8_t b = in.Byte();
  if (b < 64) return specials[b % std::size(specials)];
  // Two bytes give -10000 to 10000; the branch below takes four and can reach any value.
  if (b < 192) return static_cast<int32_t>(in.Below(20001)) - 10000;
  return static_cast<int32_t>(in.Word());
}

double RealFrom(fuzz::ByteReader& in) {
  static const double specials[] = {0.0,
                                    -0.0,
                                    1.0,
                                    -0.5,
                                    2.5,
                                    3.14159,
                                    9.9999999,
                                    0.05,
                                    99.5,
                                    1.0e20,
                                    -0.001234,
                                    123456789.125,
                                    std::numeric_limits<double>::denorm_min(),
                                    std::numeric_limits<double>::max(),
                                    std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::quiet_NaN()};
  uint8_t b = in.Byte();
  if (b < 160) return specials[b % std::size(specials)];
  // Any bit pattern is allowed, so denormals and further NaNs turn up too.
  return std::bit_cast<double>(in.Long());
}

int32_t FractionDigitsFrom(fuzz::ByteReader& in) {
  uint8_t b = in.Byte();
  // Gives -2 to 21, so refused negative counts are common. From 240 on, an odd byte gives INT_MIN
  // and an even one 300 to 555.
  if (b < 240) return static_cast<int32_t>(b % 24) - 2;
  return b % 2 ? INT_MIN : 300 + in.Byte();
}

ItemSpec ItemFrom(fuzz::ByteReader& in) {
  ItemSpec item;
  item.kind = static_cast<ItemKind>(in.Byte() % 5);
  item.width = WidthFrom(in);
  switch (item.kind) {
    case ItemKind::Char: item.character = in.Byte(); break;
    case ItemKind::String: item.text = in.Bytes(in.Byte() % 64); break;
    case ItemKind::Integer: item.integer = IntegerFrom(in); break;
    // The digits are drawn before the value, which both real kinds share.
    case ItemKind::Fixed: item.fractionDigits = FractionDigitsFrom(in); [[fallthrough]];
    case ItemKind::Float: item.real = RealFrom(in); break;
  }
  return item;
}

}  // namespace

std::vector<StatementSpec> ReadStatements(fuzz::ByteReader& in) {
  std::vector<StatementSpec> statements;
  statements.reserve(kMaxStatements);
  while (!in.Empty() && statements.size() < kMaxStatements) {
    StatementSpec s;
    switch (in.Byte() % 8) {
      case 3: s.target = Target::Procedure; break;
      case 4: s.target = Target::Undefined; break;
      case 5: s.target = Target::String; break;
      case 6: s.kind = StatementKind::Flush; break;
      case 7: s.kind = StatementKind::ToggleDevice; break;
      default: break;  // the buffered record
    }
    // Drawn for Flush too, since a failed flush can raise.
    s.taken = in.Byte();
    if (s.kind == StatementKind::Write) {
      // One byte serves several choices. 0x4B is 75: 75 % 7 gives 5 items, 75 >> 3 is 9 and 9 % 3
      // gives EndWrite, and bit 0x40 sets the pad flag.
      uint8_t shape = in.Byte();
      size_t items = shape % (kMaxItems + 1);
      s.end = static_cast<EndKind>((shape >> 3) % 3);
      s.pad = shape & 0x40;
      // 0x8C is 140: no items, bit 0x80 set and end 17 % 3 = 2, so it is a page alone.
      s.bare = items == 0 && (shape & 0x80) && s.target != Target::String;
      if (s.target == Target::String) {
        uint8_t b = in.Byte();
        s.capacity = b < 200 ? b % 40 : in.Below(kMaxCapacity + 1);
      }
      s.items.reserve(items);
      for (size_t k = 0; k < items; ++k) s.items.push_back(ItemFrom(in));
    }
    statements.push_back(std::move(s));
  }
  return statements;
}

const char* ItemName(ItemKind kind) {
  switch (kind) {
    case ItemKind::Char: return "WriteChar";
    case ItemKind::String: return "WriteString";
    case ItemKind::Integer: return "WriteInteger";
    case ItemKind::Float: return "WriteRealFloat";
    case ItemKind::Fixed: return "WriteRealFixed";
  }
  return "?";
}

}  // namespace writefuzz
