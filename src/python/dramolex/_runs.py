"""dramolex.run: one whole run, played in C++ without the GIL."""

import json

import pandas as pd

from . import _core
from ._settings import bound_arguments, settings_from, settings_signature


class RunResult:
    """What a run leaves: its per-round table, its summary and, when asked for, its ages.

    rounds   pandas DataFrame, one row per round, the columns of dramolex-run --csv
             (None unless the run kept its rounds table)
    summary  dict, the keys and values of dramolex-run --summary
    ages     NumPy array rounds x 101 of age counts, or None unless run(..., ages=True)
    settings the settings the run was played with (the seed included)
    """

    __slots__ = ("rounds", "summary", "ages", "settings")

    def __init__(self, rounds, summary, ages, settings):
        self.rounds = rounds
        self.summary = summary
        self.ages = ages
        self.settings = settings

    def __repr__(self):
        played = self.summary["rounds_played"]
        return f"RunResult({played} rounds, settings={self.settings!r})"


def rounds_frame(columns):
    """The per-round DataFrame over the arrays handed over from C++."""
    return pd.DataFrame(columns, columns=list(_core.round_columns), copy=False)


_SIGNATURE = settings_signature(ages=False, rounds_table=True)


def run(*args, **kwargs):
    """Plays one run and returns a RunResult.

    The settings are those of dramolex-run (and of a sweep's TOML file); None
    keeps the runner's default, lifespan=None means mortality off, seed=None
    draws a seed (see result.settings["seed"]). ages=True also keeps the age
    counts of every round (101 values a round). rounds_table=False keeps only
    the summary (result.rounds is then None): a run whose table of rounds
    would not fit in memory is refused up front otherwise. Bad values raise
    ValueError naming the setting, the value and the accepted range.
    """
    arguments = bound_arguments(_SIGNATURE, args, kwargs)
    ages = bool(arguments.pop("ages"))
    rounds_table = bool(arguments.pop("rounds_table"))
    settings = settings_from(arguments)
    played = _core.run(settings, ages and rounds_table, rounds_table)
    rounds = rounds_frame(played["rounds"]) if rounds_table else None
    return RunResult(rounds, json.loads(played["summary_json"]), played["ages"], settings)


run.__signature__ = _SIGNATURE
