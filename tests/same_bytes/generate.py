#!/usr/bin/env python3
"""Writes the corpus of the same-bytes test from the x86-64 build's programs.

    generate.py BIN_DIR

BIN_DIR holds the x86-64 build's rtprobe and samples (build/bin).  Writes,
next to this script:

  real_values.txt   the values of the floating-form cases: for each power of
                    ten in the double range, the double nearest to it and its
                    two neighbours, as 0x bit patterns, each also negated,
                    and the range's ends
  fixed_values.txt  the same for the powers 10^-20 to 10^25, for the fixed
                    form (whose digits grow with the exponent)
  cases.txt         one case a line: NAME, EXPECTED (the case whose output it
                    must give; itself, or another for a target's own form of
                    the same fault), STDIN (a file here, or -), then the
                    program and its arguments, separated by tabs
  expected/NAME     what the case gave on x86-64: the exit code, standard
                    output and standard error, with report address lines
                    masked

Run once on x86-64 when an output changes on purpose; the test compares every
target's output with what this wrote.
"""
import re
import struct
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
ADDRESS = re.compile(rb"^(\s*address )[0-9A-F]{8}(\s*)$", re.M)

SAMPLES = ["daynames", "guardprog", "prefill1", "prefill2", "textplay1", "textplay1_c", "textplay2", "textplay3"]

FLOAT_WIDTHS = [0, 8, 12, 17, 22, 28]
FIXED_FORMS = [(0, 0), (1, 1), (12, 3), (24, 8), (40, 18)]
INTEGERS = ["0", "1", "-1", "9", "-9", "10", "-10", "99", "100", "-999", "12345", "-123456", "999999999",
            "1000000000", "2147483647", "-2147483647", "-2147483648"]
INTEGER_WIDTHS = [0, 1, 3, 6, 10, 11, 12, 20]

# Faults with arguments; the others run by name alone.
FAULT_ARGUMENTS = {"range-check": [[str(kind), value] for kind in range(8) for value in ("0", "11")]
                   + [["0", "5"]]}
# A target's own way to the same exception, and the fault whose output it gives.
TARGET_FORMS = {"int-overflow-trap": "int-overflow", "range-trap": "range-check"}
# Faults that also run continued (--debugger-break): those whose repair lets
# the program go on (a continued access runs the access again).
CONTINUED = ["divzero", "float-divzero", "float-overflow", "float-invalid",
             "float-stack", "breakpoint", "int-overflow", "range-check", "width", "string-index", "case",
             "assertion", "user"]


def bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def real_values(powers, ends):
    values = []
    for k in powers:
        nearest = bits(float(f"1e{k}"))
        for pattern in (nearest - 1, nearest, nearest + 1):
            if 0 < pattern < 0x7FF0000000000000:
                values.append(pattern)
    values += ends
    lines = []
    for v in values:
        lines.append(f"0x{v:016X}")
        lines.append(f"0x{v | 1 << 63:016X}")
    return "\n".join(lines) + "\n"


def cases(probe):
    listed = subprocess.run([probe, "fault", "--list"], capture_output=True, check=True).stdout.decode().split()
    out = [(f"sample-{s}", f"sample-{s}", "-", [s]) for s in SAMPLES]
    for w in FLOAT_WIDTHS:
        out.append((f"real-float-{w}", f"real-float-{w}", "real_values.txt", ["rtprobe", "real", "float", str(w)]))
    for w, fd in FIXED_FORMS:
        name = f"real-fixed-{w}-{fd}"
        out.append((name, name, "fixed_values.txt", ["rtprobe", "real", "fixed", str(w), str(fd)]))
    for w in INTEGER_WIDTHS:
        out.append((f"int-{w}", f"int-{w}", "-", ["rtprobe", "int", str(w)] + INTEGERS))
    for fault in listed + list(TARGET_FORMS):
        own = TARGET_FORMS.get(fault, fault)
        for args in FAULT_ARGUMENTS.get(own, [[]]):
            suffix = "".join(f"-{a}" for a in args)
            out.append((f"fault-{fault}{suffix}", f"fault-{own}{suffix}", "-", ["rtprobe", "fault", fault] + args))
            if own in CONTINUED:
                out.append((f"continued-{fault}{suffix}", f"continued-{own}{suffix}", "-",
                            ["rtprobe", "fault", "--debugger-break", fault] + args))
    return out


def masked(data):
    return ADDRESS.sub(rb"\g<1>........\g<2>", data)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip())
    bin_dir = Path(sys.argv[1])
    (HERE / "real_values.txt").write_text(
        real_values(range(-323, 309), [0, 1, 0x7FEFFFFFFFFFFFFF, 0x0010000000000000, 0x000FFFFFFFFFFFFF]))
    (HERE / "fixed_values.txt").write_text(real_values(range(-20, 26), [0]))
    all_cases = cases(bin_dir / "rtprobe")
    expected = HERE / "expected"
    expected.mkdir(exist_ok=True)
    for old in expected.iterdir():
        old.unlink()
    lines = []
    for name, own, stdin, argv in all_cases:
        lines.append("\t".join([name, own, stdin] + argv))
        if name != own:
            continue  # another target's form: x86-64 has none
        data = (HERE / stdin).read_bytes() if stdin != "-" else b""
        r = subprocess.run([str(bin_dir / argv[0])] + argv[1:], input=data, capture_output=True, timeout=60)
        record = b"exit %d\n--- output\n%s--- error\n%s" % (r.returncode, r.stdout, masked(r.stderr))
        (expected / name).write_bytes(record)
    (HERE / "cases.txt").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
