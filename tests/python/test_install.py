"""cmake --install lays out a package that imports and runs without the build tree, where the interpreter
looks for it, with metadata that importlib.metadata and pip read."""

import os
import shutil
import subprocess
import sys

import pytest

import dramolex


def test_installed_into_the_user_site_imports_runs_and_has_metadata(bin_dir, tmp_path):
    cmake = shutil.which("cmake")
    if cmake is None:
        pytest.fail("no cmake on PATH")
    # The user scheme of a home directory without root: ~/.local, searched by the interpreter itself.
    home = tmp_path / "home"
    done = subprocess.run(
        [cmake, "--install", str(bin_dir), "--prefix", str(home / ".local")],
        capture_output=True,
        text=True,
        timeout=300,
    )
    assert done.returncode == 0, done.stderr
    version = f"{sys.version_info.major}.{sys.version_info.minor}"
    site = home / ".local" / "lib" / f"python{version}" / "site-packages"
    assert (site / "dramolex" / "__init__.py").is_file(), sorted(map(str, home.rglob("*")))
    record = (site / f"dramolex-{dramolex.__version__}.dist-info" / "RECORD").read_text().splitlines()
    installed = {line.split(",")[0] for line in record}
    assert {"dramolex/__init__.py", "dramolex/plots.py"} <= installed
    assert any(name.startswith("dramolex/_core.") and name.endswith(".so") for name in installed)

    env = {key: value for key, value in os.environ.items() if key not in ("PYTHONPATH", "PYTHONNOUSERSITE")}
    env["HOME"] = str(home)
    code = (
        "import importlib.metadata as m, dramolex, dramolex.plots; r = dramolex.run(agents=101, rounds=100, "
        "seed=1); print(dramolex.__file__, dramolex.__version__, m.version('dramolex'), "
        "r.summary['observables']['alpha'])"
    )
    ran = subprocess.run(
        [sys.executable, "-c", code], capture_output=True, text=True, env=env, cwd=tmp_path, timeout=120
    )
    assert ran.returncode == 0, ran.stderr
    location, module_version, metadata_version, alpha = ran.stdout.split()
    assert location.startswith(str(site))
    assert module_version == metadata_version == dramolex.__version__
    assert float(alpha) == 8 / 101
