"""Build backend of the dramolex Python package: setuptools, with the compiled module built by CMake (setup.py).

pip builds in an isolated environment that hides the interpreter's packages and would fetch setuptools and
wheel from the network. This backend asks for nothing and takes both from the base interpreter (Debian's
python3-setuptools and python3-wheel), so `pip install .` and `python3 -m build` work without a network.
"""

import site
import sys

try:
    import setuptools  # noqa: F401
    import wheel  # noqa: F401
except ImportError:
    for path in site.getsitepackages([sys.base_prefix]):
        if path not in sys.path:
            sys.path.append(path)

from setuptools import build_meta as _setuptools  # noqa: E402

build_wheel = _setuptools.build_wheel
build_sdist = _setuptools.build_sdist
prepare_metadata_for_build_wheel = _setuptools.prepare_metadata_for_build_wheel


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


build_editable = _setuptools.build_editable
prepare_metadata_for_build_editable = _setuptools.prepare_metadata_for_build_editable


def get_requires_for_build_editable(config_settings=None):
    return []
