"""Builds the dramolex Python package: the pure-Python files of src/python/dramolex and the compiled module
dramolex._core, which the project's own CMake builds (the module's target alone, no programs, tests or
benchmarks). The version is the one in CMakeLists.txt's project(), so the C++ programs, the package's
metadata and dramolex.__version__ cannot disagree. Driven by pyproject.toml: `pip install .` or
`python3 -m build --no-isolation`.
"""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.sdist import sdist

ROOT = Path(__file__).resolve().parent
COMMIT_FILE = "GIT_COMMIT"  # an sdist carries its commit, as it has no .git to ask


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    found = re.search(r"project\(\s*dramolex\s+VERSION\s+([0-9][0-9.]*)", text)
    if found is None:
        sys.exit("setup.py: no project(dramolex VERSION ...) in CMakeLists.txt")
    return found.group(1)


class CMakeBuild(build_ext):
    """Configures the project with CMake in the build's temporary folder and builds the module's target."""

    def build_extension(self, ext):
        build_dir = Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake",
            "-S",
            str(ROOT),
            "-B",
            str(build_dir),
            "-DCMAKE_BUILD_TYPE=Release",
            "-DDRAMOLEX_GUI=OFF",
            "-DDRAMOLEX_TESTS=OFF",
            "-DDRAMOLEX_BENCH=OFF",
            "-DDRAMOLEX_PYTHON=ON",
        ]
        if shutil.which("ninja") and not (build_dir / "CMakeCache.txt").exists():
            configure += ["-G", "Ninja"]
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        print(f"dramolex: building the module dramolex._core with CMake in {build_dir}", flush=True)
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "dramolex_python", "-j", jobs], check=True)
        built = sorted((build_dir / "python" / "dramolex").glob("_core*.so"))
        if len(built) != 1:
            sys.exit(f"setup.py: expected one compiled module in {build_dir}/python/dramolex, found {built}")
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


class SourceDistribution(sdist):
    """Writes the commit the sources come from into the sdist, for the programs' --version and summaries."""

    def make_release_tree(self, base_dir, files):
        super().make_release_tree(base_dir, files)
        commit = subprocess.run(["git", "rev-parse", "HEAD"], cwd=ROOT, capture_output=True, text=True)
        if commit.returncode == 0 and commit.stdout.strip():
            Path(base_dir, COMMIT_FILE).write_text(commit.stdout.strip() + "\n")


setup(
    version=project_version(),
    ext_modules=[Extension("dramolex._core", sources=[])],
    cmdclass={"build_ext": CMakeBuild, "sdist": SourceDistribution},
)
