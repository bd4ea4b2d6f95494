#!/usr/bin/env bash
# `pip install .` into a fresh virtualenv that sees Debian's packages builds the module with CMake without
# a network, imports outside the checkout, and its version agrees with the metadata, CMakeLists.txt and
# the programs' --version; pip lists and removes it. `python3 -m build --no-isolation --wheel` makes a
# wheel with the same metadata. The CMake build of both stays in the checkout's build/ (setuptools' build
# folder), so a second run only relinks.
#   pip_install_test.sh [BUILD_DIR]   (BUILD_DIR: where dramolex-run is, to compare its --version)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${1:+$(cd "$1" && pwd)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $1"
  exit 1
}

expected=$(sed -n 's/^project(dramolex VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$expected" ] || fail "no project(dramolex VERSION ...) in CMakeLists.txt"

/usr/bin/python3 -m venv --system-site-packages "$work/venv"
py=$work/venv/bin/python
(cd "$root" && "$py" -m pip install --no-input --disable-pip-version-check . >"$work/pip.log" 2>&1) ||
  { cat "$work/pip.log"; fail "pip install . failed"; }

cd "$work"
read -r location version metadata < <("$py" -c \
  'import importlib.metadata as m, dramolex; print(dramolex.__file__, dramolex.__version__, m.version("dramolex"))')
[[ $location == "$work/venv/"* ]] || fail "imported $location, not the virtualenv's copy"
[ "$version" = "$expected" ] || fail "dramolex.__version__ is $version, CMakeLists.txt says $expected"
[ "$metadata" = "$expected" ] || fail "the package metadata says $metadata, CMakeLists.txt says $expected"
if [ -n "$build_dir" ]; then
  runner=$("$build_dir/dramolex-run" --version)
  [[ $runner == "dramolex-run $expected "* ]] || fail "dramolex-run --version says '$runner', expected $expected"
fi
alpha=$("$py" -c 'import dramolex; print(dramolex.run(agents=101, rounds=50, seed=1).summary["observables"]["alpha"])')
[ "$alpha" = "$(python3 -c 'print(8 / 101)')" ] || fail "a run from the installed package gave alpha $alpha"

"$py" -m pip list --disable-pip-version-check >"$work/list.txt" 2>/dev/null
grep -q "^dramolex  *$expected\$" "$work/list.txt" || fail "pip list does not show dramolex $expected"
"$py" -m pip uninstall -y --disable-pip-version-check dramolex >/dev/null || fail "pip uninstall failed"
[ ! -e "$work/venv/lib/python3.11/site-packages/dramolex" ] || fail "pip uninstall left the package folder"

(cd "$root" && /usr/bin/python3 -m build --no-isolation --wheel --outdir "$work/dist" >"$work/build.log" 2>&1) ||
  { cat "$work/build.log"; fail "python3 -m build --no-isolation --wheel failed"; }
wheel=$(ls "$work"/dist/dramolex-"$expected"-cp3*-linux_x86_64.whl) || fail "no wheel named for version $expected"
/usr/bin/python3 - "$wheel" "$expected" <<'PY' || fail "the wheel's contents or metadata are wrong"
import sys, zipfile
names = zipfile.ZipFile(sys.argv[1]).namelist()
meta = zipfile.ZipFile(sys.argv[1]).read(f"dramolex-{sys.argv[2]}.dist-info/METADATA").decode()
assert f"Version: {sys.argv[2]}\n" in meta and "Name: dramolex\n" in meta, meta
assert "License: GPL-3.0-or-later\n" in meta, meta
assert any(n.startswith("dramolex/_core.") and n.endswith(".so") for n in names), names
assert f"dramolex-{sys.argv[2]}.dist-info/LICENSE" in names, names
assert "dramolex/__init__.py" in names and "dramolex/plots.py" in names, names
PY
echo "PASS"
