"""Python keyword arguments as the runner's settings.

The keywords come from the runner's table of settings (``_core.setting_infos``)
and every check lives in the C++ runner (``_core.check_settings`` and the run
functions raise its ValueError); this module only spells Python values the
way the runner's settings do.
"""

import inspect
import secrets

import numpy as np

from . import _core

_INFOS = tuple(_core.setting_infos())

#: The runner's setting keys, in its order.
SETTING_KEYS = tuple(info["key"] for info in _INFOS)

_REQUIRED = frozenset(info["key"] for info in _INFOS if info["required"])


def settings_signature(*, self=False, **extras):
    """A signature with one keyword argument per setting (None: the runner's default; required ones have no
    default), then the extra keyword arguments with their defaults."""
    keyword = inspect.Parameter.KEYWORD_ONLY
    parameters = [inspect.Parameter("self", inspect.Parameter.POSITIONAL_OR_KEYWORD)] if self else []
    for info in _INFOS:
        default = inspect.Parameter.empty if info["required"] else None
        parameters.append(inspect.Parameter(info["key"], keyword, default=default))
    parameters += [inspect.Parameter(name, keyword, default=default) for name, default in extras.items()]
    return inspect.Signature(parameters)


def bound_arguments(signature, args, kwargs):
    """The arguments of a call checked against the signature (TypeError as for a plain function), defaults
    filled in."""
    bound = signature.bind(*args, **kwargs)
    bound.apply_defaults()
    return dict(bound.arguments)


_SWITCHES = frozenset(info["key"] for info in _INFOS if info["type"] == "switch")


def _spelled(key, value):
    # NumPy scalars (np.bool_, np.int64, np.float64, np.str_) as their Python equivalents.
    if isinstance(value, np.generic):
        value = value.item()
    if isinstance(value, bool) and key in _SWITCHES:
        return "on" if value else "off"
    return value


def settings_from(values, *, draw_seed=True):
    """The settings dict for a run from keyword values.

    None leaves the runner's default in place; for a required setting it is
    passed on, and refused. A missing seed is drawn at random (and shows in
    the summary), as the runner takes the clock's.
    """
    settings = {}
    for key, value in values.items():
        if value is None and key not in _REQUIRED:
            continue
        settings[key] = _spelled(key, value)
    if draw_seed and "seed" not in settings:
        settings["seed"] = secrets.randbelow(2**32)
    return settings
