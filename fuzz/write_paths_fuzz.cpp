// Write paths under whole, short and failed writes.  Write statements run on
// a buffered text record whose handle's writes follow a script from the
// input (with the character-device flag on or off), on a procedure target,
// on a record that was never opened and into string targets, each statement
// under a handler that takes the codes the input chooses; every other raise
// is continued.  After every operation the records are compared with a model
// of the write path: their invariants, the guard bytes around the buffer,
// the string area and the name, the pieces handed to the handle and the bytes
// it took, the characters the procedure received, and every raise.
//
// The model's formatting is the runtime's own (integers and reals written
// into a string target); what the model decides is the framing, the
// flushing and what a failed or short write loses.
//
// Input: a byte n and n bytes of write script (one per write, used in a
// circle; none: every write is whole), a byte of start flags, then
// statements (write_paths_input.h).
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "exceptions/exception_codes.h"
#include "exceptions/handlers.h"
#include "frames/floating_point.h"
#include "memory/heap.h"
#include "files/file_record.h"
#include "output/integer_output.h"
#include "output/real_fixed.h"
#include "output/real_float.h"
#include "output/string_target.h"
#include "output/write_path.h"
#include "output/write_statements.h"
#include "platform/failure_seam.h"
#include "strings/string_layouts.h"
#include "support/byte_reader.h"
#include "support/catch.h"
#include "support/continuing_raises.h"
#include "support/fuzz_stack.h"
#include "support/write_paths_input.h"

namespace {

using namespace writefuzz;

// The model and ScriptedWrite number the writes on this handle in the same way, from 0 in each
// input, so both find the same script entry for a write.
constexpr int32_t kHandle = 77;  // not open: only the script answers its writes
constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 32;
constexpr uint32_t kBufferSize = rt::kTextBufferSize;
const char kName[] = "FuzzOutput";
// Without the terminating zero: 10 characters, which leaves 4 of the capacity of 14 unused.
constexpr uint32_t kNameLength = sizeof kName - 1;
constexpr uint32_t kNameCapacity = 14;
constexpr uint8_t kCR = 13, kLF = 10, kFF = 12;

// ---- What the handlers take

constexpr uint8_t kTakeable[] = {rt::ExcepOSFailure, rt::ExcepTotalWidth, rt::ExcepFracDigits, rt::ExcepUndefinedFile,
                                 rt::ExcepWritestr};
uint8_t takenMask;  // bit i: the statement's handler takes kTakeable[i]

// The model's half of the handler decision. TakeChosen offers the runtime the same table through
// the same mask, so the two must stay in step. A code outside the table is never taken here, and
// the model counts such a raise as continued.
bool Takes(uint8_t code) {
  for (size_t i = 0; i < std::size(kTakeable); ++i)
    if (kTakeable[i] == code) return takenMask >> i & 1;
  return false;
}

// Turns the mask into the list that the dispatcher matches against. A mask of 5 has bits 0 and 2
// set, so the list is ExcepOSFailure, ExcepFracDigits, end mark. The extra element holds the end
// mark when all the codes are chosen.
void TakeChosen(rt::DispatchContext* context) {
  uint8_t list[std::size(kTakeable) + 1];
  size_t n = 0;
  for (size_t i = 0; i < std::size(kTakeable); ++i)
    if (takenMask >> i & 1) list[n++] = kTakeable[i];
  list[n] = rt::kExceptionListEnd;
  rt::MatchExceptionList(context, list);
}

// ---- The write script

struct Outcome {
  rt::ApiRet rc;
  uint32_t written;
};

// Decides how each write ends. Of depends on nothing but the script, the write's number and its
// size, so the model can ask for an outcome before the runtime makes the write, and ScriptedWrite
// gets the same answer later.
class WriteScript {
 public:
  void Reset(const std::string& bytes) { bytes_ = bytes; }
  // Write number `index`, of `count` (> 0) bytes: whole, short (a success
  // with a smaller count, 0 included) or failed.
  Outcome Of(uint32_t index, uint32_t count) const {
    // An empty script must be caught here, since the next line divides by its size.
    if (bytes_.empty()) return {rt::NO_ERROR, count};
    // Each full round through the script adds one to its bytes, wrapping at 256, so a short script
    // still varies. With the single byte 1, write 0 uses 1 (whole), write 1 uses 2 (short, 0
    // bytes) and write 2 uses 3 (failed).
    auto b = static_cast<uint8_t>(static_cast<uint8_t>(bytes_[index % bytes_.size()]) + index / bytes_.size());
    static const rt::ApiRet errors[] = {rt::ERROR_WRITE_FAULT, rt::ERROR_BROKEN_PIPE, rt::ERROR_DISK_FULL};
    // The low two bits choose the outcome, and the upper six give the short count or the error.
    // For b = 22 the low bits are 2 and the rest is 5: a write of 100 bytes takes 5, a write of 4
    // takes 1. The remainder is below count, so a short write is never whole by accident.
    switch (b & 3) {
      case 2: return {rt::NO_ERROR, (b >> 2) % count};
      case 3: return {errors[(b >> 2) % 3], 0};
      default: return {rt::NO_ERROR, count};
    }
  }

 private:
  std::string bytes_;
};

// ---- The model

struct RaiseSeen {
  uint8_t code = 0, qualifier = 0;
  int32_t information = 0;
  bool named = false;  // raised on the buffered record: its name is the text
};

// The buffered record as it must look between operations. The pending text stays shorter than the
// buffer, because PutText flushes at the moment it becomes full. The offset advances by the bytes
// of successful writes, short ones included.
struct FileModel {
  std::string pending;  // the used part of the buffer
  uint32_t offset = 0;
  bool endOfLine = true;
  bool charDevice = false;
  uint16_t lastError = 0;
};
struct ProcedureModel {
  std::string received;
  bool endOfLine = false;
  uint16_t lastError = 0;
};
// A record that was never opened is diverted from a continued raise in Begin until the statement's
// end or a transfer to a handler. Its characters are dropped meanwhile.
struct UndefinedModel {
  bool diverted = false;
  uint16_t lastError = 0;
};
// The held text never exceeds the capacity. Characters beyond it are lost and remembered in the
// overflow flag, which EndString turns into a raise.
struct StringModel {
  bool active = false;
  uint32_t capacity = 0;
  std::string held;
  bool overflow = false;
  uint16_t lastError = 0;
};

// The pieces, the bytes reached and the count of continued raises grow over the whole input, as
// the runtime's counters do. The transfer flag and the raise taken concern one statement.
struct Model {
  FileModel file;
  ProcedureModel procedure;
  UndefinedModel undefined;
  StringModel string;
  std::vector<std::string> pieces;  // every write the handle must be given
  std::string reached;              // what it must have taken
  int continued = 0;                // raises that no handler takes
  RaiseSeen lastContinued;
  bool transfer = false;  // the operation ends in a handler
  RaiseSeen taken;
};

// ---- The state of one input

struct Guarded {
  // Byte arrays have no padding between them, so a store just past either end of the buffer lands
  // in a guard.
  uint8_t before[kGuardBytes];
  uint8_t bytes[kBufferSize];
  uint8_t after[kGuardBytes];
};

// One object serves all inputs. SetUp must therefore reset whatever an earlier input may have
// changed, and LLVMFuzzerTestOneInput resets the script.
struct State {
  WriteScript script;
  Model model;
  // The buffered record, its buffer and its name between guard bytes.
  rt::FileRecord file;
  Guarded buffer;
  // Laid out as guard, 4 bytes of descriptor, the name's characters, 2 further bytes, guard: 84
  // bytes in all. The descriptor begins at offset 32 and the characters at 36, both on 4-byte
  // boundaries.
  alignas(4) uint8_t name[kGuardBytes + 4 + kNameCapacity + 2 + kGuardBytes];
  uint8_t nameImage[sizeof name];
  rt::FileRecord procedure, procedureImage;
  rt::FileRecord undefined;
  rt::FileRecord string;
  uint8_t area[kGuardBytes + kMaxCapacity + kGuardBytes];
  // What the handle and the procedure were given.
  uint32_t writes = 0;
  std::string reached, received;
  // The lengths already compared. The strings only grow within an input, so each check needs to
  // look at the new tail alone.
  size_t reachedChecked = 0, receivedChecked = 0;
  // Where the input is, for the messages.
  int statement = 0;
  const char* step = "";
};
State* state;

uint8_t* NameFirst() { return state->name + kGuardBytes + 4; }
uint8_t* Area() { return state->area + kGuardBytes; }

// Makes bytes printable for a message: a carriage return becomes \x0d. The backslash is escaped as
// well, so that text in the data can't be mistaken for an escape. At most 200 source bytes are
// shown, then dots.
std::string Shown(const std::string& s) {
  std::string out;
  for (unsigned char c : s.size() > 200 ? s.substr(0, 200) : s) {
    if (c >= 32 && c < 127 && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return s.size() > 200 ? out + "..." : out;
}

// WHERE is joined to the format literal after it and takes two arguments. AT supplies exactly
// those two, so it must come first in the argument list, and it can't be put in parentheses.
#define WHERE "statement %d, %s: "
#define AT state->statement, state->step

// Answers the runtime's writes and checks each as it happens. This works because Step runs the
// model first: the expected piece is already in the list when the runtime hands over its own.
rt::ApiRet ScriptedWrite(void*, const void* bytes, uint32_t count, uint32_t* written) {
  uint32_t k = state->writes++;
  std::string piece(static_cast<const char*>(bytes), count);
  // Catches a write too many, and keeps the index below in range. A write too few is found by
  // CheckHandle after the step.
  if (k >= state->model.pieces.size())
    fuzz::Fail(WHERE "write %u of [%s], the model has %zu writes", AT, k, Shown(piece).c_str(),
               state->model.pieces.size());
  if (piece != state->model.pieces[k])
    fuzz::Fail(WHERE "write %u hands [%s], the model [%s]", AT, k, Shown(piece).c_str(),
               Shown(state->model.pieces[k]).c_str());
  Outcome o = state->script.Of(k, count);
  // Keeps the leading part that the script says was taken, which is nothing for a failed write.
  // FlushFile builds the model's copy by the same rule.
  state->reached.append(piece, 0, o.written);
  *written = o.written;
  return o.rc;
}

// Besides collecting the characters, this checks that the procedure is called with the record it
// was set on.
void Receive(uint8_t character, rt::FileRecord* file) {
  if (file != &state->procedure) fuzz::Fail(WHERE "the procedure received a character of another record", AT);
  state->received += static_cast<char>(character);
}

// The model's steps.  Each returns false when a raise that the handler
// takes ends the statement (the model then holds the state at that point).

class Stepper {
 public:
  explicit Stepper(Model& m) : m_(m) {}

  // The error code is stored before the handler is consulted, so it stays in the record whether
  // the raise is taken or continued. False means that control has left the statement: callers must
  // return at once and change no further state. True means that execution goes on after the raise.
  bool Raise(Target t, uint8_t code, uint8_t qualifier, int32_t information) {
    LastError(t) = code;
    RaiseSeen r{code, qualifier, information, t == Target::File};
    if (Takes(code)) {
      m_.transfer = true;
      m_.taken = r;
      return false;
    }
    ++m_.continued;
    m_.lastContinued = r;
    return true;
  }

  // With 10 characters pending and a short write of 3, the handle takes 3, the offset grows by 3,
  // the other 7 are lost and a raise follows. A failed write loses all 10 and leaves the offset
  // alone. An empty buffer makes no write and uses up no script entry.
  bool FlushFile() {
    FileModel& f = m_.file;
    if (f.pending.empty()) return true;
    auto n = static_cast<uint32_t>(f.pending.size());
    // The number of pieces so far is the number of this write, so the outcome must be fetched
    // before the piece is added.
    Outcome o = state->script.Of(static_cast<uint32_t>(m_.pieces.size()), n);
    m_.pieces.push_back(f.pending);
    m_.reached.append(f.pending, 0, o.written);
    bool whole = o.rc == rt::NO_ERROR && o.written == n;
    if (o.rc == rt::NO_ERROR) f.offset += o.written;
    // Emptied before the raise, so that the characters are gone even if a handler takes it.
    // PutText also relies on this to make progress after a continued failure.
    f.pending.clear();
    // The handle is no terminal, whose failures alone are dropped: a failed or
    // short write raises with the device flag as without it.
    if (!whole) return Raise(Target::File, rt::ExcepOSFailure, rt::ExcepNoQualifier, 0);
    return true;
  }

  bool Put(Target t, uint8_t c) {
    char one = static_cast<char>(c);
    return PutText(t, std::string_view(&one, 1));
  }

  // The characters in order: into the buffer up to its end, flushing it
  // when full, as PutChar does one at a time.
  bool PutText(Target t, std::string_view text) {
    switch (t) {
      case Target::File:
        while (!text.empty()) {
          // At least one place is free here, since a full buffer is flushed before the loop goes
          // on. With 3 places free and a text of 10, three characters fill the buffer, it is
          // flushed, and the other 7 follow into the emptied buffer.
          size_t run = std::min(text.size(), kBufferSize - m_.file.pending.size());
          m_.file.pending.append(text.substr(0, run));
          text.remove_prefix(run);
          // The flush comes with the character that fills the buffer, not with the next one, so
          // CheckFile can demand at least one free place. If the raise is taken, the rest of the
          // text is never written.
          if (m_.file.pending.size() == kBufferSize && !FlushFile()) return false;
        }
        return true;
      case Target::Procedure:
        m_.procedure.received.append(text);
        return true;
      case Target::Undefined:
        return true;  // a diverted statement drops its characters
      case Target::String: {
        StringModel& s = m_.string;
        // With capacity 5 and 3 characters held, a text of 4 adds 2 and sets the overflow flag.
        // Nothing is raised yet: the raise waits for EndString.
        size_t run = std::min(text.size(), s.capacity - s.held.size());
        s.held.append(text.substr(0, run));
        if (run < text.size()) s.overflow = true;
        return true;
      }
    }
    return true;
  }

  // A count of zero or less writes nothing and succeeds, so callers may pass a plain difference of
  // width and length.
  bool PutSpaces(Target t, int32_t count) {
    return count <= 0 || PutText(t, std::string(static_cast<size_t>(count), ' '));
  }

  // The raise carries the width as given. Only after it is continued is the width replaced: by 0
  // if negative, by kWidthAfterTooLarge if above the maximum. The item is then written with that
  // width.
  bool CheckWidth(Target t, int32_t* width) {
    if (*width >= 0 && *width <= rt::kMaxFieldWidth) return true;
    if (!Raise(t, rt::ExcepTotalWidth, rt::ExcepNoQualifier, *width)) return false;
    *width = *width < 0 ? 0 : rt::kWidthAfterTooLarge;
    return true;
  }

  bool Item(Target t, const ItemSpec& item) {
    int32_t width = item.width;
    if (!CheckWidth(t, &width)) return false;
    switch (item.kind) {
      case ItemKind::Char:
        if (width == 0) return true;
        // A width of 5 gives 4 spaces and then the character.
        return PutSpaces(t, width - 1) && Put(t, item.character);
      case ItemKind::String: {
        if (width == 0) return true;
        auto length = static_cast<int32_t>(item.text.size());
        // A text of 3 in width 5 gets 2 spaces in front. In width 2 the difference is -1, so no
        // spaces are written and the text is cut to its first 2 characters.
        if (!PutSpaces(t, width - length)) return false;
        return PutText(t, std::string_view(item.text).substr(0, static_cast<size_t>(std::min(length, width))));
      }
      case ItemKind::Integer:
        // The formatter is given the corrected width, because the raise for the original one has
        // been modelled by CheckWidth.
        return PutText(t, Formatted([&](rt::FileRecord* r) { rt::WriteInteger(r, width, item.integer); }));
      case ItemKind::Float:
        return PutText(t, Formatted([&](rt::FileRecord* r) { rt::WriteRealFloat(r, width, item.real); }));
      case ItemKind::Fixed: {
        int32_t fd = item.fractionDigits;
        // The comparison uses the width after CheckWidth, and width 0 sets no upper limit. With 7
        // digits in width 5, the raise reports 7 and, if continued, the number is written with 0
        // digits.
        if (fd < 0 || (width != 0 && fd > width)) {
          if (!Raise(t, rt::ExcepFracDigits, rt::ExcepNoQualifier, fd)) return false;
          fd = 0;
        }
        return PutText(t, Formatted([&](rt::FileRecord* r) { rt::WriteRealFixed(r, fd, width, item.real); }));
      }
    }
    return true;
  }

  bool Begin(Target t) {
    switch (t) {
      case Target::File: m_.file.endOfLine = false; return true;
      case Target::Procedure: m_.procedure.endOfLine = false; return true;
      case Target::Undefined:
        // The record becomes diverted only if the raise is continued. If it is taken, the
        // statement never began and there is nothing to undo.
        if (!Raise(t, rt::ExcepUndefinedFile, rt::ExcepWriteText, 0)) return false;
        m_.undefined.diverted = true;
        return true;
      case Target::String: break;
    }
    return true;
  }

  bool End(Target t, EndKind end) {
    if (t == Target::Undefined) {
      // The diversion ends before a possible second raise, so the record is restored even when a
      // handler takes that one. A continued Writeln statement on this record thus raises twice, at
      // its beginning and at its end, while EndWrite adds no raise.
      m_.undefined.diverted = false;
      if (end == EndKind::EndWrite) return true;
      return Raise(t, rt::ExcepUndefinedFile, end == EndKind::Writeln ? rt::ExcepWriteln : rt::ExcepPage, 0);
    }
    bool& endOfLine = t == Target::File ? m_.file.endOfLine : m_.procedure.endOfLine;
    // Without the device flag, the characters stay in the buffer after the statement, until it
    // fills or a Flush statement comes.
    bool flushes = t == Target::File && m_.file.charDevice;
    switch (end) {
      case EndKind::EndWrite: return flushes ? FlushFile() : true;
      case EndKind::Writeln:
        if (!Put(t, kCR) || !Put(t, kLF)) return false;
        break;
      case EndKind::Page:
        // A page in the middle of a line first returns the carriage. Begin clears endOfLine, so
        // this applies to each page statement that began normally. A bare page right after a
        // completed Writeln writes the form feed alone.
        if (!endOfLine && !Put(t, kCR)) return false;
        if (!Put(t, kFF)) return false;
        break;
    }
    if (flushes && !FlushFile()) return false;
    // Set last, so that a raise taken while the line end is put or flushed leaves endOfLine as it
    // was.
    endOfLine = true;
    return true;
  }

  // Starting a string statement discards everything from the previous one, its last error
  // included. The other targets keep their last error from statement to statement.
  bool BeginString(uint32_t capacity) {
    m_.string = StringModel{true, capacity, "", false, 0};
    return true;
  }

  bool EndString(bool pad) {
    StringModel& s = m_.string;
    // The overflow raise comes before the padding and the end of the statement. If it is taken,
    // neither happens here, and Transfer ends the statement instead.
    if (s.overflow && !Raise(Target::String, rt::ExcepWritestr, rt::ExcepNoQualifier, 0)) return false;
    // With capacity 8 and 3 characters held, 5 spaces are added, and the length that EndWriteStr
    // must return is 8. After an overflow the string is already full, so this changes nothing.
    if (pad) s.held.resize(s.capacity, ' ');
    s.active = false;
    return true;
  }

  // A handler took the exception: every pending statement has ended.
  void Transfer() {
    // The characters a string had received stay in the model, because CheckString still compares
    // them with the area after the transfer.
    m_.undefined.diverted = false;
    m_.string.active = false;
  }

 private:
  uint16_t& LastError(Target t) {
    switch (t) {
      case Target::File: return m_.file.lastError;
      case Target::Procedure: return m_.procedure.lastError;
      case Target::Undefined: return m_.undefined.lastError;
      case Target::String: break;
    }
    return m_.string.lastError;
  }

  // An item's text as the runtime formats it into a string.
  template <class F>
  static std::string Formatted(F&& write) {
    // Room for the widest permitted field with 1024 bytes to spare. The vector is kept between
    // calls. Its old contents do no harm, since only the part used by the current item is
    // returned.
    static std::vector<uint8_t> scratch(rt::kMaxFieldWidth + 1024);
    rt::FileRecord r;
    rt::BeginWriteStr(&r, static_cast<uint32_t>(scratch.size()), scratch.data());
    write(&r);
    return std::string(reinterpret_cast<const char*>(scratch.data()), scratch.size() - static_cast<size_t>(r.remaining));
  }

  Model& m_;
};

// ---- Checks after every operation

// Field by field: the padding of a record is nobody's.
bool SameFields(const rt::FileRecord& a, const rt::FileRecord& b) {
  return a.kind == b.kind && a.mode == b.mode && a.flags == b.flags && a.elementSize == b.elementSize &&
         a.handle == b.handle && a.atEof == b.atEof && a.endOfLine == b.endOfLine && a.eofPending == b.eofPending &&
         a.getPending == b.getPending && a.bufferSize == b.bufferSize && a.bufferFill == b.bufferFill &&
         a.remaining == b.remaining && a.name == b.name && a.buffer == b.buffer && a.cursor == b.cursor &&
         a.bufferOffset == b.bufferOffset && a.lastError == b.lastError && a.current == b.current &&
         a.lastLineEnd == b.lastLineEnd;
}

// The count may not exceed the comparison vector's 364 bytes, which is the size of the whole
// string area. The longest request, from CheckString with no characters used, is 332.
bool AllGuard(const uint8_t* at, size_t n) {
  static const std::vector<uint8_t> guard(kGuardBytes + kMaxCapacity + kGuardBytes, kGuard);
  return std::memcmp(at, guard.data(), n) == 0;
}

void CheckFile() {
  const rt::FileRecord& r = state->file;
  const FileModel& m = state->model.file;
  // The range comes first because the used length is computed from remaining further down. Zero is
  // not allowed: a buffer without a free place should have been flushed already.
  if (r.remaining < 1 || r.remaining > static_cast<int32_t>(kBufferSize) ||
      r.cursor != r.buffer + (kBufferSize - static_cast<uint32_t>(r.remaining)))
    fuzz::Fail(WHERE "the record has remaining %d, cursor at %td", AT, r.remaining, r.cursor - r.buffer);
  if (r.buffer != state->buffer.bytes || r.bufferSize != kBufferSize || r.kind != rt::kFileText ||
      r.mode != rt::kModeWrite || r.handle != kHandle || r.name != NameFirst())
    fuzz::Fail(WHERE "the record's fixed fields changed", AT);
  uint16_t flags = m.charDevice ? rt::kFlagCharDevice : 0;
  if (r.flags != flags) fuzz::Fail(WHERE "flags %x, the model has %x", AT, r.flags, flags);
  if (r.endOfLine != m.endOfLine) fuzz::Fail(WHERE "endOfLine %d, the model has %d", AT, r.endOfLine, m.endOfLine);
  if (r.lastError != m.lastError) fuzz::Fail(WHERE "lastError %d, the model has %d", AT, r.lastError, m.lastError);
  if (r.bufferOffset != m.offset) fuzz::Fail(WHERE "bufferOffset %u, the model has %u", AT, r.bufferOffset, m.offset);
  std::string_view used(reinterpret_cast<const char*>(r.buffer), kBufferSize - static_cast<uint32_t>(r.remaining));
  if (used != m.pending)
    fuzz::Fail(WHERE "the buffer holds [%s], the model [%s]", AT, Shown(std::string(used)).c_str(), Shown(m.pending).c_str());
  if (!AllGuard(state->buffer.before, kGuardBytes) || !AllGuard(state->buffer.after, kGuardBytes))
    fuzz::Fail(WHERE "a guard byte around the buffer was overwritten", AT);
  // The image was taken after the name was stored, so one comparison covers the guards, the
  // descriptor and the characters.
  if (std::memcmp(state->name, state->nameImage, sizeof state->name) != 0)
    fuzz::Fail(WHERE "the name or a guard byte around it was overwritten", AT);
}

void CheckHandle() {
  const Model& m = state->model;
  if (state->writes != m.pieces.size())
    fuzz::Fail(WHERE "%u writes, the model has %zu", AT, state->writes, m.pieces.size());
  // The sizes are compared first. Once they are equal, the checked length is a valid position in
  // both strings. In the message the model may be the shorter one, and std::min keeps substr
  // within its range.
  if (state->reached.size() != m.reached.size() ||
      state->reached.compare(state->reachedChecked, std::string::npos, m.reached, state->reachedChecked) != 0)
    fuzz::Fail(WHERE "the handle took [%s], the model [%s]", AT, Shown(state->reached.substr(state->reachedChecked)).c_str(),
               Shown(m.reached.substr(std::min(state->reachedChecked, m.reached.size()))).c_str());
  state->reachedChecked = state->reached.size();
}

void CheckProcedure() {
  const ProcedureModel& m = state->model.procedure;
  if (state->received.size() != m.received.size() ||
      state->received.compare(state->receivedChecked, std::string::npos, m.received, state->receivedChecked) != 0)
    fuzz::Fail(WHERE "the procedure received [%s], the model [%s]", AT,
               Shown(state->received.substr(state->receivedChecked)).c_str(),
               Shown(m.received.substr(std::min(state->receivedChecked, m.received.size()))).c_str());
  state->receivedChecked = state->received.size();
  // Starts from the record as SetOutputProcedure left it and applies the two fields that the model
  // follows. A change to any other compared field is thus a disagreement.
  rt::FileRecord expected = state->procedureImage;
  expected.endOfLine = m.endOfLine;
  expected.lastError = m.lastError;
  if (!SameFields(expected, state->procedure))
    fuzz::Fail(WHERE "the procedure target's record changed", AT);
}

void CheckUndefined() {
  const rt::FileRecord& r = state->undefined;
  const UndefinedModel& m = state->model.undefined;
  if (r.lastError != m.lastError) fuzz::Fail(WHERE "the undefined record's lastError %d, the model has %d", AT, r.lastError, m.lastError);
  // During the diversion only the fields listed here and the last error are held to fixed values.
  // Afterwards the record must be all zero again, apart from the last error.
  if (m.diverted) {
    if (r.kind != 0 || r.mode != 0 || r.handle != 0 || r.buffer != nullptr || r.name != nullptr)
      fuzz::Fail(WHERE "the diverted record's fields changed", AT);
    return;
  }
  rt::FileRecord expected{};
  expected.lastError = m.lastError;
  if (!SameFields(expected, r))
    fuzz::Fail(WHERE "the undefined record is not as it was after its statement: flags %x remaining %d cursor %p", AT,
               r.flags, r.remaining, static_cast<const void*>(r.cursor));
}

void CheckString() {
  const rt::FileRecord& r = state->string;
  const StringModel& m = state->model.string;
  uint32_t used = 0;
  if (m.active) {
    // Unlike the buffered record, a string target may have 0 remaining: a full string is not
    // flushed, and further characters are dropped.
    if (r.remaining < 0 || r.remaining > static_cast<int32_t>(m.capacity) || r.bufferSize != m.capacity ||
        r.cursor != Area() + (m.capacity - static_cast<uint32_t>(r.remaining)) || r.flags != rt::kFlagStringTarget ||
        r.kind != 0 || r.mode != rt::kModeWrite || r.handle != -1)
      fuzz::Fail(WHERE "the string target has remaining %d of %u, flags %x", AT, r.remaining, m.capacity, r.flags);
    // In a string target, the record's endOfLine field serves as the overflow flag.
    if (r.endOfLine != m.overflow) fuzz::Fail(WHERE "the string target's overflow %d, the model has %d", AT, r.endOfLine, m.overflow);
    if (r.lastError != m.lastError) fuzz::Fail(WHERE "the string target's lastError %d, the model has %d", AT, r.lastError, m.lastError);
    used = m.capacity - static_cast<uint32_t>(r.remaining);
  } else {
    // Once the statement has ended, the record's fields are no longer consulted, and the model's
    // length says how much of the area to compare.
    used = static_cast<uint32_t>(m.held.size());
  }
  std::string_view held(reinterpret_cast<const char*>(Area()), used);
  if (held != m.held)
    fuzz::Fail(WHERE "the string holds [%s], the model [%s]", AT, Shown(std::string(held)).c_str(), Shown(m.held).c_str());
  // Unused capacity counts as outside too. With capacity 10 and 4 characters used, the guard value
  // must stand from the fifth place to the end of the area, which is 328 bytes.
  if (!AllGuard(state->area, kGuardBytes) || !AllGuard(Area() + used, sizeof state->area - kGuardBytes - used))
    fuzz::Fail(WHERE "a byte outside the string's characters was overwritten", AT);
}

void CheckRaises() {
  const Model& m = state->model;
  const test::Trapped& t = test::LastTrapped();
  // The count covers the whole input, but the details are those of the latest continued raise.
  // When one step raises twice, the first of the two is checked by its count alone.
  if (t.count != m.continued) fuzz::Fail(WHERE "%d raises continued, the model has %d", AT, t.count, m.continued);
  if (t.count > 0 && (t.code != m.lastContinued.code || t.qualifier != m.lastContinued.qualifier ||
                      t.information != m.lastContinued.information || t.severity != 0))
    fuzz::Fail(WHERE "continued code %d qualifier %d information %d, the model has %d %d %d", AT, t.code, t.qualifier,
               t.information, m.lastContinued.code, m.lastContinued.qualifier, m.lastContinued.information);
}

// Looks at all the records after each step, whichever was the target, so that a write that strays
// into another record is noticed at once.
void CheckAll() {
  CheckFile();
  CheckHandle();
  CheckProcedure();
  CheckUndefined();
  CheckString();
  CheckRaises();
}

// ---- Running the statements

rt::FileRecord* RecordOf(Target t) {
  switch (t) {
    case Target::File: return &state->file;
    case Target::Procedure: return &state->procedure;
    case Target::Undefined: return &state->undefined;
    case Target::String: break;
  }
  return &state->string;
}

// Passes the widths and digits as the input gave them, uncorrected: the runtime has to raise and
// correct by itself what Item models.
void Execute(rt::FileRecord* r, const ItemSpec& item) {
  switch (item.kind) {
    case ItemKind::Char: rt::WriteChar(r, item.width, item.character); break;
    case ItemKind::String:
      rt::WriteString(r, static_cast<int32_t>(item.text.size()), item.width, item.text.data());
      break;
    case ItemKind::Integer: rt::WriteInteger(r, item.width, item.integer); break;
    case ItemKind::Float: rt::WriteRealFloat(r, item.width, item.real); break;
    case ItemKind::Fixed: rt::WriteRealFixed(r, item.fractionDigits, item.width, item.real); break;
  }
}

void EndStatement(rt::FileRecord* r, EndKind end) {
  switch (end) {
    case EndKind::EndWrite: rt::EndWrite(r); break;
    case EndKind::Writeln: rt::Writeln(r); break;
    case EndKind::Page: rt::Page(r); break;
  }
}

const char* EndName(EndKind end) {
  return end == EndKind::EndWrite ? "EndWrite" : end == EndKind::Writeln ? "Writeln" : "Page";
}

// Runs one step: the model first, then the runtime; the step must return
// exactly when the model lets it.
template <class M, class R>
void Step(const char* name, M&& model, R&& run) {
  // Set before anything runs, because ScriptedWrite and Receive may report a disagreement in the
  // middle of the step.
  state->step = name;
  model();
  run();
  // If the model says that a handler took the raise, control should have left through
  // test::Protect and never come back here.
  if (state->model.transfer)
    fuzz::Fail(WHERE "returned; the model has code %d taken by the handler", AT, state->model.taken.code);
  CheckAll();
}

int16_t stringLength;

void RunStatement(const StatementSpec& s) {
  Model& m = state->model;
  Stepper model(m);
  // The mask must be set before the first step, since the model and the handler both read it. A
  // raise that is taken leaves the body below, so the remaining items and the statement's end are
  // skipped in the runtime as in the model.
  m.transfer = false;
  takenMask = s.taken;
  rt::FileRecord* r = RecordOf(s.target);
  test::Caught caught = test::Protect(
      [&] {
        switch (s.kind) {
          case StatementKind::Flush:
            Step("Flush", [&] { model.FlushFile(); }, [&] { rt::Flush(r); });
            return;
          case StatementKind::ToggleDevice:
            Step("device flag", [&] { m.file.charDevice = !m.file.charDevice; },
                 [&] { r->flags ^= rt::kFlagCharDevice; });
            return;
          case StatementKind::Write:
            break;
        }
        if (s.target == Target::String) {
          Step("BeginWriteStr", [&] { model.BeginString(s.capacity); },
               [&] {
                 // Wipes the characters of the previous string. Otherwise the check that unused
                 // places hold the guard value would fail on them.
                 std::memset(state->area, kGuard, sizeof state->area);
                 rt::BeginWriteStr(r, s.capacity, Area());
               });
        } else if (!s.bare) {
          Step("BeginWriteText", [&] { model.Begin(s.target); }, [&] { rt::BeginWriteText(r); });
        }
        for (const ItemSpec& item : s.items) Step(ItemName(item.kind), [&] { model.Item(s.target, item); }, [&] { Execute(r, item); });
        if (s.target == Target::String) {
          Step("EndWriteStr", [&] { model.EndString(s.pad); }, [&] { stringLength = rt::EndWriteStr(s.pad, r); });
          if (stringLength != static_cast<int16_t>(m.string.held.size()))
            fuzz::Fail(WHERE "EndWriteStr gives %d, the model %zu", AT, stringLength, m.string.held.size());
        } else {
          Step(EndName(s.end), [&] { model.End(s.target, s.end); }, [&] { EndStatement(r, s.end); });
        }
      },
      TakeChosen);
  // Without a transfer, each step has already made its own checks.
  if (!caught.taken) return;
  if (!m.transfer) fuzz::Fail(WHERE "a handler took code %d, the model has no raise taken", AT, caught.code);
  const RaiseSeen& t = m.taken;
  // A raise on the buffered record must carry that record's name, and one on any other target an
  // empty text.
  std::string text = t.named ? kName : "";
  if (caught.code != t.code || caught.qualifier != t.qualifier || caught.information != t.information ||
      caught.severity != 0 || caught.text != text)
    fuzz::Fail(WHERE "taken code %d qualifier %d information %d text [%s], the model has %d %d %d [%s]", AT, caught.code,
               caught.qualifier, caught.information, caught.text.c_str(), t.code, t.qualifier, t.information,
               text.c_str());
  m.transfer = false;
  // Brings the model to the state after the statement was abandoned, so the check that follows
  // expects the undefined record restored and the string target inactive.
  model.Transfer();
  state->step = "after the handler";
  CheckAll();
}

void SetUp(bool charDevice) {
  State& s = *state;
  s.model = Model{};
  // The flag is set in the model and in the record below. The two must agree at the start, since a
  // toggle statement flips both.
  s.model.file.charDevice = charDevice;
  s.writes = 0;
  s.reached.clear();
  s.received.clear();
  s.reachedChecked = s.receivedChecked = 0;
  s.statement = 0;

  std::memset(&s.buffer, kGuard, sizeof s.buffer);
  std::memset(s.name, kGuard, sizeof s.name);
  rt::StoreDescriptor(NameFirst() - 4, rt::MakeStringDescriptor(kNameCapacity));
  rt::StoreBoundedString(NameFirst(), kNameCapacity, kName, kNameLength);
  // Must follow both stores above, or CheckFile would report the set-up itself as an overwrite.
  std::memcpy(s.nameImage, s.name, sizeof s.name);
  s.file = rt::FileRecord{};
  s.file.kind = rt::kFileText;
  s.file.mode = rt::kModeWrite;
  s.file.flags = charDevice ? rt::kFlagCharDevice : 0;
  s.file.elementSize = 1;
  s.file.handle = kHandle;
  s.file.atEof = 1;
  s.file.endOfLine = 1;
  s.file.bufferSize = kBufferSize;
  s.file.remaining = kBufferSize;
  s.file.buffer = s.buffer.bytes;
  s.file.cursor = s.buffer.bytes;
  s.file.name = NameFirst();
  s.file.current = ' ';

  rt::SetOutputProcedure(&s.procedure, Receive);
  // Copied after SetOutputProcedure, as the reference for CheckProcedure.
  s.procedureImage = s.procedure;
  s.undefined = rt::FileRecord{};
  s.string = rt::FileRecord{};
  std::memset(s.area, kGuard, sizeof s.area);
}

// Does the work that is needed once per process. It is called inside OnFuzzStack, and before
// SetUp, which needs the state created here.
void Start() {
  static bool started = false;
  if (started) return;
  started = true;
  rt::HeapInit();
  rt::InitFloatingPoint();  // the real-output module's set-up: faults unmasked
  state = new State;
  new test::ContinuingRaises;  // for the whole run: unhandled raises are continued
  rt::ScriptWrites(kHandle, ScriptedWrite, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ByteReader in(data, size);
  // The length byte is read first, then the script. If the input is shorter than the length says,
  // the script is what remains, and the later reads give zero.
  std::string script = in.Bytes(in.Byte());
  bool charDevice = in.Byte() & 1;
  std::vector<StatementSpec> statements = ReadStatements(in);
  fuzz::OnFuzzStack([&] {
    Start();
    state->script.Reset(script);
    // The count of continued raises must restart together with the model that SetUp resets, or
    // CheckRaises would compare this input with the total of the one before.
    test::LastTrapped() = {};
    SetUp(charDevice);
    for (const StatementSpec& s : statements) {
      RunStatement(s);
      ++state->statement;
    }
  });
  return 0;
}
