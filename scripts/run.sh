#!/usr/bin/env bash
# Sets everything up, builds the release programs and starts the desktop
# program (or, with --headless, the runner with the arguments that follow).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# The desktop program needs a display; without one Qt only says it cannot
# load its platform plugin. Say what to do instead, before building anything.
# (--help and --version print without opening a window.)
case "${1:-}" in --headless | --help | -h | --version) needs_display=no ;; *) needs_display=yes ;; esac
if [ "$needs_display" = yes ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] &&
   [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'EOF'
run.sh: no display here (DISPLAY and WAYLAND_DISPLAY are not set), so the desktop program cannot open its windows.
Either run `bash scripts/run.sh` on a machine with a display (or over `ssh -X`),
or run a simulation headless here, for example:
  bash scripts/run.sh --headless --agents 1001 --groupers 30 --groups 4 --lifespan 50 \
      --rounds 2000 --log run.log --csv run.csv --charts .
which writes the log, the CSV and the seven chart PNGs into the checkout's top folder
(`bash scripts/run.sh --headless --help` lists every option).
EOF
  exit 1
fi

# Only the program that runs, and the libraries it links: not the tests, benchmarks or the other programs.
program=dramolex
if [ "${1:-}" = "--headless" ]; then
  program=dramolex-run
  shift
fi
bash scripts/setup.sh
# Configured once; later builds re-run CMake themselves when a CMakeLists.txt changes.
[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
echo "run.sh: building $program and the libraries it links (build/release)" >&2
cmake --build --preset release -j "$(nproc)" --target "$program"
exec "$root/build/release/$program" "$@"
