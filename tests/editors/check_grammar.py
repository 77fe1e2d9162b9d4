#!/usr/bin/env python3
"""Checks the editor grammar editors/kz.tmLanguage.json against the compiler
and the sources in kz.

  check_grammar.py SOURCE_DIR [--drop WORD]

Every keyword of the lexer (compiler/lexer/lexer.cpp) and every predeclared
name of the checker (compiler/checker/checker.cpp) is highlighted as one
whole word, and not inside a longer identifier; and every token of the kz
sources (the samples, the examples and the compiler's test programs), as a
lexer of its own here splits them, is covered exactly by a rule of the
grammar of its kind.  The grammar is applied as an editor applies it: at
each place the rule whose regex matches earliest, the first in order among
equals; a begin rule runs to its end pattern, its own patterns inside.
--drop WORD takes WORD out of the grammar's rules first, to show that a
missing keyword is caught.  Exit status 1 on any fault, each one printed."""

import json
import pathlib
import re
import sys


def load_rules(grammar, drop):
    """The top-level rules in order, includes resolved."""
    repository = grammar["repository"]

    def expand(patterns):
        for rule in patterns:
            if "include" in rule:
                yield from expand([repository[rule["include"][1:]]])
            elif "patterns" in rule and "match" not in rule and "begin" not in rule:
                yield from expand(rule["patterns"])
            else:
                yield rule

    rules = []
    for rule in expand(grammar["patterns"]):
        rule = dict(rule)
        if drop and "match" in rule:
            rule["match"] = re.sub(r"(?<=[(:|])" + re.escape(drop) + r"(?=[|)])", "", rule["match"])
            rule["match"] = rule["match"].replace("||", "|").replace("(?:|", "(?:").replace("|)", ")")
        for key in ("match", "begin", "end"):
            if key in rule:
                rule[key + "_re"] = re.compile(rule[key])
        rule["inner"] = [re.compile(r["match"]) for r in rule.get("patterns", [])]
        rules.append(rule)
    return rules


def scan_line(line, rules):
    """The spans (start, end, scope) that the top-level rules give a line."""
    spans, at = [], 0
    while at < len(line):
        best = None
        for rule in rules:
            m = rule.get("match_re", rule.get("begin_re")).search(line, at)
            if m and (best is None or m.start() < best[1].start()):
                best = (rule, m)
        if best is None:
            break
        rule, m = best
        end = m.end()
        if "begin_re" in rule:
            while True:
                e = rule["end_re"].search(line, end)
                inner = [i for i in (r.search(line, end) for r in rule["inner"]) if i]
                first = min(inner, key=lambda i: i.start(), default=None)
                if first is not None and (e is None or first.start() < e.start()):
                    end = max(first.end(), end + 1)
                    continue
                end = e.end() if e else len(line)
                break
        spans.append((m.start(), end, rule.get("name", "")))
        at = max(end, at + 1)
    return spans


KEYWORD_SCOPES = ("keyword.", "storage.", "constant.language.")


def lexer_keywords(source_dir):
    text = (source_dir / "compiler/lexer/lexer.cpp").read_text()
    return re.findall(r'\{"(\w+)", Tok::', text)


def predeclared_names(source_dir):
    text = (source_dir / "compiler/checker/checker.cpp").read_text()
    body = text[text.index("void DeclareUniverse()"):]
    body = body[:body.index("\n  }\n")]
    return re.findall(r'type\("(\w+)"', body) + re.findall(r'\{"(\w+)", Builtin::', body)


TOKEN = re.compile(r"""
    (?P<comment>\#.*)
  | (?P<ident>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<number>0[xX][0-9A-Fa-f]+|[0-9]+(?:\.[0-9]+)?(?:[eE][+-]?[0-9]+)?)
  | (?P<string>"(?:[^"\\\n]|\\.)*")
  | (?P<char>'(?:[^'\\\n]|\\.|\\x[0-9A-Fa-f]{2})')
  | (?P<operator>:=|<>|<=|>=|\.\.|[=<>+\-*/^])
  | (?P<punctuation>[;,:.()\[\]])
  | (?P<blank>\s+)
""", re.VERBOSE)


def tokens(line):
    at = 0
    while at < len(line):
        m = TOKEN.match(line, at)
        if not m:
            yield "unknown", at, at + 1
            at += 1
            continue
        if m.lastgroup != "blank":
            yield m.lastgroup, m.start(), m.end()
        at = m.end()


def expected_scope(kind, word, keywords, predeclared):
    if kind == "ident":
        if word in keywords:
            return KEYWORD_SCOPES
        return ("support.",) if word in predeclared else ("variable.other.",)
    return {"comment": ("comment.",), "number": ("constant.numeric.",), "string": ("string.quoted.",),
            "char": ("constant.character.",), "operator": ("keyword.operator.",),
            "punctuation": ("punctuation.",)}.get(kind, ("-",))


def main():
    source_dir = pathlib.Path(sys.argv[1])
    drop = sys.argv[3] if len(sys.argv) > 3 and sys.argv[2] == "--drop" else None
    rules = load_rules(json.loads((source_dir / "editors/kz.tmLanguage.json").read_text()), drop)
    keywords = set(lexer_keywords(source_dir))
    predeclared = set(predeclared_names(source_dir))
    faults = []
    if len(keywords) < 20 or len(predeclared) < 10:
        faults.append("the keyword table or the predeclared names were not found where they were")

    # Each word alone, and inside longer identifiers.
    for word in sorted(keywords | predeclared):
        want = KEYWORD_SCOPES if word in keywords else ("support.",)
        spans = scan_line(word, rules)
        if len(spans) != 1 or spans[0][:2] != (0, len(word)) or not spans[0][2].startswith(want):
            faults.append(f"'{word}' is not highlighted as one word of {want[0]}..: {spans}")
        for longer in ("x" + word, word + "1", word + "_x"):
            if [s[2] for s in scan_line(longer, rules)] != ["variable.other.kz"]:
                faults.append(f"'{longer}' is not one identifier: {scan_line(longer, rules)}")

    # The tokens of the sources.
    sources = sorted(source_dir.glob("samples/*/*.kz")) + sorted(source_dir.glob("examples/*/*.kz")) + \
        sorted(source_dir.glob("tests/compiler/programs/*.kz"))
    if not any("samples" in str(s) for s in sources):
        faults.append("no sample sources found")
    count = 0
    for path in sources:
        for number, line in enumerate(path.read_text().splitlines(), 1):
            spans = {(s, e): scope for s, e, scope in scan_line(line, rules)}
            for kind, start, end in tokens(line):
                count += 1
                word = line[start:end]
                scope = spans.get((start, end))
                want = expected_scope(kind, word, keywords, predeclared)
                if scope is None or not scope.startswith(want):
                    where = f"{path.relative_to(source_dir)}:{number}:{start + 1}"
                    faults.append(f"{where}: {kind} {word!r} is highlighted as {scope}, not {want[0]}...")
    for fault in faults:
        print(fault)
    print(f"{len(keywords)} keywords, {len(predeclared)} predeclared names, {count} tokens of "
          f"{len(sources)} sources: {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
