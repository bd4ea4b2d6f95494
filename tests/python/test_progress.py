"""A sweep's progress, its interruption by Ctrl-C, a broken process pool, and dramolex-sweep's log lines."""

import concurrent.futures
import io
import os
import re
import signal
import subprocess
import sys
import textwrap
import time

import pandas as pd
import pytest

import dramolex
from dramolex import _core
from dramolex._toml import toml_text

CONFIG = {"rounds": 200, "seed": 11, "replications": 2, "parameters": {"agents": [31, 61], "memory": [2, 3, 4]}}


def test_progress_callback_counts_every_run_once():
    calls = []
    table = dramolex.sweep(CONFIG, batch_seconds=0.0, progress=lambda *args: calls.append(args))
    assert len(table) == 12
    done = [call[0] for call in calls]
    # One call per task (one run each here), counting up to the total.
    assert done == list(range(1, 13))
    assert {call[1] for call in calls} == {12}
    assert all(rate > 0 for _, _, rate, _ in calls)
    assert calls[-1][3] == 0
    assert all(left is not None and left >= 0 for *_, left in calls)


def test_progress_bar_reaches_the_total(capsys):
    dramolex.sweep(CONFIG, batch_seconds=0.0, progress=True)
    assert "12/12" in capsys.readouterr().err


@pytest.mark.parametrize("progress", [1, "yes", [True]])
def test_progress_refuses_what_is_neither_a_switch_nor_a_function(progress):
    with pytest.raises(ValueError, match="progress .*accepted: True"):
        dramolex.sweep(CONFIG, progress=progress)


# Plays a sweep far longer than the test waits; prints when the first task
# ended and, once interrupted, when and with how many finished rows.
INTERRUPTED_SWEEP = textwrap.dedent(
    """\
    import sys, time
    import dramolex

    config = {"rounds": 20000, "seed": 5, "replications": 2000, "parameters": {"agents": [201], "memory": 3}}
    said = []

    def progress(done, total, rate, left):
        if not said:
            said.append(done)
            print("started", flush=True)

    try:
        dramolex.sweep(config, batch_seconds=0.1, progress=progress)
        print("finished", flush=True)
    except dramolex.SweepInterrupted as stop:
        print("interrupted", time.monotonic(), len(stop.rows), flush=True)
        stop.rows.to_csv(sys.argv[1], index=False)
"""
)


def test_ctrl_c_stops_a_sweep_at_once_with_the_finished_rows(tmp_path):
    rows_file = tmp_path / "rows.csv"
    process = subprocess.Popen(
        [sys.executable, "-c", INTERRUPTED_SWEEP, str(rows_file)],
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        text=True,
    )
    try:
        assert process.stdout.readline().strip() == "started"
        time.sleep(0.3)
        sent = time.monotonic()
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=60)
    finally:
        process.kill()
    assert process.returncode == 0, err
    word, when, count = out.split()
    assert word == "interrupted"
    # Within about a second, however long the sweep would still take (a loaded machine gets some slack).
    assert float(when) - sent < 1.5
    rows = pd.read_csv(rows_file, float_precision="round_trip")
    assert 0 < len(rows) == int(count) < 2000
    assert rows["run"].is_monotonic_increasing and (rows["status"] == "done").all()
    # The rows are those the runs give when played alone.
    plan = _core.SweepPlan(
        toml_text({"rounds": 20000, "seed": 5, "replications": 2000, "parameters": {"agents": [201], "memory": 3}}),
        "config",
    )
    for run in (rows["run"].iloc[0], rows["run"].iloc[-1]):
        text, failures = plan.play(int(run), int(run) + 1)
        expected = pd.read_csv(io.StringIO(plan.header + "\n" + text), float_precision="round_trip")
        mine = rows[rows["run"] == run].reset_index(drop=True)
        pd.testing.assert_frame_equal(mine.drop(columns="seconds"), expected.drop(columns="seconds"), check_exact=True)


class DyingPool(concurrent.futures.ProcessPoolExecutor):
    """The worker process that takes the task of run 5 dies, as one killed by the out-of-memory killer would."""

    def submit(self, fn, *args, **kwargs):
        if args[-2:] == (5, 6):
            return super().submit(os._exit, 9)
        return super().submit(fn, *args, **kwargs)


def test_a_pool_whose_worker_dies_raises_with_the_finished_rows():
    with DyingPool(2) as pool:
        with pytest.raises(dramolex.SweepFailed, match=r"BrokenProcessPool.*finished rows") as failed:
            dramolex.sweep(CONFIG, executor=pool, batch_seconds=0.0)
        # The broken pool refuses the next sweep's tasks outright: the same error, no row.
        with pytest.raises(dramolex.SweepFailed, match=r"with 12 of 12 runs not played \(BrokenProcessPool") as again:
            dramolex.sweep(CONFIG, executor=pool, batch_seconds=0.0)
        assert len(again.value.rows) == 0
    rows = failed.value.rows
    assert len(rows) < 12 and (rows["status"] == "done").all()
    assert 5 not in set(rows["run"])
    assert re.search(r"with \d+ of 12 runs not played", str(failed.value))


def run_sweep_program(bin_dir, tmp_path, *options):
    config = tmp_path / "long.toml"
    config.write_text("rounds = 100000\nseed = 2\nreplications = 20\n[parameters]\nagents = [501]\nmemory = 5\n")
    start = time.monotonic()
    done = subprocess.run(
        [str(bin_dir / "dramolex-sweep"), "run", str(config), "--out", str(tmp_path / "out"), "--jobs", "1", *options],
        capture_output=True,
        text=True,
        timeout=300,
    )
    assert done.returncode == 0, done.stderr
    return done.stderr, time.monotonic() - start


def test_dramolex_sweep_logs_progress_lines_when_stderr_is_no_terminal(bin_dir, tmp_path):
    err, seconds = run_sweep_program(bin_dir, tmp_path, "--log-every", "0.2")
    lines = err.splitlines()
    assert lines and all(
        re.fullmatch(r"dramolex-sweep: runs \d+/20(, [\d.]+ runs/s, \d+:\d\d:\d\d left)?", line) for line in lines
    ), err
    # About one line per 0.2 s (the loop wakes every 0.2 s, so no more than that).
    assert 1 <= len(lines) <= seconds / 0.2 + 1


@pytest.mark.parametrize(
    "options", [(), ("--quiet", "--log-every", "0.2"), ("--log-every", "0")], ids=["default-60s", "quiet", "off"]
)
def test_dramolex_sweep_short_sweep_or_quiet_logs_nothing(bin_dir, tmp_path, options):
    err, _ = run_sweep_program(bin_dir, tmp_path, *options)
    assert err == ""


def test_a_notebook_keeps_the_rows_of_an_interrupted_sweep():
    # IPython keeps a cell's exception as sys.last_value; "interrupt kernel" is a KeyboardInterrupt
    # in the kernel's main thread, here raised from the progress callback after the first task.
    from IPython.core.interactiveshell import InteractiveShell

    shell = InteractiveShell.instance()
    try:
        shell.user_ns["CONFIG"] = CONFIG
        shell.run_cell(
            "import dramolex\n"
            "def interrupt(*progress):\n"
            "    raise KeyboardInterrupt\n"
            "dramolex.sweep(CONFIG, batch_seconds=0.0, progress=interrupt)\n"
        )
        stopped = sys.last_value
    finally:
        InteractiveShell.clear_instance()
    assert isinstance(stopped, dramolex.SweepInterrupted)
    assert 1 <= len(stopped.rows) < 12 and (stopped.rows["status"] == "done").all()
    assert str(stopped).startswith(f"sweep interrupted after {len(stopped.rows)} of 12 runs")
