"""The keyword arguments and the values Python hands the runner's table of settings."""

import inspect

import numpy as np
import pytest

import dramolex
from dramolex import _core

EXTRAS = {"run": {"ages": False, "rounds_table": True}, "Game": {"ages": False}}


@pytest.mark.parametrize("entry", ["run", "Game"])
def test_keywords_are_the_table_rows(entry):
    parameters = inspect.signature(getattr(dramolex, entry)).parameters
    rows = _core.setting_infos()
    assert list(parameters) == [row["key"] for row in rows] + list(EXTRAS[entry])
    for row in rows:
        parameter = parameters[row["key"]]
        assert parameter.kind is inspect.Parameter.KEYWORD_ONLY
        assert parameter.default is (inspect.Parameter.empty if row["required"] else None), row["key"]
    for name, default in EXTRAS[entry].items():
        assert parameters[name].default is default
    with pytest.raises(TypeError, match="agents"):
        getattr(dramolex, entry)(rounds=5)
    with pytest.raises(TypeError):
        getattr(dramolex, entry)(11)


def test_rows_describe_kind_and_type():
    rows = {row["key"]: row for row in _core.setting_infos()}
    assert {key for key, row in rows.items() if row["kind"] == "run"} == {"rounds", "seed", "burn_in"}
    assert rows["replacement"]["type"] == "switch" and rows["rule"]["type"] == "word"
    assert rows["agents"]["required"] and rows["agents"]["accepted"] == "1 to 2147483647"
    assert rows["lifespan"]["default"] == "off" and rows["memory"]["default"] == "3"


def test_numpy_scalars_count_as_their_python_equivalents():
    plain = dramolex.run(agents=31, rounds=20, seed=7, replacement=False, rule="best")
    numpy = dramolex.run(
        agents=np.int64(31), rounds=np.uint16(20), seed=np.int32(7), replacement=np.bool_(False), rule=np.str_("best")
    )
    assert numpy.summary["parameters"] == plain.summary["parameters"]
    assert numpy.rounds.equals(plain.rounds)
    with pytest.raises(ValueError, match=r"^agents '31.0': not a whole number"):
        dramolex.run(agents=np.float64(31))
    rows = dramolex.sweep({"rounds": 10, "parameters": {"agents": [np.int64(11)], "replacement": np.bool_(True)}})
    assert rows["replacement"].tolist() == ["on"]


TEXTS = [
    # (value, what the message shows)
    ("\ud800", "\\ud800"),  # a lone surrogate, which UTF-8 cannot hold
    ("\U0001F600", "\U0001F600"),  # beyond the BMP
]


@pytest.mark.parametrize("value, shown", TEXTS)
def test_odd_text_gets_the_runners_message(value, shown):
    with pytest.raises(ValueError) as caught:
        dramolex.run(agents=11, rule=value)
    assert str(caught.value) == f"rule '{shown}': not accepted (accepted: record or best)"
    with pytest.raises(ValueError) as caught:
        dramolex.sweep({"rounds": 10, "parameters": {"agents": 11, "rule": [value]}})
    assert str(caught.value) == f"config: rule '{shown}': not accepted (accepted: record or best)"
    with pytest.raises(ValueError, match="unknown key"):
        dramolex.sweep({"rounds": 10, "parameters": {"agents": 11, value: 1}})


def test_a_table_of_rounds_too_big_for_memory_is_refused_up_front():
    with pytest.raises(ValueError) as caught:
        dramolex.run(agents=11, rounds=10**12)
    message = str(caught.value)
    assert message.startswith("rounds '1000000000000': about 88000.0 GB for its table of rounds")
    assert "dramolex.Game" in message and "rounds_table=False" in message
    # Only the table is refused: without it the same settings are a valid run.
    result = dramolex.run(agents=11, rounds=50, seed=2, rounds_table=False)
    assert result.rounds is None and result.ages is None
    assert result.summary == dramolex.run(agents=11, rounds=50, seed=2).summary


def test_version_is_the_compiled_modules():
    assert dramolex.__version__ == _core.__version__
    assert dramolex.run(agents=5, rounds=1).summary["version"] == dramolex.__version__
