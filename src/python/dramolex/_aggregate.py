"""dramolex.aggregate: per-point statistics of a sweep summary, as points.csv holds them."""

import numpy as np
import pandas as pd

from . import _core


def aggregate(summary):
    """One row per point of a sweep summary (a DataFrame from dramolex.sweep or summary.csv).

    The summary must hold every run in run order. Columns: point, the point's
    settings, runs, done, failed, and for each observable over the point's
    done runs <name>_mean, <name>_se (sample standard deviation / sqrt(n)),
    <name>_ci_low and <name>_ci_high (the two-sided 95 % Student-t interval).
    The spread columns are NaN with fewer than two done runs, and all four
    when a done run's value is not a number. Agrees with dramolex-sweep's points.csv.
    """
    parameters, observables = _core.summary_columns()
    summary = summary.sort_values("run", kind="stable").reset_index(drop=True)
    if not summary["run"].equals(pd.Series(range(len(summary)), dtype=summary["run"].dtype)):
        raise ValueError("aggregate: the summary must hold every run, numbered from 0")
    point = (summary["replication"] == 0).cumsum() - 1
    done = summary["status"] == "done"
    groups = summary.groupby(point, sort=True)
    table = groups[list(parameters)].first()
    table.insert(0, "point", table.index)
    table["runs"] = groups.size()
    table["done"] = done.groupby(point).sum()
    table["failed"] = table["runs"] - table["done"]
    for name in observables:
        values = pd.to_numeric(summary[name].where(done), errors="coerce")
        broken = (done & values.isna() & summary[name].notna()).groupby(point).any()
        by_point = values.groupby(point)
        n = by_point.count()
        mean = by_point.mean()
        se = by_point.std(ddof=1) / np.sqrt(n)
        t = n.map(lambda count: _core.t_quantile_975(count - 1) if count >= 2 else np.nan)
        for suffix, column in (("mean", mean), ("se", se), ("ci_low", mean - t * se), ("ci_high", mean + t * se)):
            table[f"{name}_{suffix}"] = column.where(~broken)
    return table.reset_index(drop=True)
