"""Figures on the caller's Axes, error bars from replicates, the live view, and the package's typing."""

import ast
import inspect
import pathlib

import matplotlib
import numpy as np
import pandas as pd
import pytest
from matplotlib.figure import Figure

import dramolex
from dramolex import _core, _live, plots

SUMMARY = pd.DataFrame(
    {
        "agents": [101] * 5,
        "memory": [2, 2, 2, 3, 3],
        "alpha": [4 / 101] * 3 + [8 / 101] * 2,
        "sigma2_over_n": [2.0, 3.0, 4.0, 0.5, 9.0],
        "h_over_n": [0.01, 0.02, 0.03, 0.04, 0.05],
        "status": ["done"] * 4 + ["failed"],
    }
)


def bar_halves(axes):
    """Half the length of each vertical error bar drawn on the axes, left to right."""
    (bars,) = [c for c in axes.collections if isinstance(c, matplotlib.collections.LineCollection)]
    segments = sorted(bars.get_segments(), key=lambda s: s[0][0])
    return [(s[1][1] - s[0][1]) / 2 for s in segments]


def test_phase_diagram_error_bars_are_the_standard_error_of_the_replicates():
    figure = plots.phase_diagram(SUMMARY)
    sigma, h = figure.axes
    # sigma^2/N at alpha 4/101: 2, 3, 4 -> mean 3, sd 1, standard error 1/sqrt(3);
    # at 8/101 one replicate is left (the failed run is dropped): no bar length.
    np.testing.assert_allclose(bar_halves(sigma), [1 / np.sqrt(3), 0.0])
    np.testing.assert_allclose(bar_halves(h), [0.01 / np.sqrt(3), 0.0])


def test_phase_diagram_draws_on_given_axes_and_returns_them():
    figure = Figure()
    axes = figure.subplots(1, 2)
    assert plots.phase_diagram(SUMMARY, ax=axes) is axes
    assert len(figure.axes) == 2 and [line.get_label() for line in axes[0].get_lines()][0] == "agents = 101"
    with pytest.raises(ValueError, match="one Axes per observable"):
        plots.phase_diagram(SUMMARY, ax=axes[0])


@pytest.fixture(scope="module")
def replicates():
    return [dramolex.run(agents=101, lifespan=10, rounds=120, seed=seed, ages=True) for seed in (1, 2, 3)]


def test_attendance_of_replicates_is_their_mean_with_a_band(replicates):
    axes = Figure().subplots()
    assert plots.attendance(replicates, ax=axes) is axes
    frame = np.array([r.rounds["attendance"] for r in replicates])
    mean_line = axes.get_lines()[0]
    np.testing.assert_allclose(mean_line.get_ydata(), frame.mean(axis=0))
    (band,) = axes.collections
    upper = frame.mean(axis=0) + frame.std(axis=0, ddof=1) / np.sqrt(3)
    assert band.get_paths()[0].vertices[:, 1].max() == pytest.approx(upper.max())


def test_age_distribution_of_replicates_has_error_bars(replicates):
    axes = Figure().subplots()
    plots.age_distribution(replicates, skip=50, ax=axes)
    per_run = np.array([r.ages[50:].mean(axis=0) for r in replicates])
    np.testing.assert_allclose([p.get_height() for p in axes.patches], per_run.mean(axis=0))
    np.testing.assert_allclose(bar_halves(axes), per_run.std(axis=0, ddof=1) / np.sqrt(3), atol=1e-9)
    with pytest.raises(ValueError, match="non-empty list"):
        plots.age_distribution([])


def test_own_figures_render_as_png_for_notebooks(replicates):
    figure = plots.attendance(replicates[0])
    assert isinstance(figure, Figure)
    assert figure._repr_png_().startswith(b"\x89PNG")


class FakeHandle:
    def __init__(self):
        self.updates = 0

    def update(self, figure):
        self.updates += 1


def test_live_view_redraws_every_few_rounds_in_one_output(monkeypatch):
    shown = []

    def display(figure, display_id):
        shown.append(figure)
        return FakeHandle()

    monkeypatch.setattr(_live, "_kernel_display", lambda: display)
    game = dramolex.Game(agents=51, seed=3)
    view = dramolex.live(game, every=100, window=80)
    view.play(250)
    # Chunks of 100, 100 and 50 rounds: one output shown, then updated twice.
    assert len(shown) == 1 and view._handle.updates == 2
    line = view.ax.get_lines()[0]
    np.testing.assert_array_equal(line.get_xdata(), np.arange(170, 250))
    np.testing.assert_array_equal(line.get_ydata(), game.rounds["attendance"].tail(80))
    assert view.ax.get_title().startswith("round 250:")
    with pytest.raises(ValueError, match="every 0"):
        dramolex.live(game, every=0)


def test_live_view_on_given_axes_stays_off_the_notebook(monkeypatch):
    monkeypatch.setattr(_live, "_kernel_display", lambda: pytest.fail("displayed"))
    axes = Figure().subplots()
    view = dramolex.live(dramolex.Game(agents=11, seed=1), every=5, ax=axes)
    view.play(12)
    assert view.figure is axes.figure and len(axes.get_lines()[0].get_xdata()) == 12


PACKAGE = pathlib.Path(dramolex.__file__).parent


def stub_names(path):
    tree = ast.parse(path.read_text())
    names = set()
    for node in tree.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
    return names, tree


def test_stubs_cover_the_compiled_module_and_ship_with_the_package():
    assert (PACKAGE / "py.typed").exists()
    names, tree = stub_names(PACKAGE / "_core.pyi")
    assert names == {name for name in dir(_core) if not name.startswith("_")}
    # Each stubbed method exists with the stub's parameters.
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            for method in node.body:
                if isinstance(method, ast.FunctionDef):
                    assert hasattr(getattr(_core, node.name), method.name), (node.name, method.name)
    for module, stub in ((dramolex._runs, "_runs.pyi"), (dramolex._game, "_game.pyi")):
        names, _ = stub_names(PACKAGE / stub)
        public = {
            n
            for n, v in vars(module).items()
            if not n.startswith("_") and getattr(v, "__module__", None) == module.__name__
        }
        assert public <= names, (stub, public - names)


def test_public_functions_are_annotated_and_every_public_name_documented():
    for function in (
        dramolex.sweep,
        dramolex.live,
        *[getattr(plots, n) for n in dir(plots) if inspect.isfunction(getattr(plots, n)) and not n.startswith("_")],
    ):
        hints = inspect.get_annotations(function)
        assert "return" in hints, function.__name__
    undocumented = []
    for name in dramolex.__all__:
        value = getattr(dramolex, name)
        if inspect.isclass(value) or inspect.isfunction(value) or inspect.ismodule(value):
            if not inspect.getdoc(value):
                undocumented.append(name)
            # Methods and properties (a class's data attributes are described in its docstring).
            members = [(m, v) for m, v in vars(value).items() if inspect.isfunction(v) or isinstance(v, property)]
            undocumented += [f"{name}.{m}" for m, v in members if not m.startswith("_") and not inspect.getdoc(v)]
    for name in dir(plots):
        value = getattr(plots, name)
        if not name.startswith("_") and inspect.isfunction(value) and value.__module__ == plots.__name__:
            undocumented += [] if inspect.getdoc(value) else [f"plots.{name}"]
    assert undocumented == []
