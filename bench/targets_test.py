#!/usr/bin/env python3
"""Checks that bench/targets.py reads each kind of figure from an all.sh log,
and that a figure printed as "-" or cut short leaves its row not measured
instead of stopping the table."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import targets  # noqa: E402

B1_HEADER = [
    "######## 1. Whole programs: B1 and B6",
    "== B1: 2,000,000 lines into a regular file (10 rounds of 2 runs)",
]
B3_HEADER = ["######## 2. String statements as whole programs: B3 and B5",
             "== B3: 1,000,000 integers into a string"]
KZ_HEADER = ["######## 5. kz_all.sh",
             "== The front end: kzc --emit-c on generated programs (5 rounds of 1 run)"]

# (what, log lines, key, the value read or None for not measured)
CASES = [
    ("B1 wall ratio", B1_HEADER + ["bench_lines_printf  88.756  76.296  12.053  1.39  6.87  87.02..89.79"],
     "b1 file wall", 1.39),
    ("B1 wall ratio printed as -", B1_HEADER + ["bench_lines_printf  88.756  76.296  12.053  -  6.87  87.02..89.79"],
     "b1 file wall", None),
    ("B1 row cut short", B1_HEADER + ["bench_lines_printf  88.756"], "b1 file wall", None),
    ("B1 instructions", ["-- instructions (B1: the runtime first; callgrind)",
                         "  bench_lines_rt   452945993   1.00", "  bench_lines_printf  1643590401   3.63"],
     "b1 instructions", 452945993 / 1643590401),
    ("B1 instructions missing a count", ["-- instructions (B1: the runtime first; callgrind)",
                                         "  bench_lines_rt   -   1.00", "  bench_lines_printf  1643590401   3.63"],
     "b1 instructions", None),
    ("rtbench ratio", ["######## 3. In-process", "B2_WriteRealFloat_runtime_median   88   237   0.37x"],
     "B2_WriteRealFloat glibc", 0.37),
    ("B3 whole program against Free Pascal", B3_HEADER + [
        "Free Pascal WriteStr   90.7   90.01..91.79   88.5   0.15   0.13"], "b3 fpc writestr", 0.15),
    ("B3 against Free Pascal printed as -", B3_HEADER + [
        "Free Pascal Str   23.1   22.78..23.55   20.9   -   -"], "b3 fpc str", None),
    ("kz front-end growth", KZ_HEADER + ["100325  338.7  296223  330.26..363.81  12.15  1598.5  62763  0.21"],
     "kz front growth", 12.15),
    ("kz front-end growth, first size", KZ_HEADER + ["10037  27.9  360041  25.71..33.09  -  187.5  53544  0.15"],
     "kz front growth", None),
    ("kz front-end instruction growth", KZ_HEADER + [
        "instructions, 100000 lines: kzc --emit-c 1264572297, growth 9.88"], "kz front growth instructions", 9.88),
    ("B6 worst sample", ["B6 samples / dynamic C program (median): 0.86 .. 0.88; target <= 0.9: met"], "b6", 0.88),
]


class Parse(unittest.TestCase):
    def test_figures(self):
        for what, lines, key, expected in CASES:
            with self.subTest(what):
                found = targets.parse(lines)
                if expected is None:
                    self.assertNotIn(key, found)
                else:
                    self.assertAlmostEqual(found[key], expected)


if __name__ == "__main__":
    unittest.main()
