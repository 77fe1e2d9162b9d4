#!/usr/bin/env python3
"""Fails when the runtime's tree and its layer order disagree.

The layers, lowest first, are the folders that runtime/CMakeLists.txt adds
with add_subdirectory, in that order: that list is the one place the order is
written.  A file belongs to the layer of the first folder of its path.  The
check fails when

- a source includes a header of a layer above its own;
- a folder directly under the runtime folder is not a layer, or a layer has
  no folder;
- a layer is nested: added by another layer's CMakeLists.txt, added with a
  path of more than one folder, or a folder inside a layer that has a
  CMakeLists.txt of its own (a layer's inner folders, such as
  platform/x86_64, are parts of it and are listed by the layer itself);
- the README's list of the layers (the numbered `folder` items of its
  item `runtime/`) does not name the same folders in the same order.

    check_layers.py RUNTIME_DIR [--readme FILE] [--plant FILE=HEADER]...

--readme names the README (RUNTIME_DIR/../README.md when not given).
--plant adds an include of HEADER to FILE (both relative to RUNTIME_DIR) for
this run only, so that the check can be seen to fail.
"""
import re
import sys
from pathlib import Path

USAGE = "usage: check_layers.py RUNTIME_DIR [--readme FILE] [--plant FILE=HEADER]..."

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SUBDIRECTORY = re.compile(r'^\s*add_subdirectory\(\s*([^\s)]+)', re.MULTILINE)
README_LAYER = re.compile(r'^\s+\d+\.\s+`([^`]+)`', re.MULTILINE)


def read_layers(root, faults):
    """The layers in the order of runtime/CMakeLists.txt, and the faults of the tree's folders."""
    lists = root / "CMakeLists.txt"
    if not lists.is_file():
        faults.append(f"{lists}: not found; it names the layers in their order")
        return []
    layers = []
    for name in SUBDIRECTORY.findall(lists.read_text()):
        name = name.strip("/")
        if "/" in name:
            faults.append(f"CMakeLists.txt: add_subdirectory({name}) nests a layer inside "
                          f"{name.split('/')[0]}; every layer is a folder directly under the runtime")
            continue
        if not (root / name).is_dir():
            faults.append(f"{name}: a layer with no folder")
            continue
        layers.append(name)
    for folder in sorted(p for p in root.iterdir() if p.is_dir()):
        if folder.name not in layers:
            faults.append(f"{folder.name}/: a folder that is not a layer; add it to CMakeLists.txt "
                          "in its place in the order")
    for layer in layers:
        own = root / layer / "CMakeLists.txt"
        if own.is_file():
            for inner in SUBDIRECTORY.findall(own.read_text()):
                faults.append(f"{layer}/CMakeLists.txt: add_subdirectory({inner}) nests a layer "
                              f"inside {layer}")
        for inner in sorted((root / layer).rglob("CMakeLists.txt")):
            if inner.parent != root / layer:
                faults.append(f"{inner.parent.relative_to(root).as_posix()}: a layer nested inside "
                              f"{layer} (it has a CMakeLists.txt of its own)")
    return layers


def check_readme(readme, layers, faults):
    """The README's numbered list of layers against the tree's order."""
    if not readme.is_file():
        faults.append(f"{readme}: not found; it lists the layers")
        return
    text = readme.read_text()
    start = text.find("\n- `runtime/`")
    if start < 0:
        faults.append(f"{readme.name}: no item `runtime/` that lists the layers")
        return
    end = text.find("\n- ", start + 1)
    listed = README_LAYER.findall(text[start:end if end >= 0 else len(text)])
    if listed != layers:
        faults.append(f"{readme.name}: its layer list names {', '.join(listed) or 'nothing'}; "
                      f"the tree's order is {', '.join(layers)}")


def check_includes(root, layers, planted, faults):
    """Every include at or below its own layer; the count of sources read."""
    rank = {layer: index for index, layer in enumerate(layers)}

    def layer_of(path):
        return rank.get(path.split("/", 1)[0]) if "/" in path else None

    sources = sorted(p for p in root.rglob("*") if p.suffix in (".h", ".cpp", ".S"))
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
                              f"({layers[own]} may use only the layers up to it)")
    for file in planted:
        if not (root / file).is_file():
            faults.append(f"{file}: planted include in a file that does not exist")
    return len(sources)


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = Path(argv[1])
    readme = root.parent / "README.md"
    planted = {}
    args = argv[2:]
    while args:
        if args[0] == "--readme" and len(args) >= 2:
            readme = Path(args[1])
        elif args[0] == "--plant" and len(args) >= 2 and "=" in args[1]:
            file, header = args[1].split("=", 1)
            planted.setdefault(file, []).append(header)
        else:
            print(USAGE, file=sys.stderr)
            return 2
        args = args[2:]
    if not root.is_dir():
        print(f"no folder {root}", file=sys.stderr)
        return 2

    faults = []
    layers = read_layers(root, faults)
    check_readme(readme, layers, faults)
    count = check_includes(root, layers, planted, faults)
    if count == 0:
        print(f"no sources under {root}", file=sys.stderr)
        return 2
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"{count} files, every include at or below its own layer: " + " -> ".join(layers))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
