/*
 * Turns the text of one source file into a vector of tokens in a single forward pass. Tokenize
 * builds a Lexer for the one call; its Run loop skips blanks and comments, notes the start
 * position, lets Scan read one token by its first character, and notes the end. Numbers and quoted
 * literals have scanners of their own, and all of them move through the text by Advance, which
 * keeps offset, line and column in step. The keyword table serves both ways: word to kind while
 * scanning, kind to word in Describe.
 */
#include "lexer/lexer.h"

#include <cstdlib>
#include <map>

namespace kzc {

namespace {

// Built once, on the first call. The lookup is case-sensitive, so 'End' is an identifier while
// 'end' is a keyword.
const std::map<std::string, Tok>& Keywords() {
  static const std::map<std::string, Tok> keywords = {
      {"program", Tok::Program}, {"module", Tok::Module},   {"import", Tok::Import}, {"export", Tok::Export},
      {"readonly", Tok::Readonly}, {"const", Tok::Const},   {"type", Tok::Type},     {"var", Tok::Var},
      {"proc", Tok::Proc},       {"ref", Tok::Ref},         {"do", Tok::Do},         {"end", Tok::EndKw},
      {"main", Tok::Main},       {"init", Tok::Init},       {"final", Tok::Final},   {"if", Tok::If},
      {"then", Tok::Then},       {"elif", Tok::Elif},       {"else", Tok::Else},     {"case", Tok::Case},
      {"of", Tok::Of},           {"when", Tok::When},       {"while", Tok::While},   {"repeat", Tok::Repeat},
      {"until", Tok::Until},     {"for", Tok::For},         {"to", Tok::To},         {"downto", Tok::Downto},
      {"return", Tok::Return},   {"halt", Tok::Halt},       {"write", Tok::Write},   {"writeln", Tok::Writeln},
      {"page", Tok::Page},       {"assert", Tok::Assert},   {"and", Tok::And},       {"or", Tok::Or},
      {"not", Tok::Not},         {"div", Tok::Div},         {"mod", Tok::Mod},       {"true", Tok::True},
      {"false", Tok::False},     {"nil", Tok::Nil},         {"array", Tok::Array},   {"record", Tok::Record},
      {"ptr", Tok::Ptr},         {"string", Tok::String_},  {"chars", Tok::Chars},
      {"writestr", Tok::Writestr},
      {"try", Tok::Try},         {"except", Tok::Except},   {"goto", Tok::Goto},     {"check", Tok::Check},
  };
  return keywords;
}

class Lexer {
 public:
  Lexer(const SourceSet& sources, int file, Diagnostics& diagnostics)
      : text_(sources.File(file).text), file_(file), diagnostics_(diagnostics) {}

  // Ends because Scan takes at least one character on every path, even for a byte it refuses.
  std::vector<Token> Run() {
    std::vector<Token> tokens;
    for (;;) {
      SkipBlanks();
      Token t;
      t.pos = Here();
      // The closing token is empty, with end equal to pos; the parser counts on it being the last
      // in the vector.
      if (at_ >= text_.size()) {
        t.kind = Tok::End;
        t.end = t.pos;
        tokens.push_back(t);
        return tokens;
      }
      Scan(t);
      t.end = Here();
      tokens.push_back(std::move(t));
    }
  }

 private:
  Position Here() const { return Position{file_, static_cast<uint32_t>(at_), line_, column_}; }
  // Gives '\0' beyond the text, so lookahead needs no bounds check. A zero byte in the text looks
  // the same, which is why ScanQuoted tests at_ itself for the end.
  char Peek(size_t ahead = 0) const { return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0'; }
  // Columns count bytes from 1: a tab is one column and a two-byte UTF-8 character is two.
  void Advance() {
    if (text_[at_] == '\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
    ++at_;
  }

  void SkipBlanks() {
    while (at_ < text_.size()) {
      char c = text_[at_];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
        Advance();
      } else if (c == '#') {
        while (at_ < text_.size() && text_[at_] != '\n') Advance();
      } else {
        return;
      }
    }
  }

  static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  void Scan(Token& t) {
    char c = Peek();
    if (IsLetter(c)) {
      while (IsLetter(Peek()) || IsDigit(Peek())) {
        t.text += Peek();
        Advance();
      }
      auto k = Keywords().find(t.text);
      t.kind = k == Keywords().end() ? Tok::Ident : k->second;
      return;
    }
    if (IsDigit(c)) return ScanNumber(t);
    if (c == '"') return ScanQuoted(t, '"', Tok::String);
    if (c == '\'') return ScanQuoted(t, '\'', Tok::Char);
    // Taken before the switch, so Peek() in the two-character cases sees the second character, and
    // an unexpected byte is already behind the cursor when it is reported.
    Advance();
    switch (c) {
      case ';': t.kind = Tok::Semicolon; return;
      case ',': t.kind = Tok::Comma; return;
      case '(': t.kind = Tok::LParen; return;
      case ')': t.kind = Tok::RParen; return;
      case '[': t.kind = Tok::LBracket; return;
      case ']': t.kind = Tok::RBracket; return;
      case '^': t.kind = Tok::Caret; return;
      case '=': t.kind = Tok::Eq; return;
      case '+': t.kind = Tok::Plus; return;
      case '-': t.kind = Tok::Minus; return;
      case '*': t.kind = Tok::Star; return;
      case '/': t.kind = Tok::Slash; return;
      case '.':
        if (Peek() == '.') {
          Advance();
          t.kind = Tok::DotDot;
        } else {
          t.kind = Tok::Dot;
        }
        return;
      case ':':
        if (Peek() == '=') {
          Advance();
          t.kind = Tok::Assign;
        } else {
          t.kind = Tok::Colon;
        }
        return;
      case '<':
        if (Peek() == '=') {
          Advance();
          t.kind = Tok::Le;
        } else if (Peek() == '>') {
          Advance();
          t.kind = Tok::Ne;
        } else {
          t.kind = Tok::Lt;
        }
        return;
      case '>':
        if (Peek() == '=') {
          Advance();
          t.kind = Tok::Ge;
        } else {
          t.kind = Tok::Gt;
        }
        return;
      default: break;
    }
    t.kind = Tok::Error;
    // A plain char may be negative and would then index outside hex; as unsigned, byte 0xC3 gives
    // hex[12] and hex[3], printed as C3.
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      diagnostics_.Error(t.pos, std::string("unexpected character '") + c + "'");
    } else {
      static const char hex[] = "0123456789ABCDEF";
      diagnostics_.Error(t.pos, std::string("unexpected byte 0x") + hex[byte >> 4] + hex[byte & 15]);
    }
  }

  void ScanNumber(Token& t) {
    size_t start = at_;
    t.kind = Tok::Int;
    auto accumulate = [&t](int64_t base, int digit) {
      // Tests before multiplying, so the sum never overflows. With 922337203685477580 read so far,
      // a digit 7 still fits, while for 8 the quotient is 922337203685477579 and tooLarge is set.
      // The flag stays set; integer then no longer holds the literal's value.
      if (t.integer > (INT64_MAX - digit) / base) {
        t.tooLarge = true;
      } else {
        t.integer = t.integer * base + digit;
      }
    };
    // Asks for a digit after the x: '0xg' is the integer 0 followed by the identifier 'xg'. The
    // early return keeps 0x1e5 an integer, 485, and not a real with an exponent.
    if (Peek() == '0' && (Peek(1) == 'x' || Peek(1) == 'X') && HexValue(Peek(2)) >= 0) {
      Advance();
      Advance();
      while (HexValue(Peek()) >= 0) {
        accumulate(16, HexValue(Peek()));
        Advance();
      }
      return;
    }
    while (IsDigit(Peek())) {
      accumulate(10, Peek() - '0');
      Advance();
    }
    bool isReal = false;
    // The digit after the point is required so that '1..5' gives 1, '..' and 5.
    if (Peek() == '.' && IsDigit(Peek(1))) {
      isReal = true;
      Advance();
      while (IsDigit(Peek())) Advance();
    }
    // Without a digit to follow, the 'e' is left for the next token: '2e' is 2 and the identifier
    // 'e'.
    if ((Peek() == 'e' || Peek() == 'E') &&
        (IsDigit(Peek(1)) || ((Peek(1) == '+' || Peek(1) == '-') && IsDigit(Peek(2))))) {
      isReal = true;
      Advance();
      if (Peek() == '+' || Peek() == '-') Advance();
      while (IsDigit(Peek())) Advance();
    }
    if (isReal) {
      t.kind = Tok::Real;
      t.real = std::strtod(text_.substr(start, at_ - start).c_str(), nullptr);
    }
  }

  void ScanQuoted(Token& t, char quote, Tok kind) {
    Position start = t.pos;
    Advance();
    t.kind = kind;
    for (;;) {
      // The newline is not taken, so the literal ends on its own line and the next line is scanned
      // as usual.
      if (at_ >= text_.size() || Peek() == '\n') {
        diagnostics_.Error(start, quote == '"' ? "unterminated string" : "unterminated character literal");
        t.kind = Tok::Error;
        return;
      }
      char c = Peek();
      if (c == quote) {
        Advance();
        break;
      }
      if (c != '\\') {
        t.text += c;
        Advance();
        continue;
      }
      Position escape = Here();
      Advance();
      char e = Peek();
      // A backslash at the end of the line or text takes nothing more: the switch reports the
      // escape, and the next round the missing quote.
      if (at_ < text_.size() && e != '\n') Advance();
      switch (e) {
        case 'n': t.text += '\n'; break;
        case 'r': t.text += '\r'; break;
        case 't': t.text += '\t'; break;
        case 'f': t.text += '\f'; break;
        case '\\': t.text += '\\'; break;
        case '"': t.text += '"'; break;
        case '\'': t.text += '\''; break;
        case '0': t.text += '\0'; break;
        case 'x': {
          // Exactly two digits: '\x41F' is 'A' (4 * 16 + 1 = 65) followed by F. On an error
          // scanning goes on right after the x.
          int high = HexValue(Peek()), low = HexValue(Peek(1));
          if (high < 0 || low < 0) {
            diagnostics_.Error(escape, "\\x wants two hexadecimal digits");
            break;
          }
          Advance();
          Advance();
          t.text += static_cast<char>(high * 16 + low);
          break;
        }
        default: diagnostics_.Error(escape, "unknown escape sequence"); break;
      }
    }
    // The token stays a Char of one character, so the parser gets a usable literal: '' becomes a
    // space and 'ab' becomes 'a'.
    if (kind == Tok::Char && t.text.size() != 1) {
      diagnostics_.Error(start, "a character literal holds exactly one character");
      t.text.resize(1, ' ');
    }
  }

  // Refers to the source text without copying it, so the text must outlive the Lexer.
  const std::string& text_;
  int file_;
  Diagnostics& diagnostics_;
  size_t at_ = 0;
  uint32_t line_ = 1;
  uint32_t column_ = 1;
};

}  // namespace

std::string Describe(Tok kind) {
  switch (kind) {
    case Tok::End: return "end of file";
    case Tok::Error: return "invalid token";
    case Tok::Ident: return "identifier";
    case Tok::Int: return "integer";
    case Tok::Real: return "real number";
    case Tok::String: return "string";
    case Tok::Char: return "character";
    case Tok::Semicolon: return "';'";
    case Tok::Comma: return "','";
    case Tok::Colon: return "':'";
    case Tok::Dot: return "'.'";
    case Tok::DotDot: return "'..'";
    case Tok::LParen: return "'('";
    case Tok::RParen: return "')'";
    case Tok::LBracket: return "'['";
    case Tok::RBracket: return "']'";
    case Tok::Caret: return "'^'";
    case Tok::Assign: return "':='";
    case Tok::Eq: return "'='";
    case Tok::Ne: return "'<>'";
    case Tok::Lt: return "'<'";
    case Tok::Le: return "'<='";
    case Tok::Gt: return "'>'";
    case Tok::Ge: return "'>='";
    case Tok::Plus: return "'+'";
    case Tok::Minus: return "'-'";
    case Tok::Star: return "'*'";
    case Tok::Slash: return "'/'";
    default: break;
  }
  // The map is keyed by word, so finding the word of a kind walks it: Tok::EndKw is found here as
  // 'end', while Tok::End was answered above as the end of the file.
  for (const auto& [word, k] : Keywords())
    if (k == kind) return "'" + word + "'";
  return "token";
}

std::vector<Token> Tokenize(const SourceSet& sources, int file, Diagnostics& diagnostics) {
  return Lexer(sources, file, diagnostics).Run();
}

}  // namespace kzc
