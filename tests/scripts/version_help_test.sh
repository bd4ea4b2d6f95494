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
  # The man page made from that help (cmake/Manuals.cmake).
  page=$(dirname "$program")/man/$name.1
  grep -q "^\.TH \"\?${name^^}" "$page" 2>/dev/null || fail "no man page $page"
  grep -q -- "$(grep -o -- '--[a-z][a-z-]*' <<<"$help" | tail -n 1 | sed 's/-/\\\\-/g')" "$page" 2>/dev/null ||
    fail "$page lacks the last option of $name --help"
done
root=$(cd "$(dirname "$0")/../.." && pwd)
# Bash completion reads the options and their word lists from --help.
complete_words() {
  # shellcheck source=/dev/null
  source "$root/resources/completion/dramolex.bash"
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _dramolex_complete
  echo "${COMPREPLY[*]}"
}
for program in "$@"; do
  dir=$(dirname "$program")
  case $(basename "$program") in
    dramolex-run)
      [ "$(PATH=$dir:$PATH complete_words dramolex-run --ru)" = "--rule" ] || fail "completion of --ru"
      [ "$(PATH=$dir:$PATH complete_words dramolex-run --rule "")" = "record best" ] || fail "completion of --rule's words"
      ;;
    dramolex-sweep)
      [ "$(PATH=$dir:$PATH complete_words dramolex-sweep run --res)" = "--resume" ] || fail "completion of run --res"
      ;;
  esac
done
# The citation names the same version.
grep -q "^version: $version$" "$root/CITATION.cff" || fail "CITATION.cff does not give version $version"
[ "$failures" -eq 0 ] && echo "PASS"
exit "$failures"
