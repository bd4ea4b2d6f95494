# Types of dramolex.Game (the module itself stays unannotated).

from typing import Any, Dict, Optional, Union

import numpy as np
import numpy.typing as npt
import pandas as pd

Whole = Union[int, np.integer[Any]]

class Game:
    settings: Dict[str, Any]
    def __init__(
        self,
        *,
        agents: Whole,
        groupers: Optional[Whole] = None,
        groups: Optional[Whole] = None,
        lifespan: Optional[Whole] = None,
        rounds: Optional[Whole] = None,
        seed: Optional[Whole] = None,
        burn_in: Optional[Whole] = None,
        memory: Optional[Whole] = None,
        strategies: Optional[Whole] = None,
        rule: Optional[str] = None,
        replacement: Union[bool, str, None] = None,
        lifespans: Optional[str] = None,
        ages: bool = False,
    ) -> None: ...
    def step(self, rounds: Whole = 1) -> "Game": ...
    @property
    def round(self) -> int: ...
    @property
    def last_report(self) -> Optional[Dict[str, Any]]: ...
    @property
    def rounds(self) -> pd.DataFrame: ...
    @property
    def summary(self) -> Dict[str, Any]: ...
    @property
    def ages(self) -> Optional[npt.NDArray[np.int32]]: ...
