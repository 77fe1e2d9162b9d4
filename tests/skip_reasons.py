#!/usr/bin/env python3
"""Says why the tests of the CTest run under way were skipped.

    skip_reasons.py LOG

CTest's summary lists a skipped test as "(Skipped)" and keeps its output in
the run's log.  CTest runs this after the summary (CTEST_CUSTOM_POST_TEST),
while the log is still LOG (Testing/Temporary/LastTest.log.tmp: it becomes
LastTest.log only afterwards, so that LastTest.log is the previous run's).
It prints each reason that a GoogleTest case gave for its skip, with the
numbers of the tests that gave it, in the order of the summary.  Prints
nothing when no test was skipped or there is no log; never fails.
"""
import re
import sys

HEADER = re.compile(r"^(\d+)/\d+ Testing: ", re.M)
REASON = re.compile(r": Skipped\n(.*?)\[  SKIPPED \]", re.S)


def spans(numbers):
    """1, 2, 3, 7 as "1-3, 7"."""
    runs = []
    for number in sorted(numbers):
        if runs and number == runs[-1][1] + 1:
            runs[-1][1] = number
        else:
            runs.append([number, number])
    return ", ".join(str(a) if a == b else f"{a}-{b}" for a, b in runs)


def main():
    try:
        with open(sys.argv[1], encoding="utf-8", errors="replace") as f:
            log = f.read()
    except (IndexError, OSError):
        return
    reasons = {}
    starts = list(HEADER.finditer(log))
    for header, following in zip(starts, starts[1:] + [None]):
        block = log[header.end():following.start() if following else len(log)]
        output = block.split("<end of output>")[0]
        if "[  SKIPPED ]" not in output:
            continue
        found = REASON.search(output)
        reason = " ".join(found.group(1).split()) if found and found.group(1).strip() else "(no reason given)"
        reasons.setdefault(reason, []).append(int(header.group(1)))
    if not reasons:
        return
    print("\nWhy they were skipped:")
    for reason, numbers in sorted(reasons.items(), key=lambda item: min(item[1])):
        print(f"\t{reason}: {spans(numbers)}")


if __name__ == "__main__":
    main()
