"""mypy reads the package's annotations and stubs: good calls pass, wrong argument types are caught."""

import os
import pathlib
import subprocess
import sys
import textwrap

import dramolex

GOOD = textwrap.dedent(
    """\
    import concurrent.futures

    import dramolex
    from dramolex import plots

    result: dramolex.RunResult = dramolex.run(agents=101, rounds=100, seed=1, ages=True)
    game: dramolex.Game = dramolex.Game(agents=11, seed=1).step(10)
    rounds: int = game.round
    with concurrent.futures.ThreadPoolExecutor() as pool:
        table = dramolex.sweep({"rounds": 10}, executor=pool, progress=lambda done, total, rate, left: None)
    plots.phase_diagram(table)
    dramolex.live(game, every=5).play(10)
    try:
        dramolex.sweep("study.toml", progress=True, batch_seconds=0.5)
    except dramolex.SweepInterrupted as stop:
        partial = stop.rows
    """
)

BAD = textwrap.dedent(
    """\
    import dramolex

    dramolex.run(agents="many")
    dramolex.sweep({}, progress=3)
    dramolex.Game(agents=1).step("x")
    dramolex.live(dramolex.Game(agents=1), every=2.5)
    """
)


def test_mypy_checks_calls_against_the_package_types(tmp_path):
    (tmp_path / "good.py").write_text(GOOD)
    (tmp_path / "bad.py").write_text(BAD)
    env = dict(os.environ, MYPYPATH=str(pathlib.Path(dramolex.__file__).resolve().parents[1]))
    done = subprocess.run(
        [
            sys.executable,
            "-m",
            "mypy",
            "--ignore-missing-imports",
            "--no-error-summary",
            "--cache-dir",
            str(tmp_path / "cache"),
            "good.py",
            "bad.py",
        ],
        cwd=tmp_path,
        env=env,
        capture_output=True,
        text=True,
        timeout=300,
    )
    errors = [line for line in done.stdout.splitlines() if ": error:" in line]
    # pandas and matplotlib have no stubs in Debian: their types are Any, ours are checked.
    assert [line.split(":")[:2] for line in errors] == [["bad.py", str(n)] for n in (3, 4, 5, 6)], done.stdout
    assert all("[arg-type]" in line for line in errors), done.stdout
