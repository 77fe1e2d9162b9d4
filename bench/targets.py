#!/usr/bin/env python3
"""Reads the log of one bench/all.sh run and prints the table of its targets:
each figure with what it is measured against, the value of this run, the
target and whether it is met.  A figure whose part failed or was left out is
said to be not measured.

    targets.py LOG
"""
import re
import sys


def number(text):
    """The value of a printed figure, or None where the script printed "-" or nothing."""
    try:
        return float(text)
    except (TypeError, ValueError):
        return None


def parse(lines):
    """The figures of the run: {key: value}; the keys are the rows' names.
    A figure printed as "-" (or a row cut short) is left out, so that its row
    says not measured instead of the table failing."""
    found = {}

    def keep(key, text):
        value = number(text)
        if value is not None:
            found[key] = value

    section = ""
    table = ""
    instructions = None
    for line in lines:
        if line.startswith("######## "):
            section = line[9:].strip()
            table = ""
            continue
        if line.startswith("== "):
            table = line[3:].strip()
            continue
        if line.startswith("-- instructions ("):
            instructions = line
            found.setdefault("_instructions", []).append([])
            continue
        if instructions is not None and line.startswith("  ") and len(line.split()) == 3:
            name, count, _ = line.split()
            if count.isdigit():
                found["_instructions"][-1].append((name, int(count)))
            continue
        instructions = None
        fields = line.split()
        if not fields:
            continue
        # Section 1: B1's tables, a row a peer with the runtime's wall ratio.
        if section.startswith("1.") and table.startswith("B1:") and fields[0] == "bench_lines_printf":
            place = "file" if "regular file" in table else "null"
            keep(f"b1 {place} wall", fields[4] if len(fields) > 4 else None)
        # Section 2: the string programs, a row a peer ending with the
        # runtime's ratio over the whole run and over the net run.
        if section.startswith("2.") and table.startswith(("B3:", "B5:")) and line.startswith("Free Pascal "):
            peer = fields[2].lower() if table.startswith("B3:") else ""
            keep(f"{table[:2].lower()} fpc {peer}".rstrip(), fields[-2])
        # Section 3: rtbench's ratio lines.
        m = re.match(r"^(B\d\S*)_runtime(\S*)_median(?:\s+vs (\w+))?\s+(\d+)\s+(\d+)\s+([\d.]+)x$", line)
        if m:
            bench, size, peer = m.group(1), m.group(2), m.group(3) or "glibc"
            keep(f"{bench}{size} {peer}", m.group(6))
        # Section 4: the replays, a row per trace and heap.
        m = re.match(r"^(\w+)\s+runtime\s+[\d.]+\s+\S+\s+([\d.]+)\s+[\d.]+\s+([\d.]+)", line)
        if m and section.startswith("4."):
            keep(f"trace {m.group(1)} time", m.group(2))
            keep(f"trace {m.group(1)} memory", m.group(3))
        m = re.match(r"^B6 samples / dynamic C program \(median\): ([\d.]+) \.\. ([\d.]+)", line)
        if m:
            keep("b6", m.group(2))
        # Section 5: the compiler's figures.
        if section.startswith("5."):
            if table.startswith("The front end") and re.match(r"^\d+$", fields[0]) and len(fields) > 4:
                keep("kz front growth", fields[4])
            m = re.match(r"^instructions, \d+ lines: kzc --emit-c \d+, growth (\S+)$", line)
            if m:
                keep("kz front growth instructions", m.group(1))
            for bench, label in (("B1: 2,000,000 lines of writeln", "kz b1 file"),
                                 ("B1: the same into /dev/null", "kz b1 null"), ("B5:", "kz b5")):
                if table.startswith(bench) and fields[0].startswith(("c_", "fpc_")) and len(fields) > 4:
                    keep(f"{label} {fields[0].split('_')[0]}", fields[4])
            if table.startswith("B3:") and fields[0] in ("string_programs_c", "string_programs_fpc"):
                m = re.search(r"wall ([\d.]+)", line)
                if m:
                    keep(f"kz b3 {fields[0].split('_')[-1]}", m.group(1))
            m = re.match(r"^\(kzc / fpc: ([\d.]+);", line)
            if m:
                keep("kz build", m.group(1))
    # B1's instructions: the runtime's program first, printf's second.
    for block in found.pop("_instructions", []):
        names = dict(block)
        if "bench_lines_rt" in names and "bench_lines_printf" in names:
            found["b1 instructions"] = names["bench_lines_rt"] / names["bench_lines_printf"]
    return found


# (key, figure, against, target, test)
ROWS = [
    ("b1 instructions", "B1 2,000,000 lines into a file, instructions", "printf", "<= 0.7", lambda v: v <= 0.7),
    ("b1 file wall", "B1 into a file, wall", "printf", "(measured)", None),
    ("b1 null wall", "B1 into /dev/null, wall", "printf", "<= 1.0", lambda v: v <= 1.0),
    ("B2_WriteRealFloat glibc", "B2 WriteRealFloat, CPU", "snprintf", "<= 0.4", lambda v: v <= 0.4),
    ("B3_WriteInteger glibc", "B3 WriteInteger, CPU", "to_chars", "<= 1.2", lambda v: v <= 1.2),
    ("b3 fpc writestr", "B3 whole program, wall", "FPC WriteStr", "below 1", lambda v: v < 1),
    ("b3 fpc str", "B3 whole program, wall", "FPC Str", "below 1", lambda v: v < 1),
    ("B4_Random/10000 glibc", "B4 cycle 10^4", "glibc", "<= 2", lambda v: v <= 2),
    ("B4_Random/100000 glibc", "B4 cycle 10^5", "glibc", "<= 2", lambda v: v <= 2),
    ("B4_Random/1000000 glibc", "B4 cycle 10^6", "glibc", "<= 2", lambda v: v <= 2),
    ("B4_Churn/10000 glibc", "B4 churn 10^4", "glibc", "<= 2", lambda v: v <= 2),
    ("B4_Churn/100000 glibc", "B4 churn 10^5", "glibc", "<= 2", lambda v: v <= 2),
    ("B4_Churn/1000000 glibc", "B4 churn 10^6", "glibc", "<= 2", lambda v: v <= 2),
    ("B4_InOrder/1000000 glibc", "B4 allocation order 10^6", "glibc", "<= 0.3", lambda v: v <= 0.3),
    ("B4_Reverse/1000000 glibc", "B4 reverse order 10^6", "glibc", "<= 0.3", lambda v: v <= 0.3),
    ("B5_Concatenation glibc", "B5 concatenation, CPU", "std::string", "<= 0.8", lambda v: v <= 0.8),
    ("b5 fpc", "B5 whole program, wall", "FPC string", "below 1", lambda v: v < 1),
]
for trace in ("cc1plus", "perl", "python", "jq"):
    ROWS.append((f"trace {trace} time", f"trace {trace}, time", "glibc", "<= 1.5", lambda v: v <= 1.5))
    ROWS.append((f"trace {trace} memory", f"trace {trace}, peak memory", "glibc", "<= 1.2", lambda v: v <= 1.2))
ROWS += [
    ("b6", "B6 start-up, spawn to reap (worst sample)", "dynamic C", "<= 0.9", lambda v: v <= 0.9),
    ("kz front growth", "kz front end, 10^5 / 10^4 lines", "itself", "within 12", lambda v: v <= 12),
    ("kz front growth instructions", "kz front end, 10^5 / 10^4, instructions", "itself", "within 12",
     lambda v: v <= 12),
    ("kz b1 file c", "kz B1 into a file, wall", "hand C", "<= 1.05", lambda v: v <= 1.05),
    ("kz b1 file fpc", "kz B1 into a file, wall", "Free Pascal", "below 1", lambda v: v < 1),
    ("kz b1 null c", "kz B1 into /dev/null, wall", "hand C", "<= 1.05", lambda v: v <= 1.05),
    ("kz b1 null fpc", "kz B1 into /dev/null, wall", "Free Pascal", "below 1", lambda v: v < 1),
    ("kz b5 c", "kz B5, wall", "hand C", "<= 1.05", lambda v: v <= 1.05),
    ("kz b5 fpc", "kz B5, wall", "Free Pascal", "below 1", lambda v: v < 1),
    ("kz b3 c", "kz B3 net of its inputs, wall", "hand C", "<= 1.05", lambda v: v <= 1.05),
    ("kz b3 fpc", "kz B3 net of its inputs, wall", "Free Pascal", "below 1", lambda v: v < 1),
    ("kz build", "kz build of 10^4 lines", "Free Pascal", "(measured)", None),
]


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(argv[1], errors="replace") as log:
        found = parse(log.read().splitlines())
    print(f"{'figure':<46} {'against':<12} {'measured':>9}  {'target':<11} met")
    for key, figure, against, target, test in ROWS:
        if key not in found:
            print(f"{figure:<46} {against:<12} {'-':>9}  {target:<11} not measured")
            continue
        value = found[key]
        verdict = "" if test is None else ("met" if test(value) else "missed")
        print(f"{figure:<46} {against:<12} {value:>9.2f}  {target:<11} {verdict}")
    print("(ratios: the runtime, or kz, over the peer; medians of the run's rounds; the reasons for the "
          "figures missed are in docs/performance.md)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
