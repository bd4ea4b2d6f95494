"""Designs and points: an LHS study and a points study give the same rows through
dramolex-sweep and dramolex.sweep, and per-point statistics agree with pandas."""

import math

import numpy as np
import pandas as pd
import pytest

import dramolex
from conftest import run_program

LHS = """rounds = 60
replications = 3
seed = 11
[parameters]
groups = 1
[design]
kind = "lhs"
samples = 4
[design.ranges]
agents = { low = 11, high = 101 }
memory = { low = 2, high = 6 }
"""

# scipy.stats.t.ppf(0.975, 2)
T_975_2 = 4.302652729749464


def without_seconds(table):
    return table.drop(columns="seconds").reset_index(drop=True)


@pytest.fixture(scope="module")
def study(bin_dir, tmp_path_factory):
    folder = tmp_path_factory.mktemp("designs")
    (folder / "lhs.toml").write_text(LHS)
    run_program(bin_dir / "dramolex-sweep", "run", folder / "lhs.toml", "--out", folder / "out", "--quiet")
    return folder


def test_lhs_and_points_studies_agree_through_program_shards_and_python(study, bin_dir):
    program = pd.read_csv(study / "out" / "summary.csv", float_precision="round_trip")
    python = dramolex.sweep(study / "lhs.toml")
    pd.testing.assert_frame_equal(without_seconds(python), without_seconds(program))
    assert program.groupby(program.run // 3)[["agents", "memory"]].nunique().eq(1).all().all()

    # The same points, given as a DataFrame and as a points file, are the same runs.
    # Shards and merge give the same rows and the same points.csv.
    for shard in ("0/3", "1/3", "2/3"):
        run_program(
            bin_dir / "dramolex-sweep",
            "run",
            study / "lhs.toml",
            "--out",
            study / "shards",
            "--shard",
            shard,
            "--quiet",
        )
    run_program(bin_dir / "dramolex-sweep", "merge", study / "shards", "--out", study / "shards" / "merged.csv")
    merged = pd.read_csv(study / "shards" / "merged.csv", float_precision="round_trip")
    pd.testing.assert_frame_equal(without_seconds(merged), without_seconds(program))
    assert (study / "shards" / "points.csv").read_text() == (study / "out" / "points.csv").read_text()

    points = program[program.replication == 0][["agents", "memory"]].reset_index(drop=True)
    base = {"rounds": 60, "replications": 3, "seed": 11, "parameters": {"groups": 1}}
    from_frame = dramolex.sweep(base, points=points)
    pd.testing.assert_frame_equal(without_seconds(from_frame), without_seconds(program))
    points.to_csv(study / "design.csv", index=False)
    (study / "file.toml").write_text('rounds = 60\nreplications = 3\nseed = 11\npoints = "design.csv"\n')
    from_file = dramolex.sweep(study / "file.toml")
    pd.testing.assert_frame_equal(without_seconds(from_file), without_seconds(program))


def test_points_csv_agrees_with_averages_recomputed_in_pandas(study):
    summary = pd.read_csv(study / "out" / "summary.csv", float_precision="round_trip")
    stats = pd.read_csv(study / "out" / "points.csv", float_precision="round_trip")
    _, observables = dramolex._core.summary_columns()
    numeric = [name for name in observables if pd.api.types.is_numeric_dtype(summary[name])]
    assert numeric, "the summary has numeric observables"
    assert len(stats) == 4
    assert (stats.runs == 3).all() and (stats.done == 3).all() and (stats.failed == 0).all()
    for point, rows in summary.groupby(summary.run // 3):
        row = stats.iloc[point]
        assert row.agents == rows.agents.iloc[0] and row.memory == rows.memory.iloc[0]
        for name in numeric:
            values = rows[name].to_numpy(dtype=float)
            if np.isnan(values).any():  # undefined in a run (mean_age without groupers): no figures
                assert np.isnan(row[f"{name}_mean"]) and np.isnan(row[f"{name}_se"])
                continue
            mean = values.sum() / 3
            se = np.sqrt(((values - mean) ** 2).sum() / 2 / 3)
            assert row[f"{name}_mean"] == pytest.approx(mean, rel=1e-12, abs=1e-12)
            assert row[f"{name}_se"] == pytest.approx(se, rel=1e-9, abs=1e-12)
            assert row[f"{name}_ci_low"] == pytest.approx(mean - T_975_2 * se, rel=1e-9, abs=1e-12)
            assert row[f"{name}_ci_high"] == pytest.approx(mean + T_975_2 * se, rel=1e-9, abs=1e-12)
    # dramolex.aggregate gives the same table as points.csv.
    pd.testing.assert_frame_equal(dramolex.aggregate(summary), stats, check_dtype=False, rtol=1e-12)


def test_t_quantile_matches_closed_forms_and_scipy():
    from scipy import stats

    t = dramolex._core.t_quantile_975
    # Closed forms: df 1 is tan(0.475 pi), df 2 is (2p - 1) / sqrt(2 p (1 - p)) at p = 0.975.
    assert t(1) == pytest.approx(math.tan(0.475 * math.pi), rel=1e-14)
    assert t(2) == pytest.approx(0.95 / math.sqrt(2 * 0.975 * 0.025), rel=1e-14)
    # Debian's scipy 1.10 t.ppf is off by up to 3e-10 (relative, df 7), its t.cdf is exact to
    # about 1e-16: the quantile must give back 0.975 through scipy's cdf. Ours loses digits in
    # the log-gamma difference at large df (2e-12 in the cdf at df 100000), hence 1e-11.
    for df in (1, 2, 3, 4, 7, 12, 29, 30, 60, 120, 1000, 100000):
        assert stats.t.cdf(t(df), df) == pytest.approx(0.975, abs=1e-11)
        assert t(df) == pytest.approx(stats.t.ppf(0.975, df), rel=1e-9)


def test_a_config_without_seed_draws_one_and_records_it():
    config = {"rounds": 20, "replications": 2, "parameters": {"agents": [11, 21]}}
    first = dramolex.sweep(config)
    again = dramolex.sweep({**config, "seed": first.attrs["seed"]})
    pd.testing.assert_frame_equal(without_seconds(first), without_seconds(again))
    assert dramolex.sweep(config).attrs["seed"] != first.attrs["seed"]  # equal with chance 2**-32


def test_bad_points_are_refused():
    base = {"rounds": 20, "seed": 1}
    with pytest.raises(ValueError, match="not a whole number"):
        dramolex.sweep(base, points=pd.DataFrame({"agents": [11.5]}))
    with pytest.raises(ValueError, match="unknown key 'colour'"):
        dramolex.sweep(base, points=pd.DataFrame({"colour": ["red"]}))
    with pytest.raises(ValueError, match="lists make a grid"):
        dramolex.sweep({**base, "parameters": {"memory": [2, 3]}}, points=pd.DataFrame({"agents": [11]}))
