// The tokens of the kz language.
#pragma once

#include <cstdint>
#include <string>

#include "source/source_file.h"

namespace kzc {

enum class Tok {
  End, Error, Ident, Int, Real, String, Char,
  // keywords
  Program, Module, Import, Export, Readonly, Const, Type, Var, Proc, Ref, Do, EndKw, Main, Init, Final,
  If, Then, Elif, Else, Case, Of, When, While, Repeat, Until, For, To, Downto, Return, Halt,
  Write, Writeln, Writestr, Page, Assert, Try, Except, Goto, Check, And, Or, Not, Div, Mod, True, False, Nil, Array, Record, Ptr, String_, Chars,
  // punctuation
  Semicolon, Comma, Colon, Dot, DotDot, LParen, RParen, LBracket, RBracket, Caret, Assign,
  Eq, Ne, Lt, Le, Gt, Ge, Plus, Minus, Star, Slash,
};

struct Token {
  Tok kind = Tok::End;
  Position pos;
  Position end;       // just after its last character
  std::string text;   // identifier, or the characters of a string/char literal
  int64_t integer = 0;
  double real = 0;
  bool tooLarge = false;  // an integer literal beyond 64 bits
};

// How a token kind is written, for messages ("';'", "identifier").
std::string Describe(Tok kind);

}  // namespace kzc
