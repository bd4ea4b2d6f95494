#!/usr/bin/env bash
# Every program prints "NAME VERSION (commit abcdef1)" for --version, all with the project's version, and the
# desktop program answers --help and --version without a display and without opening a window.
#   version_help_test.sh PROJECT_VERSION PROGRAM...
set -uo pipefail
version=$1
shift
failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}
for program in "$@"; do
  name=$(basename "$program")
  out=$(timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" --version 2>&1)
  status=$?
  [ "$status" -eq 0 ] || fail "$name --version exited $status: $out"
  [[ $out =~ ^$name\ ${version//./\\.}\ \(commit\ ([0-9a-f]{7}|unknown)\)$ ]] ||
    fail "$name --version printed '$out', expected '$name $version (commit abcdef1)'"
  # No display and a platform that needs one: a window would fail; help must not try.
  help=$(timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" --help 2>&1)
  status=$?
  [ "$status" -eq 0 ] || fail "$name --help exited $status: $help"
  grep -q "^Usage: $name" <<<"$help" || fail "$name --help has no 'Usage: $name' line (help2man needs it)"
  grep -q -- "--version" <<<"$help" || fail "$name --help does not list --version"
done
# The citation names the same version.
root=$(cd "$(dirname "$0")/../.." && pwd)
grep -q "^version: $version$" "$root/CITATION.cff" || fail "CITATION.cff does not give version $version"
[ "$failures" -eq 0 ] && echo "PASS"
exit "$failures"
