"""The standard figures, drawn with matplotlib.

Each function draws on the Axes given as ax= (and returns them), or on a
figure of its own, which it returns. Its own figures are built without pyplot
(no global state, any backend) and show in Jupyter as images without any
%matplotlib magic; save one with fig.savefig("name.svg"), ".pdf" or ".png".
Given several replicates (a sweep's replications, or a list of runs), the
figures draw the mean with error bars of one standard error of the mean.
"""

from __future__ import annotations

import io
import math
from typing import Any, Optional, Sequence, Union

import numpy as np
import pandas as pd
from matplotlib.axes import Axes
from matplotlib.figure import Figure

# Life spans are normal around the average with this standard deviation,
# truncated to whole rounds and clamped to 1..100.
LIFESPAN_SD = 5.0
MAX_AGE = 100


class NotebookFigure(Figure):
    """A matplotlib Figure that Jupyter shows as a PNG image by itself, with or without %matplotlib inline."""

    def _repr_png_(self) -> bytes:
        buffer = io.BytesIO()
        self.savefig(buffer, format="png", dpi=100)
        return buffer.getvalue()


def _new_axes(figsize, count=1):
    figure = NotebookFigure(figsize=figsize, layout="constrained")
    axes = figure.subplots(1, count)
    return figure, list(np.atleast_1d(axes))


def _sem(values):
    """Standard error of the mean of each group, 0 where a group has a single value."""
    return (values.std(ddof=1) / np.sqrt(values.count())).fillna(0.0)


def _replicates(result):
    """A list of replicate results, or None for a single result."""
    if isinstance(result, (list, tuple)):
        if not result:
            raise ValueError("results []: no run to draw (accepted: a result or a non-empty list of them)")
        return list(result)
    return None


def _done(summary):
    if "status" in summary.columns:
        summary = summary[summary["status"] == "done"]
    return summary


def phase_diagram(
    summary: pd.DataFrame,
    *,
    by: str = "agents",
    observables: Sequence[str] = ("sigma2_over_n", "h_over_n"),
    ax: Union[Axes, Sequence[Axes], None] = None,
) -> Any:
    """sigma^2/N and H/N against alpha = 2^memory / N on log-log axes, one line per N.

    summary: a sweep's DataFrame (dramolex.sweep or summary.csv) with the
    columns alpha, the observables and `by`. Replications are averaged, with
    error bars of one standard error of their mean; failed runs are left out.
    ax: one Axes per observable to draw on (then they are returned);
    otherwise a new figure is returned.
    """
    table = _done(summary)
    if ax is None:
        result, axes = _new_axes((10, 4.2), len(observables))
    else:
        result, axes = ax, list(np.atleast_1d(ax))
        if len(axes) != len(observables):
            raise ValueError(
                f"ax: {len(axes)} Axes for {len(observables)} observables (accepted: one Axes " "per observable)"
            )
    labels = {"sigma2_over_n": r"$\sigma^2/N$", "h_over_n": r"$H/N$"}
    for axes_one, observable in zip(axes, observables):
        for value, group in table.groupby(by):
            by_alpha = group.groupby("alpha")[observable]
            means = by_alpha.mean().dropna()
            keep = (means.index > 0) & (means > 0)
            means = means[keep]
            errors = _sem(by_alpha)[means.index]
            (line,) = axes_one.plot(means.index, means.values, marker="o", markersize=4, label=f"{by} = {value}")
            # Bars only: the line above carries the label and the means.
            axes_one.errorbar(
                means.index,
                means.values,
                yerr=errors.values,
                fmt="none",
                ecolor=line.get_color(),
                elinewidth=1,
                capsize=2,
            )
        if observable == "sigma2_over_n":
            axes_one.axhline(1.0, color="grey", linestyle="--", linewidth=1, label="random choices")
        axes_one.set_xscale("log")
        axes_one.set_yscale("log")
        axes_one.set_xlabel(r"$\alpha = 2^M / N$")
        axes_one.set_ylabel(labels.get(observable, observable))
        axes_one.grid(True, which="both", linewidth=0.3)
        axes_one.legend(fontsize="small")
    return result


def _rounds_and_agents(result):
    rounds = getattr(result, "rounds", result)
    settings = getattr(result, "settings", {})
    return rounds, settings.get("agents")


def attendance(
    result: Any, *, agents: Optional[int] = None, last: Optional[int] = None, ax: Optional[Axes] = None
) -> Any:
    """The attendance (agents on side 1) in every round, with the half-population line.

    result: a RunResult or Game (or the per-round DataFrame with agents=...),
    or a list of replicates: then their mean attendance round by round, with
    a band of one standard error of the mean.
    last: only the last that many rounds. ax: the Axes to draw on (then it
    is returned); otherwise a new figure is returned.
    """
    replicates = _replicates(result)
    if ax is None:
        figure, (axes,) = _new_axes((10, 3.5))
    else:
        figure, axes = None, ax
    if replicates is None:
        rounds, known_agents = _rounds_and_agents(result)
        if last is not None:
            rounds = rounds.tail(last)
        axes.plot(rounds["round"], rounds["attendance"], linewidth=0.6, label="attendance")
    else:
        tables = [_rounds_and_agents(one) for one in replicates]
        known_agents = tables[0][1]
        frame = pd.concat([rounds.set_index("round")["attendance"] for rounds, _ in tables], axis=1)
        if last is not None:
            frame = frame.tail(last)
        mean = frame.mean(axis=1)
        error = (frame.std(axis=1, ddof=1) / np.sqrt(frame.count(axis=1))).fillna(0.0)
        axes.plot(mean.index, mean.values, linewidth=0.6, label=f"mean attendance ({len(replicates)} runs)")
        axes.fill_between(
            mean.index, (mean - error).values, (mean + error).values, alpha=0.3, linewidth=0, label="± standard error"
        )
    agents = agents if agents is not None else known_agents
    if agents is not None:
        axes.axhline(agents / 2, color="grey", linestyle="--", linewidth=1, label="N/2")
    axes.set_xlabel("round")
    axes.set_ylabel("agents on side 1")
    axes.legend(fontsize="small", loc="upper right")
    return figure if figure is not None else axes


def _normal_cdf(x):
    return 0.5 * (1.0 + math.erf(x / math.sqrt(2.0)))


def lifespan_probabilities(lifespan: float, sd: float = LIFESPAN_SD) -> np.ndarray:
    """P(life span = k) for k = 0..100: a normal draw around `lifespan`, truncated to a whole number, clamped
    to 1..100."""
    p = np.zeros(MAX_AGE + 1)
    p[1] = _normal_cdf((2 - lifespan) / sd)
    for k in range(2, MAX_AGE):
        p[k] = _normal_cdf((k + 1 - lifespan) / sd) - _normal_cdf((k - lifespan) / sd)
    p[MAX_AGE] = 1.0 - _normal_cdf((MAX_AGE - lifespan) / sd)
    return p


def renewal_age_distribution(lifespan: float, agents: float, sd: float = LIFESPAN_SD) -> np.ndarray:
    """Expected agents of each age 0..100 in the steady state of the renewal process.

    An agent is replaced in the round its age reaches its life span L, so
    ages 0..L-1 each last one round: the share of age a is P(L > a) / E[L].
    """
    p = lifespan_probabilities(lifespan, sd)
    survival = 1.0 - np.cumsum(p)  # P(L > a)
    mean = float(np.dot(np.arange(MAX_AGE + 1), p))
    return agents * survival / mean


def _mean_ages(result, skip):
    ages = getattr(result, "ages", result)
    if ages is None:
        raise ValueError("ages None: the run kept no age counts (accepted: a run played with ages=True)")
    counts = np.asarray(ages)[skip:]
    if counts.shape[0] == 0:
        raise ValueError(f"skip {skip}: leaves no rounds (accepted: 0 to {np.asarray(ages).shape[0] - 1})")
    return counts.mean(axis=0)


def age_distribution(
    result: Any,
    *,
    lifespan: Optional[int] = None,
    agents: Optional[int] = None,
    skip: int = 0,
    ax: Optional[Axes] = None,
) -> Any:
    """The mean number of agents of each age over the recorded rounds, against the renewal prediction.

    result: a RunResult or Game played with ages=True (or a rounds x 101 array
    with lifespan= and agents=), or a list of replicates: then the bars are
    the mean over the runs, with error bars of one standard error of that
    mean. skip: leave out that many first rounds (the population starts all
    newborn and takes a few life spans to settle). ax: the Axes to draw on
    (then it is returned); otherwise a new figure is returned.
    """
    replicates = _replicates(result)
    runs = replicates if replicates is not None else [result]
    per_run = np.array([_mean_ages(one, skip) for one in runs])
    settings = getattr(runs[0], "settings", {})
    lifespan = lifespan if lifespan is not None else settings.get("lifespan")
    agents = agents if agents is not None else settings.get("agents")
    mean = per_run.mean(axis=0)
    if ax is None:
        figure, (axes,) = _new_axes((8, 4))
    else:
        figure, axes = None, ax
    age = np.arange(mean.shape[0])
    if len(runs) > 1:
        error = per_run.std(axis=0, ddof=1) / np.sqrt(len(runs))
        axes.bar(
            age,
            mean,
            width=1.0,
            alpha=0.6,
            yerr=error,
            error_kw={"elinewidth": 0.8},
            label=f"simulated (mean over rounds and {len(runs)} runs)",
        )
    else:
        axes.bar(age, mean, width=1.0, alpha=0.6, label="simulated (mean over rounds)")
    if isinstance(lifespan, int) and agents:
        axes.plot(
            age,
            renewal_age_distribution(lifespan, agents)[: mean.shape[0]],
            color="C3",
            label=f"renewal prediction (life span {lifespan} ± {LIFESPAN_SD:g})",
        )
    axes.set_xlabel("age")
    axes.set_ylabel("agents")
    axes.legend(fontsize="small")
    return figure if figure is not None else axes
