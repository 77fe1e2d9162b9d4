#!/usr/bin/env python3
"""tools/check_layers.py against copies of the runtime tree with one fault each.

    check_layers_test.py PROJECT_DIR

Each case copies runtime/ and README.md into a scratch folder, makes one
change and expects the check to fail with the fault it names; the copy left
as it is passes.
"""
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

PROJECT = Path(sys.argv.pop(1)) if len(sys.argv) > 1 else Path(__file__).resolve().parents[1]
CHECK = PROJECT / "tools" / "check_layers.py"


def edit(path, old, new):
    text = path.read_text()
    assert old in text, f"{path}: no {old!r}"
    path.write_text(text.replace(old, new, 1))


def swap_lines(path, first, second):
    """Swaps the two lines that hold `first` and `second`."""
    lines = path.read_text().split("\n")
    a = next(i for i, line in enumerate(lines) if first in line)
    b = next(i for i, line in enumerate(lines) if second in line)
    lines[a], lines[b] = lines[b], lines[a]
    path.write_text("\n".join(lines))


def stray_folder(root):
    (root / "runtime" / "scratch").mkdir()
    (root / "runtime" / "scratch" / "note.cpp").write_text("int scratch;\n")


def nested_by_parent(root):
    # The shape the tree had: a layer whose CMakeLists.txt adds another.
    runtime = root / "runtime"
    shutil.move(runtime / "report", runtime / "exceptions" / "report")
    edit(runtime / "CMakeLists.txt", "add_subdirectory(report)\n", "")
    (runtime / "exceptions" / "CMakeLists.txt").write_text(
        (runtime / "exceptions" / "CMakeLists.txt").read_text() + "\nadd_subdirectory(report)\n")


def nested_by_path(root):
    runtime = root / "runtime"
    shutil.move(runtime / "report", runtime / "exceptions" / "report")
    edit(runtime / "CMakeLists.txt", "add_subdirectory(report)", "add_subdirectory(exceptions/report)")


def inner_list(root):
    (root / "runtime" / "platform" / "x86_64" / "CMakeLists.txt").write_text("target_sources(kzrt PRIVATE)\n")


def layer_without_folder(root):
    edit(root / "runtime" / "CMakeLists.txt", "add_subdirectory(startup)",
         "add_subdirectory(startup)\nadd_subdirectory(shell)")


def order_swapped(root):
    # files before output is what the tree reads; swapped, output's includes
    # of files go upward.
    swap_lines(root / "runtime" / "CMakeLists.txt", "add_subdirectory(files)", "add_subdirectory(output)")


def readme_order(root):
    readme = root / "README.md"
    text = readme.read_text()
    files = re.search(r"\n  \d+\. `files` [^\n]*(\n     [^\n]*)*", text).group(0)
    output = re.search(r"\n  \d+\. `output` [^\n]*(\n     [^\n]*)*", text).group(0)
    text = text.replace(files, "\0").replace(output, files).replace("\0", output)
    readme.write_text(text)


def readme_missing(root):
    readme = root / "README.md"
    readme.write_text(re.sub(r"\n  \d+\. `input` [^\n]*", "", readme.read_text(), count=1))


def upward_include(root):
    path = root / "runtime" / "strings" / "temp_stack.cpp"
    path.write_text('#include "startup/program_entry.h"\n' + path.read_text())


CASES = [
    ("a folder that is not a layer", stray_folder, "scratch/: a folder that is not a layer"),
    ("a layer added by another layer", nested_by_parent,
     "exceptions/CMakeLists.txt: add_subdirectory(report) nests a layer inside exceptions"),
    ("a layer added by a nested path", nested_by_path,
     "add_subdirectory(exceptions/report) nests a layer inside exceptions"),
    ("an inner folder with a list of its own", inner_list,
     "platform/x86_64: a layer nested inside platform"),
    ("a layer with no folder", layer_without_folder, "shell: a layer with no folder"),
    ("the order read from the tree", order_swapped, "output/write_path.h: includes files/"),
    ("the README in another order", readme_order, "README.md: its layer list names"),
    ("the README short of a layer", readme_missing, "README.md: its layer list names"),
    ("an upward include", upward_include, "strings/temp_stack.cpp: includes startup/program_entry.h"),
]


class CheckLayers(unittest.TestCase):
    def run_check(self, root):
        return subprocess.run([sys.executable, str(CHECK), str(root / "runtime")],
                              capture_output=True, text=True)

    def copy(self, scratch):
        root = Path(scratch)
        shutil.copytree(PROJECT / "runtime", root / "runtime")
        shutil.copy(PROJECT / "README.md", root / "README.md")
        return root

    def test_the_tree_as_it_is_passes(self):
        with tempfile.TemporaryDirectory() as scratch:
            result = self.run_check(self.copy(scratch))
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_each_fault_is_caught(self):
        for name, change, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as scratch:
                root = self.copy(scratch)
                change(root)
                result = self.run_check(root)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(expected, result.stdout)


if __name__ == "__main__":
    unittest.main()
