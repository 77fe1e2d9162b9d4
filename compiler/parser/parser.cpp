/*
 * Builds the syntax tree of one source or interface file by recursive descent over the token
 * vector. ParseUnit reads the header and imports, then loops over the parts; methods for
 * declarations, types, statements and expressions call one another from there. They share a
 * cursor, at_, which moves forward and never back, and decide on the current token and at times
 * the one after it. A syntax error is reported and parsing goes on: Expect leaves the unexpected
 * token in place, placeholders stand in for missing expressions, and SkipToSync finds a place to
 * resume.
 */
#include "parser/parser.h"

#include <cstdint>

namespace kzc {

namespace {

// Nesting deeper than this is refused, so that no input exhausts the stack.
constexpr int kMaxDepth = 150;
// The most operators in one chain; the checker takes no deeper expression.
constexpr int kMaxChain = 300;

// Needs a vector that is not empty and ends with Tok::End: Cur indexes it without a test, and the
// loops that skip tokens stop at that token.
class Parser {
 public:
  Parser(const std::vector<Token>& tokens, int file, Diagnostics& diagnostics)
      : tokens_(tokens), file_(file), diagnostics_(diagnostics) {}

  // With a wrong first word the unit comes back with little more than its file and position.
  // Otherwise what was understood is kept, so a returned unit does not mean that the text had no
  // errors.
  Unit ParseUnit(bool interfaceText) {
    Unit unit;
    unit.file = file_;
    unit.pos = Cur().pos;
    if (interfaceText) {
      unit.kind = Unit::Kind::Interface;
      // 'interface' is not a keyword; the lexer gives an identifier, so the word stays free as a
      // name in ordinary source files.
      if (!(Is(Tok::Ident) && Cur().text == "interface")) {
        Error("an interface file begins with 'interface'");
        return unit;
      }
      Next();
      unit.name = ExpectIdent();
      if (Accept(Tok::LParen)) {
        if (Is(Tok::Ident) && Cur().text == "real") unit.usesReals = true;
        Next();
        Expect(Tok::RParen);
      }
      Expect(Tok::Semicolon);
    } else if (Accept(Tok::Program)) {
      unit.kind = Unit::Kind::Program;
      unit.name = ExpectIdent();
      Expect(Tok::Semicolon);
    } else if (Accept(Tok::Module)) {
      unit.kind = Unit::Kind::Module;
      unit.name = ExpectIdent();
      Expect(Tok::Semicolon);
    } else {
      Error("a source file begins with 'program' or 'module'");
      return unit;
    }
    while (Is(Tok::Import)) {
      Next();
      do {
        Import import;
        import.pos = Cur().pos;
        import.name = ExpectIdent();
        if (!import.name.empty()) unit.imports.push_back(import);
      } while (Accept(Tok::Comma));
      Expect(Tok::Semicolon);
    }
    for (;;) {
      if (Is(Tok::End)) break;
      if (Is(Tok::Main) && unit.kind == Unit::Kind::Program) {
        unit.mainPos = Cur().pos;
        Next();
        unit.mainBody = ParseBlock();
        Expect(Tok::EndKw);
        Expect(Tok::Semicolon);
        continue;
      }
      if ((Is(Tok::Init) || Is(Tok::Final)) && unit.kind == Unit::Kind::Module) {
        bool init = Is(Tok::Init);
        (init ? unit.initPos : unit.finalPos) = Cur().pos;
        // Reported while the cursor still stands on the keyword. The second part is parsed all the
        // same, to keep in step with the text, and its body replaces the first.
        if (init ? unit.hasInit : unit.hasFinal) Error(init ? "a second 'init' part" : "a second 'final' part");
        Next();
        Block body = ParseBlock();
        (init ? unit.initBody : unit.finalBody) = std::move(body);
        (init ? unit.hasInit : unit.hasFinal) = true;
        Expect(Tok::EndKw);
        Expect(Tok::Semicolon);
        continue;
      }
      size_t before = at_;
      DeclPtr decl = ParseDecl(true, unit.kind == Unit::Kind::Interface);
      if (decl) unit.decls.push_back(std::move(decl));
      // An unmoved cursor means that no declaration begins here. After a lone 'export' the cursor
      // has moved and ParseDecl has dealt with the error, so no second message follows.
      if (at_ == before) {
        Error(unit.kind == Unit::Kind::Program ? "expected a declaration or 'main'"
                                               : "expected a declaration, 'init' or 'final'");
        Next();  // at least one token, so that every round makes progress
        SkipToSync();
      }
    }
    if (unit.kind == Unit::Kind::Program && unit.mainPos.file < 0) Error("the program has no 'main' part");
    return unit;
  }

 private:
  const Token& Cur() const { return tokens_[at_]; }
  const Token& Ahead(size_t n) const { return tokens_[std::min(at_ + n, tokens_.size() - 1)]; }
  bool Is(Tok kind) const { return Cur().kind == kind; }
  // Stays on the last token, so a surplus Next at the end of the file does nothing; a loop that
  // skips tokens must test for Tok::End itself.
  void Next() {
    if (at_ + 1 < tokens_.size()) ++at_;
  }
  bool Accept(Tok kind) {
    if (!Is(kind)) return false;
    Next();
    return true;
  }
  void Error(const std::string& message) { Error(Cur().pos, message); }
  // The filters go by the cursor, not by the position given in `at`. A message held back does not
  // raise the error count, which ParseBlock compares around a statement.
  void Error(const Position& at, const std::string& message) {
    // An invalid token has had its own message, which stands for what the
    // parser then misses at it and just after it.
    if (Cur().kind == Tok::Error || (at_ > 0 && tokens_[at_ - 1].kind == Tok::Error)) return;
    // Past a nesting too deep, the rest of the file has been passed over.
    if (depthReported_) return;
    // One error a token: what else is missing there follows from the first.
    if (at_ == lastErrorToken_) return;
    lastErrorToken_ = at_;
    diagnostics_.Error(at, message);
  }
  // Where a missing ';' belongs: just after the token before, when that
  // ends another line.
  Position MissingSemicolonAt() const {
    return AtNewLine() ? tokens_[at_ - 1].end : Cur().pos;
  }
  // Takes the token only on a match. On a mismatch many callers go on as if it had been there;
  // further Expect calls that fail at the same token are silenced by Error.
  bool Expect(Tok kind) {
    if (Accept(kind)) return true;
    Error(kind == Tok::Semicolon ? MissingSemicolonAt() : Cur().pos,
          "expected " + Describe(kind) + ", found " + Describe(Cur().kind));
    return false;
  }
  std::string ExpectIdent() {
    if (Is(Tok::Ident)) {
      std::string name = Cur().text;
      Next();
      return name;
    }
    Error("expected identifier, found " + Describe(Cur().kind));
    return "";
  }
  // A ';' that ends a declaration.  One missing at the end of a line is
  // taken as there, so that the next line is read as it stands; otherwise
  // the parser skips to the next ';'.
  void EndDeclaration() {
    if (Expect(Tok::Semicolon)) return;
    if (!AtNewLine()) SkipToSync();
  }
  bool AtNewLine() const { return at_ > 0 && tokens_[at_ - 1].end.line < Cur().pos.line; }
  // Skips to just after the next ';' or to a keyword that starts a part.
  void SkipToSync() {
    // The keywords are left for the caller to read, so this may take no token at all; callers that
    // loop must see to their own progress.
    while (!Is(Tok::End)) {
      if (Accept(Tok::Semicolon)) return;
      switch (Cur().kind) {
        case Tok::Const: case Tok::Type: case Tok::Var: case Tok::Proc: case Tok::Main: case Tok::Init:
        case Tok::Final: case Tok::Export: case Tok::EndKw:
          return;
        default: Next();
      }
    }
  }

  // An operator chain (a + b + ...) makes a tree as deep as it is long: one
  // longer than this is refused, and its further operands are dropped.
  bool ChainTooLong(int& length) {
    // `length` is the caller's counter for one chain. Operators 1 to 300 are kept, the 301st is
    // reported, and later ones are dropped silently. The caller parses the operand first, so the
    // cursor still passes the whole chain.
    if (++length <= kMaxChain) return false;
    if (length == kMaxChain + 1) Error("the expression is nested too deeply");
    return true;
  }

  // Counts one level of nesting for as long as it lives. The count goes up even when the limit is
  // passed, so the destructor's decrement balances it. Whoever creates one must test ok and, if it
  // is false, finish without recursing.
  struct DepthGuard {
    Parser& p;
    bool ok;
    explicit DepthGuard(Parser& parser) : p(parser), ok(++parser.depth_ <= kMaxDepth) {
      if (!ok && !parser.depthReported_) {
        // Must come before depthReported_ is set, since Error says nothing once the flag is on.
        parser.Error("nesting too deep");
        parser.depthReported_ = true;
      }
    }
    ~DepthGuard() { --p.depth_; }
  };

  // ---- declarations ----

  DeclPtr ParseDecl(bool global, bool interfaceText) {
    Position start = Cur().pos;
    bool exported = false, readonly = false;
    if (global && Is(Tok::Export)) {
      exported = true;
      Next();
      if (Accept(Tok::Readonly)) readonly = true;
    }
    DeclPtr d;
    if (Is(Tok::Const)) {
      d = ParseConst();
    } else if (Is(Tok::Type)) {
      d = ParseTypeDecl();
    } else if (Is(Tok::Var)) {
      d = ParseVar();
    } else if (Is(Tok::Proc)) {
      d = ParseProc(interfaceText);
    } else if (Is(Tok::Check) && !interfaceText) {
      d = ParseCheck();
    } else {
      if (exported) Error("expected a declaration after 'export'");
      return nullptr;
    }
    if (d) {
      d->pos = start;
      d->exported = exported;
      d->readonly = readonly;
      if (readonly && d->kind != Decl::Kind::Var) Error(start, "only a variable can be exported read-only");
    }
    return d;
  }

  // Adds to both lists even when the identifier is missing (the name is then empty), so the two
  // stay the same length.
  void Name(Decl& d) {
    d.namePositions.push_back(Cur().pos);
    d.names.push_back(ExpectIdent());
  }

  DeclPtr ParseConst() {
    auto d = std::make_unique<Decl>();
    d->kind = Decl::Kind::Const;
    Next();
    Name(*d);
    if (Accept(Tok::Colon)) d->type = ParseType();
    Expect(Tok::Eq);
    d->value = ParseExpr();
    EndDeclaration();
    return d;
  }

  // check NAME {, NAME} on|off ;
  DeclPtr ParseCheck() {
    auto d = std::make_unique<Decl>();
    d->kind = Decl::Kind::Check;
    Next();
    do {
      Name(*d);
    } while (Accept(Tok::Comma));
    // 'on' and 'off' are plain identifiers, told apart here by their text. checkOn stays false
    // when neither is found.
    if (Is(Tok::Ident) && (Cur().text == "on" || Cur().text == "off")) {
      d->checkOn = Cur().text == "on";
      Next();
    } else {
      Error("expected 'on' or 'off' after the checks, found " + Describe(Cur().kind));
    }
    EndDeclaration();
    return d;
  }

  DeclPtr ParseTypeDecl() {
    auto d = std::make_unique<Decl>();
    d->kind = Decl::Kind::Type;
    Next();
    Name(*d);
    Expect(Tok::Eq);
    d->type = ParseType();
    // The keyword of a module's init part also introduces the initial value of a type; a variable
    // uses '=' for it.
    if (Accept(Tok::Init)) d->value = ParseExpr();
    EndDeclaration();
    return d;
  }

  DeclPtr ParseVar() {
    auto d = std::make_unique<Decl>();
    d->kind = Decl::Kind::Var;
    Next();
    Name(*d);
    while (Accept(Tok::Comma)) Name(*d);
    Expect(Tok::Colon);
    d->type = ParseType();
    if (Accept(Tok::Eq)) d->value = ParseExpr();
    EndDeclaration();
    return d;
  }

  DeclPtr ParseProc(bool interfaceText) {
    auto d = std::make_unique<Decl>();
    d->kind = Decl::Kind::Proc;
    Next();
    Name(*d);
    // Without a '(' the parameters are skipped; the ')' missed below is at the same token, so it
    // adds no second message.
    if (Expect(Tok::LParen) && !Is(Tok::RParen)) {
      do {
        Param p;
        p.byRef = Accept(Tok::Ref);
        p.pos = Cur().pos;
        p.name = ExpectIdent();
        Expect(Tok::Colon);
        p.type = ParseType();
        d->params.push_back(std::move(p));
      } while (Accept(Tok::Comma));
    }
    Expect(Tok::RParen);
    if (Accept(Tok::Colon)) d->type = ParseType();
    Expect(Tok::Semicolon);
    if (interfaceText) return d;
    d->hasBody = true;
    // Local declarations may be procedures with locals of their own, by way of ParseDecl. They
    // cannot be exported: 'export' ends this loop and is then refused where 'do' is expected.
    while (Is(Tok::Const) || Is(Tok::Type) || Is(Tok::Var) || Is(Tok::Proc) || Is(Tok::Check)) {
      DeclPtr local = ParseDecl(false, false);
      if (local) d->locals.push_back(std::move(local));
    }
    Expect(Tok::Do);
    d->body = ParseBlock();
    d->endPos = Cur().pos;
    Expect(Tok::EndKw);
    Expect(Tok::Semicolon);
    return d;
  }

  // ---- types ----

  TypeExprPtr ParseType() {
    DepthGuard guard(*this);
    auto t = std::make_unique<TypeExpr>();
    t->pos = Cur().pos;
    t->kind = TypeExpr::Kind::Named;
    // Returns an unnamed Named type instead of null, so callers may dereference the result, and
    // takes a token so that their loops move on.
    if (!guard.ok) {
      Next();
      return t;
    }
    // One token of lookahead separates a type name from a subrange such as `lo .. hi`, which is
    // handled at the end.
    if (Is(Tok::Ident) && Ahead(1).kind != Tok::DotDot) {
      t->name = Cur().text;
      Next();
      return t;
    }
    if (Accept(Tok::LParen)) {
      t->kind = TypeExpr::Kind::Enum;
      do {
        t->namePositions.push_back(Cur().pos);
        t->names.push_back(ExpectIdent());
      } while (Accept(Tok::Comma));
      Expect(Tok::RParen);
      return t;
    }
    if (Accept(Tok::Array)) {
      t->kind = TypeExpr::Kind::Array;
      Expect(Tok::LBracket);
      t->index = ParseType();
      Expect(Tok::RBracket);
      Expect(Tok::Of);
      t->element = ParseType();
      return t;
    }
    if (Accept(Tok::Record)) {
      t->kind = TypeExpr::Kind::Record;
      while (Is(Tok::Ident)) {
        std::vector<std::pair<std::string, Position>> names;
        do {
          names.push_back({Cur().text, Cur().pos});
          ExpectIdent();
        } while (Accept(Tok::Comma));
        Expect(Tok::Colon);
        TypeExprPtr type = ParseType();
        for (size_t i = 0; i < names.size(); ++i) {
          FieldDecl f;
          f.name = names[i].first;
          f.pos = names[i].second;
          // Each field owns its own tree: for `a, b, c : T` the fields a and b get copies and c
          // takes the original. The move must come last, as the copies are made from it.
          f.type = i + 1 == names.size() ? std::move(type) : CloneType(*type);
          t->fields.push_back(std::move(f));
        }
        if (!Expect(Tok::Semicolon)) break;
      }
      Expect(Tok::EndKw);
      return t;
    }
    if (Accept(Tok::Ptr)) {
      t->kind = TypeExpr::Kind::Pointer;
      t->element = ParseType();
      return t;
    }
    if (Is(Tok::String_) || Is(Tok::Chars)) {
      t->kind = Is(Tok::String_) ? TypeExpr::Kind::String : TypeExpr::Kind::Chars;
      Next();
      // A string may leave out its capacity, and low is then null; chars must give one.
      if (Accept(Tok::LParen)) {
        t->low = ParseExpr();
        Expect(Tok::RParen);
      } else if (t->kind == TypeExpr::Kind::Chars) {
        Error("expected '(' and the number of characters");
      }
      return t;
    }
    // A subrange: low .. high.
    t->kind = TypeExpr::Kind::Subrange;
    // The bounds are sums and not full expressions, because ParseExpr would take a following '='
    // as a comparison: in `var x : 1 .. 9 = 5;` the 9 must end the type and the 5 be the initial
    // value.
    t->low = ParseSum();
    Expect(Tok::DotDot);
    t->high = ParseSum();
    return t;
  }

  // Deep copy, member by member, since the unique_ptr members cannot be copied. A member added to
  // TypeExpr and set by the parser must be added here too, or all but the last name in a field
  // list lose it.
  TypeExprPtr CloneType(const TypeExpr& t) {
    auto c = std::make_unique<TypeExpr>();
    c->kind = t.kind;
    c->pos = t.pos;
    c->name = t.name;
    c->names = t.names;
    c->namePositions = t.namePositions;
    if (t.low) c->low = CloneExpr(*t.low);
    if (t.high) c->high = CloneExpr(*t.high);
    if (t.index) c->index = CloneType(*t.index);
    if (t.element) c->element = CloneType(*t.element);
    for (const FieldDecl& f : t.fields) c->fields.push_back({f.name, f.pos, CloneType(*f.type)});
    return c;
  }
  // Copies what the parser sets; the checked members keep their defaults, as no checking has been
  // done yet.
  ExprPtr CloneExpr(const Expr& e) {
    auto c = std::make_unique<Expr>();
    c->kind = e.kind;
    c->pos = e.pos;
    c->op = e.op;
    c->name = e.name;
    c->integer = e.integer;
    c->tooLarge = e.tooLarge;
    c->real = e.real;
    c->text = e.text;
    c->names = e.names;
    c->namePositions = e.namePositions;
    // A slice without a low bound has a null kid, and the null must be kept to hold its place.
    for (const ExprPtr& k : e.kids) c->kids.push_back(k ? CloneExpr(*k) : nullptr);
    return c;
  }

  // ---- statements ----

  bool BlockEnds() const {
    // These tokens close or divide the statement around the block. ParseBlock leaves them in
    // place, and the caller decides which one fits.
    switch (Cur().kind) {
      case Tok::EndKw: case Tok::Else: case Tok::Elif: case Tok::When: case Tok::Until: case Tok::End:
      case Tok::Except:
        return true;
      default: return false;
    }
  }

  Block ParseBlock() {
    DepthGuard guard(*this);
    Block block;
    // Passes over the rest of the file; depthReported_ then silences the errors about each 'end'
    // that is not found.
    if (!guard.ok) {
      while (!Is(Tok::End)) Next();
      return block;
    }
    while (!BlockEnds()) {
      size_t before = at_;
      int errors = diagnostics_.ErrorCount();
      StmtPtr s = ParseStmt();
      bool label = s && s->kind == Stmt::Kind::Label;  // `NAME:` stands before a statement, without ';'
      if (s) block.push_back(std::move(s));
      // The label has taken its name and ':', so the loop has moved on even though the checks
      // below are passed by.
      if (label) continue;
      if (!Accept(Tok::Semicolon)) {
        // After an error inside the statement, only the resynchronisation.
        bool clean = diagnostics_.ErrorCount() == errors;
        if (clean) Error(MissingSemicolonAt(), "expected ';' after the statement, found " + Describe(Cur().kind));
        // A statement complete up to the end of its line: the next line is the next statement.
        if (!clean || !AtNewLine()) SkipToSync();
      }
      // SkipToSync may stop where it began: at `var` inside a block the statement fails, the skip
      // stops at once, and this drops the word so that the loop can end.
      if (at_ == before) Next();
    }
    return block;
  }

  // Takes the position from the cursor, so it is called before the statement's first token is
  // consumed; the assignment and call cases set pos again.
  StmtPtr NewStmt(Stmt::Kind kind) {
    auto s = std::make_unique<Stmt>();
    s->kind = kind;
    s->pos = Cur().pos;
    return s;
  }

  // Reads a statement without the ';' after it, which ParseBlock handles. Returns null when none
  // is recognised.
  StmtPtr ParseStmt() {
    switch (Cur().kind) {
      case Tok::If: {
        StmtPtr s = NewStmt(Stmt::Kind::If);
        Next();
        s->conditions.push_back(ParseExpr());
        Expect(Tok::Then);
        s->blocks.push_back(ParseBlock());
        while (Is(Tok::Elif)) {
          Next();
          s->conditions.push_back(ParseExpr());
          Expect(Tok::Then);
          s->blocks.push_back(ParseBlock());
        }
        if (Accept(Tok::Else)) {
          s->hasElse = true;
          s->elseBlock = ParseBlock();
        }
        Expect(Tok::EndKw);
        return s;
      }
      case Tok::Case: {
        StmtPtr s = NewStmt(Stmt::Kind::Case);
        Next();
        s->value = ParseExpr();
        Expect(Tok::Of);
        while (Is(Tok::When)) {
          CaseArm arm;
          arm.pos = Cur().pos;
          Next();
          do {
            CaseLabel label;
            label.low = ParseExpr();
            if (Accept(Tok::DotDot)) label.high = ParseExpr();
            arm.labels.push_back(std::move(label));
          } while (Accept(Tok::Comma));
          Expect(Tok::Then);
          arm.body = ParseBlock();
          s->arms.push_back(std::move(arm));
        }
        if (Accept(Tok::Else)) {
          s->hasElse = true;
          s->elseBlock = ParseBlock();
        }
        Expect(Tok::EndKw);
        return s;
      }
      case Tok::While: {
        StmtPtr s = NewStmt(Stmt::Kind::While);
        Next();
        s->conditions.push_back(ParseExpr());
        Expect(Tok::Do);
        s->blocks.push_back(ParseBlock());
        Expect(Tok::EndKw);
        return s;
      }
      case Tok::Repeat: {
        StmtPtr s = NewStmt(Stmt::Kind::Repeat);
        Next();
        s->blocks.push_back(ParseBlock());
        Expect(Tok::Until);
        s->conditions.push_back(ParseExpr());
        return s;
      }
      case Tok::For: {
        StmtPtr s = NewStmt(Stmt::Kind::For);
        Next();
        s->target = ParsePrimary();
        Expect(Tok::Assign);
        s->from = ParseExpr();
        if (Accept(Tok::Downto)) {
          s->down = true;
        } else {
          Expect(Tok::To);
        }
        s->to = ParseExpr();
        Expect(Tok::Do);
        s->blocks.push_back(ParseBlock());
        Expect(Tok::EndKw);
        return s;
      }
      case Tok::Return: {
        StmtPtr s = NewStmt(Stmt::Kind::Return);
        Next();
        // The value is optional: `return;` and a `return` right before 'end' have none.
        if (!Is(Tok::Semicolon) && !BlockEnds()) s->value = ParseExpr();
        return s;
      }
      case Tok::Halt: {
        StmtPtr s = NewStmt(Stmt::Kind::Halt);
        Next();
        Expect(Tok::LParen);
        s->value = ParseExpr();
        Expect(Tok::RParen);
        return s;
      }
      case Tok::Assert: {
        StmtPtr s = NewStmt(Stmt::Kind::Assert);
        Next();
        Expect(Tok::LParen);
        s->conditions.push_back(ParseExpr());
        if (Accept(Tok::Comma)) s->message = ParseExpr();
        Expect(Tok::RParen);
        return s;
      }
      case Tok::Write: case Tok::Writeln: case Tok::Page: {
        StmtPtr s = NewStmt(Stmt::Kind::Write);
        s->writeKind = Is(Tok::Write) ? Stmt::WriteKind::Write
                       : Is(Tok::Writeln) ? Stmt::WriteKind::Writeln : Stmt::WriteKind::Page;
        Next();
        if (Accept(Tok::LParen)) {
          if (!Is(Tok::RParen)) {
            do s->items.push_back(ParseWriteItem());
            while (Accept(Tok::Comma));
          }
          Expect(Tok::RParen);
        }
        return s;
      }
      case Tok::Writestr: {
        // writestr ( TARGET { , ITEM } )
        StmtPtr s = NewStmt(Stmt::Kind::Write);
        s->writeKind = Stmt::WriteKind::Str;
        Next();
        if (!Expect(Tok::LParen)) return s;  // without a target, which the checker then passes over
        s->target = ParseExpr();
        while (Accept(Tok::Comma)) s->items.push_back(ParseWriteItem());
        Expect(Tok::RParen);
        return s;
      }
      case Tok::Try: {
        // try REGION except { when NAME {, NAME} then BODY } [ else BODY ] end
        StmtPtr s = NewStmt(Stmt::Kind::Try);
        Next();
        s->blocks.push_back(ParseBlock());
        Expect(Tok::Except);
        // A region or handler body stops at 'when' because BlockEnds lists it, which brings the
        // next handler back to this loop.
        while (Is(Tok::When)) {
          Next();
          std::vector<std::string> names;
          std::vector<Position> positions;
          do {
            positions.push_back(Cur().pos);
            names.push_back(ExpectIdent());
          } while (Accept(Tok::Comma));
          Expect(Tok::Then);
          // Handler i has its names in handlerNames[i] and its body in blocks[i + 1], since
          // blocks[0] is the protected region; arms stays empty for a try.
          s->handlerNames.push_back(std::move(names));
          s->handlerPositions.push_back(std::move(positions));
          s->blocks.push_back(ParseBlock());
        }
        if (Accept(Tok::Else)) {
          s->hasElse = true;
          s->elseBlock = ParseBlock();
        }
        if (s->blocks.size() == 1 && !s->hasElse) Error("a try statement has a handler: 'when NAME then' or 'else'");
        Expect(Tok::EndKw);
        return s;
      }
      case Tok::Goto: {
        StmtPtr s = NewStmt(Stmt::Kind::Goto);
        Next();
        s->label = ExpectIdent();
        return s;
      }
      case Tok::Ident: {
        Position at = Cur().pos;
        // The lexer gives ':=' as one token, so `x := 1` does not look like a label.
        if (Ahead(1).kind == Tok::Colon) {
          StmtPtr s = NewStmt(Stmt::Kind::Label);
          s->label = Cur().text;
          Next();
          Next();
          return s;
        }
        // Assignment and call begin alike, so the left side is parsed first and the token after it
        // decides.
        ExprPtr target = ParsePrimary();
        if (Is(Tok::Assign)) {
          StmtPtr s = NewStmt(Stmt::Kind::Assign);
          s->pos = at;
          Next();
          s->target = std::move(target);
          s->value = ParseExpr();
          return s;
        }
        StmtPtr s = NewStmt(Stmt::Kind::Call);
        s->pos = at;
        // The outermost node must be the call: `p(1)` passes, while `p(1).f` and a bare `p` do
        // not. An '=' after it gets a message that points to ':='.
        if (target->kind != ExprKind::Call) {
          Error(at, Is(Tok::Eq) ? "expected ':=' (assignment), found '='" : "expected ':=' or a procedure call");
          return nullptr;
        }
        s->value = std::move(target);
        return s;
      }
      default:
        Error("expected a statement, found " + Describe(Cur().kind));
        return nullptr;
    }
  }

  // ---- expressions ----

  ExprPtr NewExpr(ExprKind kind, Position pos) {
    auto e = std::make_unique<Expr>();
    e->kind = kind;
    e->pos = pos;
    return e;
  }
  ExprPtr Binary(Op op, Position pos, ExprPtr a, ExprPtr b) {
    ExprPtr e = NewExpr(ExprKind::Binary, pos);
    e->op = op;
    e->kids.push_back(std::move(a));
    e->kids.push_back(std::move(b));
    return e;
  }

  // EXPR [ : WIDTH [ : DECIMALS ] ]
  WriteItem ParseWriteItem() {
    // ParseExpr stops before a ':', so `x : 8 : 2` gives the value x, width 8 and fraction 2.
    WriteItem item;
    item.value = ParseExpr();
    if (Accept(Tok::Colon)) {
      item.width = ParseExpr();
      if (Accept(Tok::Colon)) item.fraction = ParseExpr();
    }
    return item;
  }

  // Lowest level of precedence. From loose to tight the levels are or, and, not, one relation,
  // sum, term and primary, each method calling the next. So `not a = b` is not (a = b), and `a = b
  // and c` is (a = b) and c. Repeated operators group to the left: 10 - 4 - 3 is (10 - 4) - 3 = 3.
  ExprPtr ParseExpr() {
    DepthGuard guard(*this);
    if (!guard.ok) {
      ExprPtr e = NewExpr(ExprKind::IntLit, Cur().pos);
      // The name marks a placeholder, so that callers get a node and not null.
      e->name = "<error>";
      Next();
      return e;
    }
    ExprPtr left = ParseAnd();
    int chain = 0;
    while (Is(Tok::Or)) {
      Position at = Cur().pos;
      Next();
      ExprPtr right = ParseAnd();
      if (!ChainTooLong(chain)) left = Binary(Op::Or, at, std::move(left), std::move(right));
    }
    return left;
  }
  ExprPtr ParseAnd() {
    ExprPtr left = ParseNot();
    int chain = 0;
    while (Is(Tok::And)) {
      Position at = Cur().pos;
      Next();
      ExprPtr right = ParseNot();
      if (!ChainTooLong(chain)) left = Binary(Op::And, at, std::move(left), std::move(right));
    }
    return left;
  }
  ExprPtr ParseNot() {
    if (Is(Tok::Not)) {
      // `not not ...` recurses here without passing ParseExpr, so it needs a guard of its own.
      // Past the limit a boolean literal serves as the operand.
      DepthGuard guard(*this);
      ExprPtr e = NewExpr(ExprKind::Unary, Cur().pos);
      Next();
      e->op = Op::Not;
      e->kids.push_back(guard.ok ? ParseNot() : NewExpr(ExprKind::BoolLit, Cur().pos));
      return e;
    }
    return ParseRelation();
  }
  // Takes one relation at most: in `a < b < c` the second '<' is left for the caller, which then
  // misses what it expected.
  ExprPtr ParseRelation() {
    ExprPtr left = ParseSum();
    Op op = Op::None;
    switch (Cur().kind) {
      case Tok::Eq: op = Op::Eq; break;
      case Tok::Ne: op = Op::Ne; break;
      case Tok::Lt: op = Op::Lt; break;
      case Tok::Le: op = Op::Le; break;
      case Tok::Gt: op = Op::Gt; break;
      case Tok::Ge: op = Op::Ge; break;
      default: return left;
    }
    Position at = Cur().pos;
    Next();
    return Binary(op, at, std::move(left), ParseSum());
  }
  ExprPtr ParseSum() {
    ExprPtr left;
    if (Is(Tok::Minus) || Is(Tok::Plus)) {
      ExprPtr e = NewExpr(ExprKind::Unary, Cur().pos);
      e->op = Is(Tok::Minus) ? Op::Neg : Op::Pos;
      Next();
      // The sign covers the first term alone: `-a * b + c` is (-(a * b)) + c.
      e->kids.push_back(ParseTerm());
      left = std::move(e);
    } else {
      left = ParseTerm();
    }
    int chain = 0;
    while (Is(Tok::Plus) || Is(Tok::Minus)) {
      Op op = Is(Tok::Plus) ? Op::Add : Op::Sub;
      Position at = Cur().pos;
      Next();
      ExprPtr right = ParseTerm();
      if (!ChainTooLong(chain)) left = Binary(op, at, std::move(left), std::move(right));
    }
    return left;
  }
  ExprPtr ParseTerm() {
    ExprPtr left = ParsePrimary();
    int chain = 0;
    for (;;) {
      Op op;
      switch (Cur().kind) {
        case Tok::Star: op = Op::Mul; break;
        case Tok::Slash: op = Op::RealDiv; break;
        case Tok::Div: op = Op::Div; break;
        case Tok::Mod: op = Op::Mod; break;
        default: return left;
      }
      Position at = Cur().pos;
      Next();
      ExprPtr right = ParsePrimary();
      if (!ChainTooLong(chain)) left = Binary(op, at, std::move(left), std::move(right));
    }
  }

  // Reads a literal, a name or call, an aggregate or a parenthesised expression, and then
  // selectors. Strings, parentheses and names break out of the switch and can take selectors; the
  // other cases return directly.
  ExprPtr ParsePrimary() {
    DepthGuard guard(*this);
    Position at = Cur().pos;
    if (!guard.ok) {
      Next();
      ExprPtr e = NewExpr(ExprKind::IntLit, at);
      e->name = "<error>";
      return e;
    }
    ExprPtr e;
    switch (Cur().kind) {
      case Tok::Int:
        e = NewExpr(ExprKind::IntLit, at);
        e->integer = Cur().integer;
        e->tooLarge = Cur().tooLarge;
        Next();
        return e;
      case Tok::Real:
        e = NewExpr(ExprKind::RealLit, at);
        e->real = Cur().real;
        Next();
        return e;
      case Tok::String:
        e = NewExpr(ExprKind::StringLit, at);
        e->text = Cur().text;
        Next();
        break;
      case Tok::Char:
        e = NewExpr(ExprKind::CharLit, at);
        e->text = Cur().text;
        Next();
        return e;
      case Tok::True: case Tok::False:
        e = NewExpr(ExprKind::BoolLit, at);
        e->integer = Is(Tok::True);
        Next();
        return e;
      case Tok::Nil:
        Next();
        return NewExpr(ExprKind::NilLit, at);
      case Tok::LParen:
        Next();
        // `(name :` opens a record aggregate; anything else after '(' is an ordinary expression in
        // parentheses.
        if (Is(Tok::Ident) && Ahead(1).kind == Tok::Colon) {
          e = NewExpr(ExprKind::RecordAgg, at);
          do {
            e->namePositions.push_back(Cur().pos);
            e->names.push_back(ExpectIdent());
            Expect(Tok::Colon);
            e->kids.push_back(ParseExpr());
          } while (Accept(Tok::Comma));
          Expect(Tok::RParen);
          return e;
        }
        e = ParseExpr();
        Expect(Tok::RParen);
        break;
      case Tok::LBracket:
        Next();
        e = NewExpr(ExprKind::ArrayAgg, at);
        if (!Is(Tok::RBracket)) {
          do {
            e->kids.push_back(ParseExpr());
          } while (Accept(Tok::Comma));
        }
        Expect(Tok::RBracket);
        return e;
      case Tok::Ident:
        e = NewExpr(ExprKind::Name, at);
        e->name = Cur().text;
        Next();
        // A '(' makes a call right after a name and not after a selector, so `a.f(x)` is no call.
        // With `p()` kids is empty.
        if (Is(Tok::LParen)) {
          e->kind = ExprKind::Call;
          Next();
          if (!Is(Tok::RParen)) {
            do {
              e->kids.push_back(ParseExpr());
            } while (Accept(Tok::Comma));
          }
          Expect(Tok::RParen);
        }
        break;
      case Tok::Minus: case Tok::Plus: {
        // A sign inside a sum, as in 7 div -2: one error, then the operand.
        Error("a sign stands only at the start of a sum: write it in parentheses, as in 7 div (-2)");
        while (Is(Tok::Minus) || Is(Tok::Plus)) Next();
        // The signs have all been skipped, so this recursion goes one level deep.
        return ParsePrimary();
      }
      default:
        Error("expected an expression, found " + Describe(Cur().kind));
        e = NewExpr(ExprKind::IntLit, at);
        e->name = "<error>";
        // Tokens that may close a construct around this one are left for it: in `f(1, )` the ')'
        // still ends the call. Any other is taken so that loops make progress.
        if (!Is(Tok::Semicolon) && !Is(Tok::End) && !Is(Tok::RParen) && !BlockEnds()) Next();
        return e;
    }
    // Selectors: .field, [index], [low .. high], ^
    for (int n = 0;; ++n) {
      // Selectors are read in a loop, but each one makes the tree a level deeper, so they are
      // limited too: 150 pass, and the 151st brings the error.
      if (n > kMaxDepth) {
        Error("too many selectors");
        return e;
      }
      Position sel = Cur().pos;
      // Each selector wraps the expression so far: `a.b[1]^` becomes a Deref of an Index of a
      // Field of a.
      if (Accept(Tok::Dot)) {
        ExprPtr f = NewExpr(ExprKind::Field, sel);
        f->name = ExpectIdent();
        f->kids.push_back(std::move(e));
        e = std::move(f);
      } else if (Accept(Tok::Caret)) {
        ExprPtr d = NewExpr(ExprKind::Deref, sel);
        d->kids.push_back(std::move(e));
        e = std::move(d);
      } else if (Accept(Tok::LBracket)) {
        ExprPtr first;
        // `s[.. 5]` has no low bound; first stays null and becomes kids[1] of the slice.
        if (!Is(Tok::DotDot)) first = ParseExpr();
        if (Accept(Tok::DotDot)) {
          ExprPtr s = NewExpr(ExprKind::Slice, sel);
          s->kids.push_back(std::move(e));
          s->kids.push_back(std::move(first));
          s->kids.push_back(ParseExpr());
          e = std::move(s);
        } else {
          ExprPtr i = NewExpr(ExprKind::Index, sel);
          i->kids.push_back(std::move(e));
          i->kids.push_back(std::move(first));
          e = std::move(i);
        }
        Expect(Tok::RBracket);
      } else {
        return e;
      }
    }
  }

  // Referred to, not copied: the tokens must outlive the Parser. The tree holds copies of the
  // texts and does not point back to them.
  const std::vector<Token>& tokens_;
  int file_;
  Diagnostics& diagnostics_;
  size_t at_ = 0;
  int depth_ = 0;
  bool depthReported_ = false;
  // SIZE_MAX is no token's index, so an error at the first token is not taken for a repeat.
  size_t lastErrorToken_ = SIZE_MAX;
};

}  // namespace

Unit Parse(const std::vector<Token>& tokens, int file, Diagnostics& diagnostics, bool interfaceText) {
  return Parser(tokens, file, diagnostics).ParseUnit(interfaceText);
}

}  // namespace kzc
