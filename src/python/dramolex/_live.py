"""dramolex.live: a Game drawn as it plays, for teaching.

    game = dramolex.Game(agents=101, memory=3, seed=1)
    view = dramolex.live(game, every=20)
    view.play(2000)     # the figure below the cell redraws every 20 rounds

In Jupyter the figure is one output that is replaced in place (no magic and
no widget package needed); on a pyplot Axes given as ax= (an interactive
backend) the window redraws; otherwise the figure is kept up to date for
savefig.
"""

from __future__ import annotations

from typing import Optional

import numpy as np
from matplotlib.axes import Axes

from ._game import Game


def _kernel_display():
    """IPython.display.display when running in a Jupyter kernel, else None."""
    try:
        import IPython
    except ImportError:
        return None
    shell = IPython.get_ipython()
    if shell is None or getattr(shell, "kernel", None) is None:
        return None
    from IPython.display import display

    return display


class LiveView:
    """A Game's attendance over its last `window` rounds, redrawn every `every` rounds while play() plays."""

    def __init__(self, game: Game, *, every: int = 10, window: int = 500, ax: Optional[Axes] = None) -> None:
        for name, value in (("every", every), ("window", window)):
            if isinstance(value, bool) or not isinstance(value, (int, np.integer)) or value < 1:
                raise ValueError(f"{name} {value!r}: not accepted (accepted: a whole number, 1 or more)")
        self.game = game
        self.every = int(every)
        self.window = int(window)
        if ax is None:
            from .plots import _new_axes

            self.figure, (self.ax,) = _new_axes((9, 3.2))
        else:
            self.figure, self.ax = ax.figure, ax
        (self._line,) = self.ax.plot([], [], linewidth=0.8, label="attendance")
        agents = game.settings.get("agents")
        if agents is not None:
            self.ax.axhline(agents / 2, color="grey", linestyle="--", linewidth=1, label="N/2")
            self.ax.set_ylim(0, agents)
        self.ax.set_xlabel("round")
        self.ax.set_ylabel("agents on side 1")
        self.ax.legend(fontsize="small", loc="upper right")
        self._display = _kernel_display() if ax is None else None
        self._handle = None

    def play(self, rounds: int) -> None:
        """Plays `rounds` more rounds, redrawing after every `every` of them and at the end.

        Ctrl-C (or "interrupt kernel") stops within a fraction of a second;
        the rounds played so far stay in the game and in the figure.
        """
        if isinstance(rounds, bool) or not isinstance(rounds, (int, np.integer)) or rounds < 0:
            raise ValueError(f"rounds {rounds!r}: not accepted (accepted: a whole number, 0 or more)")
        left = int(rounds)
        try:
            while left > 0:
                chunk = min(self.every, left)
                self.game.step(chunk)
                left -= chunk
                if left > 0:
                    self.redraw()
        finally:
            self.redraw()

    def redraw(self) -> None:
        """Draws the game's latest rounds and shows the figure again (in place)."""
        rounds = self.game.rounds.tail(self.window)
        x = rounds["round"].to_numpy()
        y = rounds["attendance"].to_numpy()
        self._line.set_data(x, y)
        if len(x):
            self.ax.set_xlim(x[0], max(x[-1], x[0] + 1))
            agents = self.game.settings.get("agents")
            if agents:
                sigma2 = float(np.mean((y - agents / 2) ** 2)) / agents
                self.ax.set_title(
                    f"round {self.game.round}: $\\sigma^2/N$ = {sigma2:.3g} over the last {len(x)} " "rounds",
                    fontsize="medium",
                )
        if self._display is not None:
            if self._handle is None:
                self._handle = self._display(self.figure, display_id=True)
            else:
                self._handle.update(self.figure)
        elif self.figure.canvas is not None:
            self.figure.canvas.draw_idle()
            self.figure.canvas.flush_events()

    def __repr__(self) -> str:
        return f"LiveView(round={self.game.round}, every={self.every}, window={self.window})"


def live(game: Game, *, every: int = 10, window: int = 500, ax: Optional[Axes] = None) -> LiveView:
    """A live view of `game`: view.play(rounds) plays and redraws its attendance every `every` rounds.

    window: the rounds shown (the latest ones). ax: a matplotlib Axes to draw
    on (a pyplot window redraws as the game plays); by default a figure of
    its own, shown in place below a Jupyter cell.
    """
    return LiveView(game, every=every, window=window, ax=ax)


__all__ = ["LiveView", "live"]
