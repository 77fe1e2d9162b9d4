// Reading exception reports in tests: code addresses differ between builds,
// so they are masked or picked out.
#pragma once

#include <cctype>
#include <cstring>
#include <string>

#include "exceptions/exception_codes.h"

namespace test {

// The position of the first "address " followed by eight upper-case
// hexadecimal digits at or after `from`, or npos.
inline std::string::size_type FindAddress(const std::string& text, std::string::size_type from = 0) {
  static const std::string kWord = "address ";
  for (auto at = text.find(kWord, from); at != std::string::npos; at = text.find(kWord, at + 1)) {
    std::string::size_type digits = at + kWord.size();
    bool hex = digits + 8 <= text.size();
    for (std::string::size_type i = 0; hex && i < 8; ++i) {
      char c = text[digits + i];
      hex = std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F');
    }
    if (hex) return at;
  }
  return std::string::npos;
}

// The report with every code address replaced by "########".
inline std::string MaskAddresses(std::string text) {
  for (auto at = FindAddress(text); at != std::string::npos; at = FindAddress(text, at + 1))
    text.replace(at + 8, 8, "########");
  return text;
}

// The digits of the first code address, or "".
inline std::string FirstAddress(const std::string& text) {
  auto at = FindAddress(text);
  return at == std::string::npos ? "" : text.substr(at + 8, 8);
}

// The code of the exception named `name` (without its prefix), or -1.
inline int CodeNamed(const std::string& name) {
  const std::string full = "Excep" + name;
  for (uint32_t code = 0; code <= rt::kMaxExceptionCode; ++code) {
    rt::EnumName n = rt::LookupEnumName(rt::ExceptionNames, rt::kMaxExceptionCode, code);
    if (n.length == full.size() && std::memcmp(n.characters, full.data(), n.length) == 0)
      return static_cast<int>(code);
  }
  return -1;
}

// The exit code of a program that a report ended: the code of the exception
// in the report's last kind line ("User-defined" is ExcepUser); -1 when there
// is no kind line.
inline int ReportedExitCode(const std::string& report) {
  const std::string kKind = "ExcepKind: ";
  auto at = report.rfind(kKind);
  if (at == std::string::npos) return -1;
  auto end = report.find('\r', at);
  std::string kind = report.substr(at + kKind.size(), end - at - kKind.size());
  if (kind == "User-defined") return rt::ExcepUser;
  auto dash = kind.rfind(" - ");
  return CodeNamed(dash == std::string::npos ? kind : kind.substr(dash + 3));
}

}  // namespace test
