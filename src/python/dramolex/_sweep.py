"""dramolex.sweep: dramolex-sweep's runs from Python, on any executor.

The config is read, checked and expanded by the same C++ code as
dramolex-sweep's, so the runs, their numbers and their seeds are the same and
each run's row is the row summary.csv would hold. Tasks carry the config's
text and a range of run numbers; a worker rebuilds the plan (cached) and plays
the range in C++ without the GIL.
"""

from __future__ import annotations

import concurrent.futures
import functools
import io
import json
import os
import re
from typing import Any, Dict, List, Mapping, Optional, Tuple, Union

import numpy as np
import pandas as pd

from . import _core
from ._batches import batches, run_work, seconds_per_unit
from ._executors import check_executor, executor_or_local
from ._progress import Progress, ProgressReport, check_progress
from ._toml import toml_text

Config = Union[str, "os.PathLike[str]", Mapping[str, Any]]


class SweepInterrupted(KeyboardInterrupt):
    """Ctrl-C (or a notebook's "interrupt kernel") stopped a sweep.

    rows: a DataFrame of the runs finished before the interruption, in run
    order, with the columns dramolex.sweep returns. The tasks not started were
    cancelled; a task already running on a worker ends on its own (a task is
    about batch_seconds long) and its rows are dropped.
    """

    def __init__(self, message: str, rows: pd.DataFrame) -> None:
        super().__init__(message)
        self.rows = rows


class SweepFailed(RuntimeError):
    """The executor could not play the sweep: its pool broke (a worker process died), or a worker cannot
    import dramolex. rows: a DataFrame of the runs finished before that, in run order."""

    def __init__(self, message: str, rows: pd.DataFrame) -> None:
        super().__init__(message)
        self.rows = rows


def _config_text(config):
    """(TOML text, name used in messages) for a path or a dict."""
    if isinstance(config, (str, os.PathLike)):
        path = os.fspath(config)
        try:
            with open(path, encoding="utf-8") as file:
                return file.read(), path
        except OSError as error:
            raise ValueError(f"config '{path}': cannot read it ({error.strerror})") from None
    return toml_text(config), _DICT_NAME


# A dict's problems are reported against "config", without the line numbers
# of the TOML text written for it.
_DICT_NAME = "config"
_DICT_LINE = re.compile(r"^config:\d+: ", re.MULTILINE)


@functools.lru_cache(maxsize=4)
def _plan(text, name):
    return _core.SweepPlan(text, name)


def _checked_plan(config, text, name, make=_plan):
    try:
        return make(text, name)
    except ValueError as error:
        if isinstance(config, (str, os.PathLike)):
            raise
        raise ValueError(_DICT_LINE.sub("config: ", str(error))) from None


def _play_range(text, name, start, stop):
    """A task: the summary rows of runs start..stop-1 (and their failures), played where it runs."""
    return _plan(text, name).play(start, stop)


def _run_works(plan):
    per_point = [run_work(plan.point_settings(point), plan.rounds) for point in range(plan.points)]
    return [work for work in per_point for _ in range(plan.replications)]


def _table(plan, played: Dict[int, Tuple[str, List[Tuple[int, str]]]]) -> pd.DataFrame:
    """The DataFrame of the ranges played so far (keyed by their first run), in run order."""
    rows = "".join(played[start][0] for start in sorted(played))
    table = pd.read_csv(io.StringIO(plan.header + "\n" + rows), float_precision="round_trip")
    failures: Dict[int, str] = {}
    for start in sorted(played):
        failures.update(played[start][1])
    table.attrs["failures"] = failures
    table.attrs["seed"] = plan.seed
    return table


def _broke(error: BaseException) -> bool:
    """Whether a task's error means the executor itself is gone, so that no later task can succeed either:
    a process pool whose worker died, or Dask giving up on a task that kept killing its workers."""
    return isinstance(error, concurrent.futures.BrokenExecutor) or type(error).__name__ == "KilledWorker"


def _lacks_dramolex(error: BaseException) -> bool:
    return isinstance(error, ImportError) and (
        (error.name or "").split(".")[0] == "dramolex" or "No module named 'dramolex" in str(error)
    )


# Run on each Dask worker by Client.run: a builtin pickles by name, so the
# check reaches workers that cannot unpickle anything of dramolex's.
_IMPORT_CHECK = "__import__('dramolex._core') is not None"


def _workers_without_dramolex(executor) -> Dict[str, str]:
    """{worker address: error} for each Dask worker that cannot import dramolex ({} for other executors)."""
    client = getattr(executor, "_client", None)
    if client is None or not callable(getattr(client, "run", None)):
        return {}
    try:
        answers = client.run(eval, _IMPORT_CHECK, on_error="return")
    except Exception:  # the check is only for a better message
        return {}
    return {
        worker: f"{type(answer).__name__}: {answer}"
        for worker, answer in sorted(answers.items())
        if isinstance(answer, BaseException)
    }


def _missing_message(executor, error: BaseException) -> str:
    workers = _workers_without_dramolex(executor)
    advice = (
        "install dramolex (this version, " + _version() + ") in the workers' Python environment, or start "
        "them with PYTHONPATH naming the directory that holds the dramolex package"
    )
    if workers:
        named = "; ".join(f"{worker} ({why})" for worker, why in workers.items())
        which = "Dask worker" if len(workers) == 1 else "Dask workers"
        return f"{which} {named}: cannot import dramolex: {advice}"
    return f"a worker cannot import dramolex ({type(error).__name__}: {error}): {advice}"


def _version() -> str:
    from . import __version__

    return __version__


def _points_text(points):
    """[[points]] tables for a DataFrame of points: one row per point, one column per setting."""
    lines = []
    for row_number, row in enumerate(points.itertuples(index=False)):
        lines.append("[[points]]")
        for key, value in zip(points.columns, row):
            where = f"points row {row_number}, column '{key}'"
            if isinstance(value, (bool, np.bool_)):
                lines.append(f"{key} = {'true' if value else 'false'}")
            elif isinstance(value, str):
                lines.append(f"{key} = {json.dumps(value)}")
            elif value is None or pd.isna(value):
                raise ValueError(f"{where}: missing value")
            elif isinstance(value, (int, np.integer)) or float(value).is_integer():
                lines.append(f"{key} = {int(value)}")
            else:
                raise ValueError(f"{where}: {value} is not a whole number")
    return "\n".join(lines) + "\n"


def sweep(
    config: Config,
    *,
    points: Optional[pd.DataFrame] = None,
    executor: Optional[concurrent.futures.Executor] = None,
    batch_seconds: float = 1.0,
    progress: Progress = False,
) -> pd.DataFrame:
    """Plays every run of a sweep and returns its summary as a DataFrame.

    config: the path of a dramolex-sweep TOML file, or a dict with the same
    keys ({"rounds": ..., "seed": ..., "parameters": {"agents": [...], ...}}).
    executor: None (every local core), or any concurrent.futures.Executor:
    ThreadPoolExecutor, ProcessPoolExecutor, a Dask Client's get_executor(),
    mpi4py's MPIPoolExecutor. batch_seconds: runs are grouped into tasks of at
    least about this long. progress: True shows a tqdm bar; a function is
    called as progress(done, total, rate, seconds_left) each time a task
    ends (runs finished, runs in all, runs a second, estimated seconds left).
    points: a DataFrame with one row per point and one column per setting,
    played instead of a grid (the config's [parameters] may then hold single
    values only).

    A config without seed gets one drawn from the system; df.attrs["seed"]
    holds the base seed either way, so a study can be repeated.

    The columns are summary.csv's (run, replication, seed, the parameters, the
    observables, seconds, status), one row per run in run order. A run that
    fails has status "failed" and empty observables; the others go on.
    df.attrs["failures"] maps each failed run to its message. A task the
    executor loses (its future raises) fails its runs the same way.

    Ctrl-C (KeyboardInterrupt) cancels the tasks not yet started and raises
    SweepInterrupted at once; its .rows holds the runs finished so far. A
    process pool whose worker dies, or a Dask worker that kills its tasks,
    raises SweepFailed (with .rows) rather than reporting the remaining runs
    as failed; so does a worker that cannot import dramolex, naming the
    Dask worker.
    """
    check_executor(executor)
    check_progress(progress)
    text, name = _config_text(config)
    if points is not None:
        if not isinstance(points, pd.DataFrame):
            raise ValueError("points: expected a DataFrame with one column per setting")
        text = text.rstrip("\n") + "\n" + _points_text(points)
    # Not from the cache: a config without seed draws a new one each time.
    plan = _checked_plan(config, text, name, make=_core.SweepPlan)
    if plan.seed_drawn:
        # Every task rebuilds the plan from the text, so the drawn seed is written into it.
        text = f"seed = {plan.seed}\n" + text
    plan = _checked_plan(config, text, name)
    ranges = batches(_run_works(plan), seconds_per_unit(), batch_seconds)
    played: Dict[int, Tuple[str, List[Tuple[int, str]]]] = {}
    report = ProgressReport(progress, plan.runs)
    futures: Dict[concurrent.futures.Future, Tuple[int, int]] = {}
    try:
        with executor_or_local(executor) as pool:
            try:
                for start, stop in ranges:
                    try:
                        futures[pool.submit(_play_range, text, name, start, stop)] = (start, stop)
                    except Exception as error:  # a pool that broke earlier refuses new tasks
                        if not _broke(error):
                            raise
                        raise _Failed(_broken_message(error, plan.runs, plan.runs)) from error
                _gather(futures, plan, played, report, pool)
            except BaseException:
                # Nothing more is wanted: tasks not started never start, and a
                # local pool does not wait for the running ones.
                for future in futures:
                    future.cancel()
                raise
    except KeyboardInterrupt as interrupt:
        if isinstance(interrupt, SweepInterrupted):
            raise
        rows = _table(plan, played)
        raise SweepInterrupted(
            f"sweep interrupted after {len(rows)} of {plan.runs} runs: the finished rows are in "
            "the exception's .rows",
            rows,
        ) from None
    except _Failed as failed:
        raise SweepFailed(str(failed), _table(plan, played)) from failed.__cause__
    finally:
        report.close()
    return _table(plan, played)


def _broken_message(error, lost, runs):
    return (
        f"the executor broke with {lost} of {runs} runs not played ({type(error).__name__}: {error}): a worker "
        "process died (killed, or out of memory); the finished rows are in the exception's .rows"
    )


class _Failed(Exception):
    """Ends the gathering of a sweep whose executor cannot go on; becomes a SweepFailed with the rows."""


def _gather(futures, plan, played, report, executor):
    """Collects the tasks' rows as they finish, waking often enough for Ctrl-C to be handled at once."""
    pending = set(futures)
    while pending:
        finished, pending = concurrent.futures.wait(
            pending, timeout=0.25, return_when=concurrent.futures.FIRST_COMPLETED
        )
        for future in finished:
            start, stop = futures[future]
            try:
                played[start] = future.result()
            except Exception as error:
                message = f"{type(error).__name__}: {error}"
                if _broke(error):
                    lost = sum(b - a for a, b in futures.values() if a not in played)
                    raise _Failed(_broken_message(error, lost, plan.runs)) from error
                if _lacks_dramolex(error):
                    raise _Failed(_missing_message(executor, error)) from error
                # The task itself was lost: its runs fail, the others stand.
                played[start] = (plan.failed_rows(start, stop), [(run, message) for run in range(start, stop)])
            report.add(stop - start)
