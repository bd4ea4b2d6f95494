"""The example notebook runs end to end in a Jupyter kernel, its figures shown without any magic."""

import json
import os
import pathlib
import subprocess

NOTEBOOK = pathlib.Path(__file__).resolve().parents[2] / "examples" / "notebook.ipynb"


def text(value):
    """A notebook file may hold a text as one string or as a list of lines."""
    return "".join(value) if isinstance(value, list) else value


def shown(cell):
    """The cell's outputs other than its stdout and stderr text."""
    return [output for output in cell["outputs"] if output["output_type"] != "stream"]


def test_example_notebook_shows_every_figure(tmp_path):
    # As in a user's kernel: the backend ipykernel chooses, not the tests' Agg (PYTHONPATH is kept).
    env = {key: value for key, value in os.environ.items() if key != "MPLBACKEND"}
    done = subprocess.run(
        [
            "jupyter-nbconvert",
            "--to",
            "notebook",
            "--execute",
            "--output-dir",
            str(tmp_path),
            "--ExecutePreprocessor.timeout=120",
            "--ExecutePreprocessor.kernel_name=python3",
            str(NOTEBOOK),
        ],
        env=env,
        capture_output=True,
        text=True,
        timeout=300,
    )
    assert done.returncode == 0, done.stderr
    cells = [
        cell for cell in json.loads((tmp_path / NOTEBOOK.name).read_text())["cells"] if cell["cell_type"] == "code"
    ]
    for cell in cells:
        assert not [output for output in cell["outputs"] if output["output_type"] == "error"], cell["source"]
    by_last_line = {text(cell["source"]).splitlines()[-1]: cell for cell in cells}
    # A returned figure, or pyplot's figure drawn on with ax=, is one image, not "<Figure size ...>" text.
    for last_line in (
        "plots.attendance(result, last=300)",
        "plots.age_distribution(replicates, skip=200)",
        "plots.phase_diagram(table)",
        'figure.suptitle("a sweep of 2 x 4 points");',
    ):
        outputs = shown(by_last_line[last_line])
        assert len(outputs) == 1 and "image/png" in outputs[0]["data"], (last_line, outputs)
    # The progress bar went to the cell's stderr and reached the end.
    bar = "".join(
        text(output["text"])
        for output in by_last_line["plots.phase_diagram(table)"]["outputs"]
        if output["output_type"] == "stream"
    )
    assert "24/24" in bar
    # The live view is one output, replaced in place as the game played.
    live = shown(by_last_line["view.play(500)"])
    assert len(live) == 1 and "image/png" in live[0]["data"], live
