#!/usr/bin/env python3
"""Writes a kz program of about LINES lines for the front end's timing, and
with --pascal the same program for Free Pascal (the build-time peer).

  generate_program.py LINES [--pascal] [-o FILE]

The program is a sequence of units, each a few declarations and a procedure
of one of four kinds (loops and arithmetic over an array, strings and slices,
records and a case over an enumeration, reals and a function with a string
result), every unit with its own names and constants; the main part calls
each unit's procedure once (through procedures of 100 calls each), so the
program runs and writes a few lines.
Both forms compute the same values (the kz integers are checked, the Pascal
ones are not; no value comes near the limits).
"""

import argparse
import sys


def kz_unit(i):
    k = i % 4
    c = i % 97 + 3
    if k == 0:
        return f"""\
const limit{i} = {c};
var table{i}: array [1..8] of int;

# Loops over an array, if with elif, while and repeat.
proc walk{i}(x: int, ref acc: int): int;
  var k, t: int;
do
  t := 0;
  for k := 1 to 8 do
    table{i}[k] := x * k + limit{i};
    t := t + table{i}[k] mod 7;
  end;
  if t > 40 then
    acc := acc + 1;
  elif t > 20 then
    acc := acc + 2;
  else
    acc := acc - 1;
  end;
  k := 0;
  while k < 3 do
    k := k + 1;
    t := t + k div 2;
  end;
  repeat
    k := k - 1;
  until k <= 0;
  return t;
end;
"""
    if k == 1:
        return f"""\
var word{i}: string(40);

# Concatenation, slices, len, find and trimming.
proc words{i}(x: int, ref acc: int): int;
  var s: string(40);
  var t: int;
do
  s := "unit {i} " + "takes " + "words";
  word{i} := s[1..4] + "-" + s[6..len(s)];
  t := len(word{i}) + find(word{i}, "takes");
  if trimr(word{i} + "   ") = word{i} then
    t := t + 1;
  end;
  word{i}[1..2] := "UN";
  acc := acc + t mod 5;
  if x mod 1000 = {c} then
    writeln(word{i}, ':', t:4);
  end;
  return t;
end;
"""
    if k == 2:
        return f"""\
type shade{i} = (dark{i}, mid{i}, light{i});
type cell{i} = record
    a, b: int;
    tone: shade{i};
  end;
var cell{i}x: cell{i};

# A record, an enumeration and a case with ranges and an else.
proc cells{i}(x: int, ref acc: int): int;
  var t: int;
do
  cell{i}x.a := x mod 11;
  cell{i}x.b := cell{i}x.a * {c};
  case cell{i}x.a of
    when 0 then cell{i}x.tone := dark{i};
    when 1, 2, 3 then cell{i}x.tone := mid{i};
    when 4 .. 7 then cell{i}x.tone := light{i};
  else
    cell{i}x.tone := mid{i};
  end;
  t := ord(cell{i}x.tone) + cell{i}x.b;
  if cell{i}x.tone = light{i} then
    acc := acc + 3;
  end;
  return t;
end;
"""
    return f"""\
var scale{i}: real;

# Reals, and a function with a string result.
proc name{i}(x: int): string(12);
do
  if x mod 2 = 0 then
    return "even {c}";
  end;
  return "odd {c}";
end;

proc reals{i}(x: int, ref acc: int): int;
  var r: real;
  var s: string(12);
do
  scale{i} := {c}.5;
  r := scale{i} * x / 4.0 + 1.0;
  s := name{i}(x);
  if r > 100.0 then
    acc := acc + len(s);
  end;
  return len(s);
end;
"""


def pas_unit(i):
    k = i % 4
    c = i % 97 + 3
    if k == 0:
        return f"""\
const limit{i} = {c};
var table{i}: array [1..8] of longint;

{{ Loops over an array, if with else if, while and repeat. }}
function walk{i}(x: longint; var acc: longint): longint;
var k, t: longint;
begin
  t := 0;
  for k := 1 to 8 do
  begin
    table{i}[k] := x * k + limit{i};
    t := t + table{i}[k] mod 7;
  end;
  if t > 40 then
    acc := acc + 1
  else if t > 20 then
    acc := acc + 2
  else
    acc := acc - 1;
  k := 0;
  while k < 3 do
  begin
    k := k + 1;
    t := t + k div 2;
  end;
  repeat
    k := k - 1;
  until k <= 0;
  Exit(t);
end;
"""
    if k == 1:
        return f"""\
var word{i}: string[40];

{{ Concatenation, slices, Length, Pos and trimming. }}
function words{i}(x: longint; var acc: longint): longint;
var s: string[40];
    t: longint;
begin
  s := 'unit {i} ' + 'takes ' + 'words';
  word{i} := Copy(s, 1, 4) + '-' + Copy(s, 6, Length(s) - 5);
  t := Length(word{i}) + Pos('takes', word{i});
  if TrimRight(word{i} + '   ') = word{i} then
    t := t + 1;
  word{i}[1] := 'U';
  word{i}[2] := 'N';
  acc := acc + t mod 5;
  if x mod 1000 = {c} then
    write(word{i}, ':', t:4, #13#10);
  Exit(t);
end;
"""
    if k == 2:
        return f"""\
type shade{i} = (dark{i}, mid{i}, light{i});
type cell{i} = record
    a, b: longint;
    tone: shade{i};
  end;
var cell{i}x: cell{i};

{{ A record, an enumeration and a case with ranges and an else. }}
function cells{i}(x: longint; var acc: longint): longint;
var t: longint;
begin
  cell{i}x.a := x mod 11;
  cell{i}x.b := cell{i}x.a * {c};
  case cell{i}x.a of
    0: cell{i}x.tone := dark{i};
    1, 2, 3: cell{i}x.tone := mid{i};
    4 .. 7: cell{i}x.tone := light{i};
  else
    cell{i}x.tone := mid{i};
  end;
  t := ord(cell{i}x.tone) + cell{i}x.b;
  if cell{i}x.tone = light{i} then
    acc := acc + 3;
  Exit(t);
end;
"""
    return f"""\
var scale{i}: double;

{{ Reals, and a function with a string result. }}
function name{i}(x: longint): shortstring;
begin
  if x mod 2 = 0 then
    Exit('even {c}');
  Exit('odd {c}');
end;

function reals{i}(x: longint; var acc: longint): longint;
var r: double;
    s: string[12];
begin
  scale{i} := {c}.5;
  r := scale{i} * x / 4.0 + 1.0;
  s := name{i}(x);
  if r > 100.0 then
    acc := acc + Length(s);
  Exit(Length(s));
end;
"""


CALLS = ["walk", "words", "cells", "reals"]
PART = 100


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("lines", type=int)
    parser.add_argument("--pascal", action="store_true")
    parser.add_argument("-o", dest="output")
    args = parser.parse_args()
    unit = pas_unit if args.pascal else kz_unit
    out = open(args.output, "w") if args.output else sys.stdout

    head_kz = "# Generated by bench/kz/generate_program.py for the front end's timing.\nprogram generated;\n\n"
    head_pas = ("{ Generated by bench/kz/generate_program.py: the build-time peer. }\n"
                "program generated;\n{$mode objfpc}\n{$H-}\nuses SysUtils;\n\n")
    out.write(head_pas if args.pascal else head_kz)
    out.write("var total, acc: %s;\n\n" % ("longint" if args.pascal else "int"))
    # A unit takes about 30 lines, its call one more.
    lines = 8
    count = 0
    while lines < args.lines:
        text = unit(count)
        out.write(text + "\n")
        # Counted in kz lines, so that both forms have the same units.
        lines += kz_unit(count).count("\n") + 2
        count += 1
    # The calls go through procedures of PART calls each (one main part of
    # 25,000 calls is more than Free Pascal's register allocator takes).
    parts = range(0, count, PART)
    for j in parts:
        if args.pascal:
            out.write(f"function part{j}(var a: longint): longint;\nvar t: longint;\nbegin\n")
        else:
            out.write(f"proc part{j}(ref a: int): int;\n  var t: int;\ndo\n")
        out.write("  t := 0;\n")
        for i in range(j, min(count, j + PART)):
            out.write(f"  t := (t + {CALLS[i % 4]}{i}({i % 1000}, a)) mod 100000;\n")
        out.write("  Exit(t);\nend;\n\n" if args.pascal else "  return t;\nend;\n\n")
    out.write(("begin\n" if args.pascal else "main\n") + "  total := 0;\n  acc := 0;\n")
    for j in parts:
        out.write(f"  total := (total + part{j}(acc)) mod 100000;\n")
    out.write("  write(total, ' ', acc, #13#10);\nend.\n" if args.pascal else "  writeln(total, ' ', acc);\nend;\n")
    if args.output:
        out.close()


if __name__ == "__main__":
    main()
