"""Progress of a sweep: a tqdm bar or the caller's function, fed the runs finished so far."""

from __future__ import annotations

import time
from typing import Callable, Optional, Union

#: progress(done, total, rate, seconds_left): runs finished, runs in the sweep, runs a second so far, and the
#: estimated seconds left (None until a run has finished).
ProgressCallback = Callable[[int, int, float, Optional[float]], None]
Progress = Union[bool, None, ProgressCallback]


def check_progress(progress: Progress) -> None:
    """Raises ValueError unless progress is True, False, None or a callable."""
    if progress is None or isinstance(progress, bool) or callable(progress):
        return
    raise ValueError(
        f"progress {progress!r}: not accepted (accepted: True for a tqdm bar, False, or a function "
        "called as progress(done, total, rate, seconds_left))"
    )


class ProgressReport:
    """Shows how many of `total` runs are finished; close() when the sweep ends, however it ends."""

    def __init__(self, progress: Progress, total: int) -> None:
        self._total = total
        self._done = 0
        self._start = time.monotonic()
        self._callback = progress if callable(progress) else None
        self._bar = None
        if progress is True:
            from tqdm import tqdm

            # The plain bar: it redraws on the same line in a terminal and in a notebook's output alike.
            self._bar = tqdm(total=total, unit="run", desc="sweep", dynamic_ncols=True)

    def add(self, runs: int) -> None:
        """Counts `runs` more runs as finished."""
        self._done += runs
        if self._bar is not None:
            self._bar.update(runs)
        if self._callback is not None:
            elapsed = time.monotonic() - self._start
            rate = self._done / elapsed if elapsed > 0 else 0.0
            left = (self._total - self._done) / rate if rate > 0 else None
            self._callback(self._done, self._total, rate, left)

    def close(self) -> None:
        """Ends the bar (a callback needs no ending)."""
        if self._bar is not None:
            self._bar.close()
            self._bar = None
