#!/usr/bin/env python3
"""Fails when a runtime source includes a header of a layer above its own.

The layers, lowest first; a file belongs to the layer of the longest
folder prefix that names it, so exceptions/report is not exceptions.

    check_layers.py RUNTIME_DIR [--plant FILE=HEADER]...

--plant adds an include of HEADER to FILE (both relative to RUNTIME_DIR) for
this run only, so that the check can be seen to fail.
"""
import re
import sys
from pathlib import Path

LAYERS = [
    "platform",
    "frames",
    "exceptions",
    "memory",
    "strings",
    "files",
    "output",
    "input",
    "report",
    "startup",
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer_of(path):
    """The index of the layer of a path relative to the runtime folder."""
    best = None
    for index, prefix in enumerate(LAYERS):
        if path.startswith(prefix + "/") and (best is None or len(prefix) > len(LAYERS[best])):
            best = index
    return best


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = Path(argv[1])
    planted = {}
    args = argv[2:]
    while args:
        if args[0] != "--plant" or len(args) < 2 or "=" not in args[1]:
            print("usage: check_layers.py RUNTIME_DIR [--plant FILE=HEADER]...", file=sys.stderr)
            return 2
        file, header = args[1].split("=", 1)
        planted.setdefault(file, []).append(header)
        args = args[2:]

    faults = []
    sources = sorted(p for p in root.rglob("*") if p.suffix in (".h", ".cpp", ".S"))
    if not sources:
        print(f"no sources under {root}", file=sys.stderr)
        return 2
    for source in sources:
        name = source.relative_to(root).as_posix()
        own = layer_of(name)
        if own is None:
            faults.append(f"{name}: in no layer")
            continue
        includes = INCLUDE.findall(source.read_text()) + planted.get(name, [])
        for header in includes:
            if not (root / header).is_file():
                continue  # a system or test header
            other = layer_of(header)
            if other is None or other > own:
                faults.append(f"{name}: includes {header}, which goes upward "
                              f"({LAYERS[own]} may use only the layers up to it)")
    for file in planted:
        if not (root / file).is_file():
            faults.append(f"{file}: planted include in a file that does not exist")
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"{len(sources)} files, every include at or below its own layer: "
          + " -> ".join(LAYERS))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
