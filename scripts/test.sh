#!/usr/bin/env bash
# Sets everything up and runs the whole test suite: every test under
# AddressSanitizer and UBSan, the threaded tests under ThreadSanitizer, and
# a release build of the programs and benchmarks, against which the Python
# package's tests and the examples of README.md and docs/ run; then
# `pip install .` into a fresh virtualenv.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# The code's format: clang-format for C++, black and flake8 for Python.
bash scripts/check_style.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

cmake --preset debug >/dev/null
cmake --build --preset debug -j "$jobs"
ctest --preset debug -j "$jobs"

cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs"

cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
# The stored run log, from the optimised build as well.
ctest --preset release -L golden

# dramolex-sweep's job array on a real single-node Slurm cluster (Debian's
# slurmctld, slurmd and munged, started and stopped by the script; needs
# root). About two minutes, mostly waiting for Slurm's one-minute time limit,
# so it runs beside the Python tests.
slurm_sudo=()
if [ "$(id -u)" -ne 0 ]; then slurm_sudo=(sudo); fi
"${slurm_sudo[@]}" bash tests/scripts/slurm_test.sh build/release &
slurm_test=$!

# Debian's interpreter: it sees the python3-* packages that setup.sh installs.
# pytest exits 5 when it collects no test, which fails this script too.
PYTHONPATH="$PWD/build/release/python" MPLBACKEND=Agg \
  /usr/bin/python3 -m pytest -p no:cacheprovider -q tests/python
wait "$slurm_test"

# pip install . into a fresh virtualenv, and a wheel from python3 -m build.
bash tests/scripts/pip_install_test.sh build/release

# The validation report's checks on small runs; the report goes to a
# temporary directory so the committed one stays the full report.
validation_out=$(mktemp -d)
trap 'rm -rf "$validation_out"' EXIT
bash scripts/validate.sh --quick --out "$validation_out"
