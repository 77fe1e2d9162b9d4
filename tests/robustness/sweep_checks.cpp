/*
 * Judges one run of a test program, with or without one service call made to fail, and returns a
 * list of problems that is empty for a good run. ReadRecord loads the trace of service calls, and
 * CheckRun replays its writes in order to cut the received streams into one piece per write. The
 * pieces sent to standard error are classified, the lost ones are guessed from their neighbours,
 * and a small state machine turns them into reports. From the last report and the failed calls
 * CheckRun derives the exit code it expects, then compares standard output with the expected text.
 */
#include "sweep_checks.h"

#include <fstream>
#include <map>
#include <sstream>

#include "exceptions/exception_codes.h"

namespace sweep {

namespace {

// NameOf drops this many leading characters from a table name; a name of five characters or fewer
// is kept whole.
constexpr size_t kNamePrefix = 5;  // "Excep"
constexpr char kQuestion[] = "Do you wish to continue? ";

// ---- Names of codes and qualifiers, as the report prints them

std::string NameOf(const uint8_t* table, uint32_t maxIndex, uint32_t index) {
  // The name comes with a length, so the string is built from both and does not rely on a
  // terminating zero.
  rt::EnumName name = rt::LookupEnumName(table, maxIndex, index);
  std::string text(reinterpret_cast<const char*>(name.characters), name.length);
  return text.size() > kNamePrefix ? text.substr(kNamePrefix) : text;
}

// Maps a printed name back to its code. The table is built on the first call and then shared.
// Should two codes have the same name, the higher one would stay, since the loop goes upward and
// overwrites.
const std::map<std::string, int>& Codes() {
  static const std::map<std::string, int> codes = [] {
    std::map<std::string, int> m;
    for (uint32_t c = 0; c <= rt::kMaxExceptionCode; ++c) m[NameOf(rt::ExceptionNames, rt::kMaxExceptionCode, c)] = int(c);
    return m;
  }();
  return codes;
}

bool IsQualifierName(const std::string& name) {
  for (uint32_t q = 0; q <= rt::kMaxExceptionQualifier; ++q)
    if (NameOf(rt::QualifierNames, rt::kMaxExceptionQualifier, q) == name) return true;
  return false;
}

// ---- Writes, cut out of the streams that received them

struct Attempt {
  // When `known` is shorter than this, the write counts as lost. CheckOutput still moves on by the
  // full count, so later writes keep their places.
  int64_t count;      // bytes the program asked to write
  std::string known;  // the bytes that arrived (the first `done` of them)
};

// ---- Units of standard error: each write is one

enum class Kind {
  Header,      // an empty line and "Exception detected at" or "Nested exception detected at"
  Position,    // "  address " and 8 hexadecimal digits
  ExcepKind,   // "ExcepKind: ..."
  Qualifier,   // "Qualifier: ..."
  Value,       // "  Info value: ..."
  Text,        // "  Info string: ..."
  Traceback,   // "Traceback: "
  ReportLine,  // a lost line of a report's tail
  Question,    // "Do you wish to continue? "
  Echo,        // the deciding key and CR LF
  LineEnd,     // CR LF alone
  Own,         // the program's own line
  Transfer,    // the program's line on a failed transfer of its own
  Bad
};

// One write to standard error. `code` stays -1 for a user-defined exception and for a lost kind
// line, which makes CheckRun fall back on the expectation's inherent code. `key` is meant only for
// an Echo, and `text` stays empty for a lost write.
struct Unit {
  Kind kind = Kind::Bad;
  bool lost = false;
  int64_t length = 0;
  std::string text;
  int code = -1;
  char key = 0;
};

// The kinds that may stand inside a report. A question, an echo, a line end or one of the
// program's lines is left out, because those close the report or come after it.
bool IsReportLine(Kind kind) {
  switch (kind) {
    case Kind::Header:
    case Kind::Position:
    case Kind::ExcepKind:
    case Kind::Qualifier:
    case Kind::Value:
    case Kind::Text:
    case Kind::Traceback:
    case Kind::ReportLine: return true;
    default: return false;
  }
}

// The characters are taken as unsigned, so bytes above 0x7F compare as large values and are
// refused instead of passing as negative ones. Empty text is refused too.
bool Printable(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return !text.empty();
}

bool IsUpperHex(const std::string& text, size_t length) {
  if (text.size() != length) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

bool IsName(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

// The text between `prefix` and a final CR LF, when `line` is made so.
bool Between(const std::string& line, const std::string& prefix, std::string* middle) {
  // The size is tested first so that the prefix and the CR LF cannot overlap and the later
  // subtractions cannot wrap. With the 11 characters of "Qualifier: ", a line needs at least 13,
  // and exactly 13 gives an empty middle.
  if (line.size() < prefix.size() + 2 || line.compare(0, prefix.size(), prefix) != 0 ||
      line.compare(line.size() - 2, 2, "\r\n") != 0)
    return false;
  *middle = line.substr(prefix.size(), line.size() - prefix.size() - 2);
  return true;
}

// The kind line's exception: `problem` says what is wrong when there is none.
int KindLineCode(const std::string& category, const std::string& name, bool isLanguage, std::string* problem) {
  // The name is looked up without its prefix, as Codes stores it. The result is -1 with `problem`
  // set, or a code whose kind, and for a language exception also its category, agrees with the
  // rest of the line.
  auto found = Codes().find(name);
  if (!IsName(name) || found == Codes().end()) {
    *problem = "unknown exception name";
    return -1;
  }
  auto code = static_cast<rt::ExceptionCode>(found->second);
  if (rt::KindOf(code) != (isLanguage ? rt::ExcepLanguage : rt::ExcepSystem)) {
    *problem = "exception of another kind";
    return -1;
  }
  // Only language lines print a category, so system lines pass an empty one that is not compared.
  // The category is itself an exception code, which is why its name comes from the same table.
  if (isLanguage && NameOf(rt::ExceptionNames, rt::kMaxExceptionCode, rt::CategoryOf(code)) != category) {
    *problem = "exception of another category";
    return -1;
  }
  return code;
}

// The kind of a write that arrived; `problem` says what is wrong with a bad one.
Unit Classify(const std::string& text, const Expectation& expected, std::string* problem) {
  // The unit starts as Bad, and each branch sets another kind only when the whole line is right. A
  // line with a known beginning but a wrong rest therefore stays Bad and sets `problem`; it does
  // not fall through to the later branches.
  Unit unit;
  unit.length = static_cast<int64_t>(text.size());
  unit.text = text;
  std::string middle;
  if (text == "\r\nException detected at\r\n" || text == "\r\nNested exception detected at\r\n") {
    unit.kind = Kind::Header;
  } else if (Between(text, "  address ", &middle)) {
    if (IsUpperHex(middle, 8)) unit.kind = Kind::Position;
    else *problem = "a bad address";
  } else if (text == "ExcepKind: User-defined\r\n") {
    unit.kind = Kind::ExcepKind;
  } else if (Between(text, "ExcepKind: Language - ", &middle)) {
    // The first " - " parts category from name, and the 3 added below skips it. IsName accepts
    // letters only, so a second dash in the remainder makes the name unknown.
    size_t dash = middle.find(" - ");
    if (dash == std::string::npos) {
      *problem = "a kind line without its category";
    } else if ((unit.code = KindLineCode(middle.substr(0, dash), middle.substr(dash + 3), true, problem)) >= 0) {
      unit.kind = Kind::ExcepKind;
    }
  } else if (Between(text, "ExcepKind: System - ", &middle)) {
    if ((unit.code = KindLineCode("", middle, false, problem)) >= 0) unit.kind = Kind::ExcepKind;
  } else if (Between(text, "Qualifier: ", &middle)) {
    if (IsName(middle) && IsQualifierName(middle)) unit.kind = Kind::Qualifier;
    else *problem = "unknown qualifier";
  } else if (Between(text, "  Info value: ", &middle)) {
    // VALUE  (hex XXXXXXXX), with the value's 32-bit pattern.
    size_t gap = middle.find("  (hex ");
    // The 7 is the length of the separator "  (hex ". Without a separator both parts are empty and
    // the checks below refuse the line.
    std::string number = gap == std::string::npos ? "" : middle.substr(0, gap);
    std::string hex = gap == std::string::npos ? "" : middle.substr(gap + 7);
    // At least one digit must follow an optional minus sign. Eleven characters are enough for
    // -2147483648 and keep std::stoll far from overflowing, which would throw.
    bool digits = number.size() > (number[0] == '-' ? 1u : 0u) && number.size() <= 11 &&
                  number.find_first_not_of("0123456789", number[0] == '-' ? 1 : 0) == std::string::npos;
    if (digits && hex.size() == 9 && hex.back() == ')' && IsUpperHex(hex.substr(0, 8), 8)) {
      int64_t value = std::stoll(number);
      char pattern[9];
      // The cast wraps a negative value to its 32-bit pattern: 10 must appear with 0000000A and -1
      // with FFFFFFFF. A value of zero is refused even when both forms agree.
      snprintf(pattern, sizeof pattern, "%08X", static_cast<uint32_t>(value));
      if (value != 0 && value >= INT32_MIN && value <= INT32_MAX && hex.substr(0, 8) == pattern)
        unit.kind = Kind::Value;
    }
    if (unit.kind != Kind::Value) *problem = "information value and its hexadecimal form disagree";
  } else if (Between(text, "  Info string: ", &middle)) {
    if (Printable(middle)) unit.kind = Kind::Text;
    else *problem = "information text with stray bytes";
  } else if (text == "Traceback: \r\n") {
    unit.kind = Kind::Traceback;
  } else if (text == kQuestion) {
    unit.kind = Kind::Question;
  } else if (text.size() == 3 && text.compare(1, 2, "\r\n") == 0 && std::string("yYnN\x03").find(text[0]) != std::string::npos) {
    // The accepted keys are y and n in either case and the byte 3, which a terminal sends for
    // Ctrl-C. ReadReports later compares the key with the one typed.
    unit.kind = Kind::Echo;
    unit.key = text[0];
  } else if (text == "\r\n") {
    unit.kind = Kind::LineEnd;
  } else if ((expected.ownInput && text.rfind("rtprobe: reading standard input failed, error ", 0) == 0) ||
             (expected.ownOutput && text.rfind("rtprobe: writing standard output failed, error ", 0) == 0)) {
    // Accepted only if the expectation says that the program does such transfers itself; otherwise
    // the line is looked up among the program's own lines and is Bad when not found there.
    unit.kind = Kind::Transfer;
  } else {
    for (const std::string& own : expected.ownLines)
      if (text == own) unit.kind = Kind::Own;
    if (unit.kind == Kind::Bad) *problem = "not a line of the report";
  }
  return unit;
}

// What a write that did not arrive was, from its neighbours (at most one
// call fails, so they arrived) and its length.
void InferLost(std::vector<Unit>& units, size_t i, char answer) {
  // The order of the tests matters, since the first match decides. Earlier units are already
  // settled here, and the next one was classified from its text.
  Unit& u = units[i];
  Kind prev = i > 0 ? units[i - 1].kind : Kind::Bad;
  Kind next = i + 1 < units.size() ? units[i + 1].kind : Kind::Bad;
  if (prev == Kind::Question) {
    // After a question, three bytes are a key with CR LF and two are the line end written when no
    // key could be read. Any other length stays Bad and is reported by the caller.
    u.kind = u.length == 3 ? Kind::Echo : u.length == 2 ? Kind::LineEnd : Kind::Bad;
    // The lost key cannot be seen, so the typed one is assumed and the later comparison of echo
    // and key passes.
    u.key = answer;
  } else if (prev == Kind::Echo && (units[i - 1].key == 'y' || units[i - 1].key == 'Y') && u.length == 2) {
    u.kind = Kind::LineEnd;  // the empty line after a yes
  } else if (IsReportLine(prev) && (next == Kind::Echo || next == Kind::LineEnd) &&
             u.length == static_cast<int64_t>(sizeof kQuestion - 1)) {
    // The question is 25 bytes long, the same as the plain header, so length alone cannot tell
    // them apart: here an echo or a line end has to follow, while a header is followed by its
    // position line.
    u.kind = Kind::Question;
  } else if (next == Kind::Position && (u.length == 25 || u.length == 32) && prev != Kind::Header) {
    // 25 and 32 are the lengths of the two header texts, each with CR LF before and after: 21 + 4
    // and 28 + 4.
    u.kind = Kind::Header;
  } else if (prev == Kind::Header && next == Kind::ExcepKind) {
    u.kind = Kind::Position;
  } else if (prev == Kind::Position && i >= 2 && units[i - 2].kind == Kind::Header) {
    u.kind = Kind::ExcepKind;  // its code is unknown
  } else if (IsReportLine(prev)) {
    u.kind = Kind::ReportLine;
  } else {
    u.kind = Kind::Own;
  }
}

struct Report {
  int code = -1;
  bool asked = false;
  bool answerFailed = false;
  char answer = 0;
};

// What standard error shows: the reports, and whether the program said that
// a transfer of its own failed.
struct ErrorStream {
  std::vector<Report> reports;
  bool transferFailed = false;
};

// The reports on standard error, checked line by line and in their order.
ErrorStream ReadReports(const std::vector<Attempt>& writes, const Expectation& expected, const Run& run,
                        std::vector<std::string>& problems) {
  std::vector<Unit> units;
  for (const Attempt& w : writes) {
    // A write with any byte missing is treated as lost. The seam refuses a call as a whole, so a
    // write that arrived in part is a problem of its own.
    if (static_cast<int64_t>(w.known.size()) < w.count) {
      Unit lost;
      lost.lost = true;
      lost.length = w.count;
      if (!w.known.empty()) problems.push_back("standard error: a write arrived in part: " + Visible(w.known));
      units.push_back(lost);
      continue;
    }
    std::string problem;
    units.push_back(Classify(w.known, expected, &problem));
    if (!problem.empty()) problems.push_back("standard error: " + problem + ": " + Visible(w.known));
  }
  // A second pass is needed because InferLost looks at the following unit too, which must have
  // been classified before.
  for (size_t i = 0; i < units.size(); ++i) {
    if (!units[i].lost) continue;
    InferLost(units, i, run.answer);
    if (units[i].kind == Kind::Bad) problems.push_back("standard error: a lost write after the question is no answer");
  }

  ErrorStream stream;
  std::vector<Report>& reports = stream.reports;
  // Counts the lines seen in the current report: 1 after the header, 2 after the position, 3 after
  // the kind line. A question, a line end or one of the program's lines sets it back to 0, so a
  // report line after that is out of place until a new header.
  size_t lineInReport = 0;  // 0 outside a report
  bool awaitingAnswer = false;
  for (const Unit& u : units) {
    if (u.kind == Kind::Header) {
      if (awaitingAnswer) problems.push_back("standard error: a report follows an unanswered question");
      awaitingAnswer = false;
      reports.emplace_back();
      lineInReport = 1;
      continue;
    }
    if (IsReportLine(u.kind)) {
      // Header, position, kind, then the optional lines and the traceback.
      bool inOrder = lineInReport > 0 && (lineInReport != 1 || u.kind == Kind::Position) &&
                     (lineInReport != 2 || u.kind == Kind::ExcepKind) &&
                     (lineInReport < 3 || u.kind != Kind::ExcepKind);
      if (!inOrder) problems.push_back("standard error: a report line out of its place: " + Visible(u.text));
      // Done even for a line out of place, so that the exit code can still be checked against the
      // exception shown. A code of -1 is stored as well.
      if (u.kind == Kind::ExcepKind && !reports.empty()) reports.back().code = u.code;
      if (lineInReport > 0) ++lineInReport;
      continue;
    }
    switch (u.kind) {
      case Kind::Question:
        if (lineInReport == 0 || reports.empty()) {
          problems.push_back("standard error: a question without a report");
        } else {
          reports.back().asked = true;
          awaitingAnswer = true;
        }
        if (!run.terminal) problems.push_back("standard error: a question though the standard files are redirected");
        lineInReport = 0;
        break;
      case Kind::Echo:
        if (!awaitingAnswer) {
          problems.push_back("standard error: an answer without a question");
        } else {
          reports.back().answer = u.key;
          if (u.key != run.answer) problems.push_back(std::string("standard error: the echo is not the key typed"));
        }
        awaitingAnswer = false;
        break;
      case Kind::LineEnd:
        // A line end directly after the question means that nothing was answered, and CheckRun
        // then takes the report as the end of the program. The empty line after an echoed yes
        // finds awaitingAnswer already false and changes nothing.
        if (awaitingAnswer) reports.back().answerFailed = true;  // no key could be read
        awaitingAnswer = false;
        lineInReport = 0;
        break;
      case Kind::Transfer:
        if (stream.transferFailed) problems.push_back("standard error: a second failed transfer");
        // Falls through to the program's own lines, because a transfer line also closes a report
        // and must not follow an open question.
        stream.transferFailed = true;
        [[fallthrough]];
      case Kind::Own:
        if (awaitingAnswer) problems.push_back("standard error: the question is left without its line end");
        awaitingAnswer = false;
        lineInReport = 0;
        break;
      default: break;
    }
  }
  if (awaitingAnswer) problems.push_back("standard error: the question is left without its line end");
  return stream;
}

// Standard output: the bytes that arrived are those of the expected output
// at the places they were written to, ending, when a report ended the
// program in the middle of a line, with the line end that closing the file
// adds; only the writes that failed are missing.
void CheckOutput(const std::vector<Attempt>& writes, const std::string& expected, bool endedByReport,
                 bool readFailed, std::vector<std::string>& problems) {
  size_t total = 0;
  // Adds up what was asked for, not what arrived, so lost bytes count towards the length of the
  // output.
  for (const Attempt& w : writes) total += static_cast<size_t>(w.count);
  auto matches = [&](size_t m, const std::string& tail) {
    // Tests whether the output is the first `m` bytes of the expected text followed by `tail`. The
    // lengths must agree exactly before any byte is compared, which keeps both indexes in range.
    if (m > expected.size() || m + tail.size() != total) return false;
    size_t at = 0;
    for (const Attempt& w : writes) {
      for (size_t j = 0; j < w.known.size(); ++j) {
        size_t pos = at + j;
        if (w.known[j] != (pos < m ? expected[pos] : tail[pos - m])) return false;
      }
      // Moves by the asked count: after a lost write of 4 bytes, the next write is compared from
      // position 4, and the gap itself is not compared.
      at += static_cast<size_t>(w.count);
    }
    return true;
  };
  bool atLineEnd = total == 0 || (total >= 2 && total <= expected.size() && expected.compare(total - 2, 2, "\r\n") == 0);
  bool good;
  const char* rule;
  if (endedByReport) {
    // The second form covers a line cut short. If "abc\r\n" was expected and "ab\r\n" was written,
    // the total is 4: the first four expected bytes do not match, but two of them followed by CR
    // LF do.
    good = matches(total, "") || (total >= 2 && matches(total - 2, "\r\n"));
    rule = "a prefix of the expected output, perhaps with a closing line end";
  } else if (readFailed) {
    // After a failed read without a report the program may stop early, but only between lines; no
    // output at all is accepted too.
    good = atLineEnd && matches(total, "");
    rule = "the expected output up to a line end";
  } else {
    good = matches(expected.size(), "");
    rule = "the expected output";
  }
  if (good) return;
  std::string arrived;
  for (const Attempt& w : writes) {
    arrived += w.known;
    if (static_cast<int64_t>(w.known.size()) < w.count)
      arrived += "<" + std::to_string(w.count - static_cast<int64_t>(w.known.size())) + " lost>";
  }
  problems.push_back(std::string("standard output is not ") + rule + ": " + Visible(arrived));
}

}  // namespace

// Makes bytes readable in a problem message: the byte 3 becomes \x03. Backslashes in the input are
// copied as they are, so the result is for reading and not for converting back.
std::string Visible(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c > 0x7E) {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Reads the format that WriteRecord produces. `present` is set only once a first line was read, so
// a missing or empty file is told apart from a record without calls.
Record ReadRecord(const std::string& path) {
  Record record;
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return record;
  std::istringstream head(line);
  std::string word;
  int taken = 0;
  head >> word >> record.calls >> word >> taken;
  record.taken = taken != 0;
  record.overflowed = line.find("overflowed") != std::string::npos;
  record.present = true;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    ServiceCall call;
    int injected = 0;
    fields >> call.service >> call.handle >> call.count >> call.done >> call.result >> injected;
    call.injected = injected != 0;
    record.trace.push_back(call);
  }
  return record;
}

std::vector<std::string> CheckRun(const Expectation& expected, const Run& run, bool failing) {
  std::vector<std::string> problems;
  if (run.timedOut) problems.push_back("it did not end in time");
  if (run.signal != 0) problems.push_back("it was ended by signal " + std::to_string(run.signal));
  // A run that hung or was killed gets no further checks, since its streams and record may stop
  // anywhere.
  if (!problems.empty()) return problems;
  if (run.terminal && !run.settingsRestored) problems.push_back("the terminal's settings were not restored");

  const Record& record = run.record;
  if (!record.present) {
    problems.push_back("it left no record of its service calls");
    return problems;
  }
  // The trace must be complete because the streams are cut up by it; a single missing write would
  // shift all pieces after it.
  if (record.overflowed || record.trace.size() != record.calls) {
    problems.push_back("the record holds " + std::to_string(record.trace.size()) + " calls, the seam counted " +
                       std::to_string(record.calls));
    return problems;
  }
  if (record.taken != failing)
    problems.push_back(failing ? "the failure was not taken" : "a failure was taken though none was asked for");

  // The writes, cut out of the streams that received them.
  std::vector<Attempt> toOutput, toError;
  size_t atScreen = 0, atOutput = 0, atError = 0;
  bool readFailed = false, outputWriteFailed = false;
  int injectedCalls = 0;
  for (const ServiceCall& call : record.trace) {
    if (call.injected) ++injectedCalls;
    if (call.injected && call.service == "Read") readFailed = true;
    if (call.injected && call.service == "Write" && call.handle == 1) outputWriteFailed = true;
    if (!call.injected && call.result != 0)
      problems.push_back("a " + call.service + " call that was not made to fail failed with " +
                         std::to_string(call.result));
    if (call.service != "Write") continue;
    if (call.handle != 1 && call.handle != 2) {
      problems.push_back("a write to handle " + std::to_string(call.handle));
      continue;
    }
    // A count of -1 marks a call whose details were not recorded and is caught here, before the
    // cast to size_t below. A write made to fail must have delivered nothing.
    if (call.done < 0 || call.done > call.count || (call.injected && call.done != 0)) {
      problems.push_back("a write recorded with " + std::to_string(call.done) + " of " + std::to_string(call.count) +
                         " bytes done");
      continue;
    }
    // On a terminal both handles write to one screen and share one position; redirected, each has
    // its own. With 5 bytes to handle 1 and then 3 to handle 2, the error text starts at 5 on the
    // screen but at 0 in its own stream.
    const std::string& stream = run.terminal ? run.screen : call.handle == 1 ? run.output : run.error;
    size_t& at = run.terminal ? atScreen : call.handle == 1 ? atOutput : atError;
    auto done = static_cast<size_t>(call.done);
    if (at + done > stream.size()) {
      problems.push_back("fewer bytes arrived than the writes delivered");
      return problems;
    }
    Attempt attempt{call.count, stream.substr(at, done)};
    at += done;
    (call.handle == 1 ? toOutput : toError).push_back(attempt);
  }
  if (injectedCalls != (failing ? 1 : 0)) problems.push_back("the record shows " + std::to_string(injectedCalls) + " failed calls");
  // The replayed writes must use up each stream to its last byte, so that bytes which came by
  // another way than the recorded calls are noticed.
  if (run.terminal ? atScreen != run.screen.size() : atOutput != run.output.size() || atError != run.error.size()) {
    problems.push_back("more bytes arrived than the writes delivered");
    return problems;
  }

  ErrorStream stream = ReadReports(toError, expected, run, problems);
  const std::vector<Report>& reports = stream.reports;
  bool endedByReport = false;
  int expectedExit = expected.exitCode;
  if (!reports.empty()) {
    const Report& last = reports.back();
    // Only an echoed y or Y lets the program go on. An unasked question, a failed answer or any
    // other key makes the last report the end of the run.
    bool continued = last.asked && !last.answerFailed && (last.answer == 'y' || last.answer == 'Y');
    if (!continued) {
      endedByReport = true;
      int code = last.code >= 0 ? last.code : expected.inherentCode;
      if (code < 0) problems.push_back("the exception that ended the program cannot be told");
      // Code 0 is expected as exit code 1, so that a program ended by an exception does not look
      // successful.
      expectedExit = code == 0 ? 1 : code;
    }
  }
  // Input or output lost without a report never ends with 0: the program's
  // own failed transfer ends it at once, and bytes that the console dropped
  // leave the rest of the program to run.
  bool ownTransferFailed = (expected.ownInput && readFailed) || (expected.ownOutput && outputWriteFailed);
  if (ownTransferFailed != stream.transferFailed && !endedByReport)
    problems.push_back(stream.transferFailed ? "a failed transfer though none of its own failed"
                                             : "its own transfer failed without its line on standard error");
  bool endedByTransfer = stream.transferFailed && !endedByReport;
  if (endedByTransfer) expectedExit = rt::ExcepOSFailure;
  // Replaces only an expected 0; a code that the program was to return anyway stays.
  if (run.terminal && outputWriteFailed && !endedByReport && expectedExit == 0) expectedExit = rt::ExcepOSFailure;
  // A transfer that failed without a report counts like one here, since it stops the program at
  // once and may leave the output at any point.
  CheckOutput(toOutput, expected.output, endedByReport || endedByTransfer, readFailed, problems);
  if (run.exitCode != expectedExit)
    problems.push_back("exit code " + std::to_string(run.exitCode) + ", expected " + std::to_string(expectedExit) +
                       (endedByReport ? " (the code of the exception whose report ended it)" : ""));
  return problems;
}

}  // namespace sweep
