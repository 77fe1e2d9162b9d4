// The command line, round trip: argv -> the rebuilt command line -> the
// splitting.  An argument list that the splitting can express comes back
// whole (the first 14 arguments as entries, the rest in entry 15, which
// splits in turn into the others); one that it cannot is refused with the
// right reason and the first argument at fault, never passed changed.
//
// Input: the arguments, separated by NUL bytes (at most 20 of them).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "startup/argument_table.h"
#include "startup/command_line.h"
#include "support/fuzz_stack.h"

namespace {

bool NeedsQuotes(const std::string& a) { return a.empty() || a[0] == '\'' || a[0] == '"' || a.find(' ') != a.npos; }

// What the refusal must be, from the splitting's rules alone.
rt::CommandLineResult Expected(const std::vector<std::string>& arguments) {
  size_t joined = 0;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (NeedsQuotes(a) && a.find('\'') != a.npos && a.find('"') != a.npos)
      return {rt::CommandLineFault::Unquotable, static_cast<int32_t>(i + 1)};
    joined += (i > 0 ? 1 : 0) + a.size() + (NeedsQuotes(a) ? 2 : 0);
  }
  if (joined > static_cast<size_t>(rt::kMaxArgumentText)) return {rt::CommandLineFault::TooLong, 0};
  return {rt::CommandLineFault::None, 0};
}

std::vector<std::string> Split(const char* text, int32_t length) {
  rt::ArgumentTable table{nullptr, 1, {}};
  rt::SplitArguments(&table, text, length);
  std::vector<std::string> out;
  for (int32_t k = 1; k < table.argumentCount && k <= 14; ++k)
    out.emplace_back(table.entries[k].start, static_cast<size_t>(table.entries[k].length));
  if (table.argumentCount == rt::kArgumentEntries) {
    // The unsplit rest holds the others.
    const rt::ArgumentEntry& rest = table.entries[15];
    for (std::string& a : Split(rest.start, rest.length)) out.push_back(a);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments;
  if (size > 0) {
    std::string all(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0;;) {
      size_t nul = all.find('\0', at);
      arguments.push_back(all.substr(at, nul == all.npos ? all.npos : nul - at));
      if (nul == all.npos || arguments.size() == 20) break;
      at = nul + 1;
    }
  }
  std::vector<std::string> argv = {"prog"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  char text[8192];
  rt::CommandLineResult built = rt::BuildCommandLine(static_cast<int>(raw.size()), raw.data(), text, sizeof text);

  rt::CommandLineResult expected = Expected(arguments);
  if (built.fault != expected.fault || built.argument != expected.argument)
    fuzz::Fail("refusal %d at %d, the rules give %d at %d", static_cast<int>(built.fault), built.argument,
               static_cast<int>(expected.fault), expected.argument);
  if (std::strcmp(text, "prog") != 0) fuzz::Fail("the program name came back as %s", text);
  if (built.fault != rt::CommandLineFault::None) return 0;
  const char* argumentText = text + 5;
  int32_t length = rt::BoundedLength(argumentText, rt::kMaxArgumentText + 1);
  if (length > rt::kMaxArgumentText) fuzz::Fail("a passed argument text of %d characters", length);
  std::vector<std::string> back = Split(argumentText, length);
  if (back != arguments) {
    std::string got, want;
    for (const std::string& a : back) got += "[" + a + "]";
    for (const std::string& a : arguments) want += "[" + a + "]";
    fuzz::Fail("passed %s, given %s", want.c_str(), got.c_str());
  }
  return 0;
}
