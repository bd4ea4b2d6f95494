# Types of dramolex.run and RunResult (the module itself stays unannotated).

from typing import Any, Dict, Optional, Union

import numpy as np
import numpy.typing as npt
import pandas as pd

Whole = Union[int, np.integer[Any]]

class RunResult:
    rounds: pd.DataFrame
    summary: Dict[str, Any]
    ages: Optional[npt.NDArray[np.int32]]
    settings: Dict[str, Any]
    def __init__(
        self,
        rounds: pd.DataFrame,
        summary: Dict[str, Any],
        ages: Optional[npt.NDArray[np.int32]],
        settings: Dict[str, Any],
    ) -> None: ...

def rounds_frame(columns: Dict[str, npt.NDArray[Any]]) -> pd.DataFrame: ...
def run(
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
) -> RunResult: ...
