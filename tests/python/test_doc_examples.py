"""The examples of README.md and docs/*.md run as written, from a checkout's top folder.

An example is a fenced sh or python block right after a line `<!-- example -->`. The blocks of one file
run in order in one folder that looks like the checkout (its entries linked, build/ the real build
tree), so outputs stay out of the checkout and a block may use what an earlier one made. Shell blocks
run under bash -euo pipefail; Python blocks with the interpreter and PYTHONPATH of these tests.
"""

import os
import pathlib
import re
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
MARKER = "<!-- example -->"
BLOCK = re.compile(r"^```(\w+)\n(.*?)^```$", re.MULTILINE | re.DOTALL)


def examples(path):
    """(line, language, code) of every marked block; a marker without a block after it is an error."""
    text = path.read_text()
    found = []
    for marker in re.finditer(re.escape(MARKER) + r"\n", text):
        block = BLOCK.match(text, marker.end())
        line = text.count("\n", 0, marker.start()) + 1
        assert block is not None, f"{path.name}:{line}: {MARKER} is not followed by a fenced block"
        assert block.group(1) in ("sh", "python"), f"{path.name}:{line}: cannot run a {block.group(1)} block"
        found.append((line, block.group(1), block.group(2)))
    return found


DOCUMENTS = [ROOT / "README.md", *sorted((ROOT / "docs").glob("*.md"))]


def test_every_document_with_commands_has_examples():
    counts = {path.name: len(examples(path)) for path in DOCUMENTS}
    assert counts["README.md"] >= 3, counts
    for name in ("runner.md", "sweeps.md", "python.md"):
        assert counts[name] >= 1, counts


@pytest.fixture
def checkout(tmp_path):
    """A folder that looks like the checkout: its top-level entries linked, build/ the build tree."""
    for entry in ROOT.iterdir():
        if entry.name != ".git":
            (tmp_path / entry.name).symlink_to(entry)
    return tmp_path


@pytest.mark.parametrize("document", [p for p in DOCUMENTS if examples(p)], ids=lambda p: p.name)
def test_examples_run_as_written(document, checkout):
    if not (ROOT / "build" / "release" / "dramolex-run").exists():
        pytest.fail("the examples need the release build in build/release (cmake --build --preset release)")
    env = dict(os.environ)
    env["MPLBACKEND"] = "Agg"
    for line, language, code in examples(document):
        if language == "sh":
            command = ["bash", "-euo", "pipefail", "-c", code]
        else:
            command = [sys.executable, "-c", code]
        done = subprocess.run(command, cwd=checkout, env=env, capture_output=True, text=True, timeout=900)
        assert done.returncode == 0, (
            f"{document.name}:{line}: the example exited {done.returncode}\n--- stdout:\n{done.stdout[-3000:]}"
            f"\n--- stderr:\n{done.stderr[-3000:]}"
        )
