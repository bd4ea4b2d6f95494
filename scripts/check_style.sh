#!/usr/bin/env bash
# Checks the code's format: C++ with clang-format (.clang-format), Python with
# black and flake8 (pyproject.toml, .flake8). Prints the files that differ and
# exits 1; `--fix` formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
[ "${1:-}" = "--fix" ] && fix=1

mapfile -t cpp < <(git ls-files '*.cpp' '*.h')
mapfile -t py < <(git ls-files 'src/python/*.py' 'src/python/*.pyi' 'validation/*.py' 'tests/python/*.py' 'examples/*.py' 'scripts/*.py' 'tools/*.py' 'bench/*.py')

status=0
if [ "$fix" = 1 ]; then
  clang-format -i --style=file "${cpp[@]}"
  black -q "${py[@]}"
else
  if ! clang-format --dry-run --Werror --style=file "${cpp[@]}" 2>/tmp/clang-format.$$; then
    grep -o '^[^:]*:' /tmp/clang-format.$$ | sort -u | sed 's/:$/: not formatted (bash scripts\/check_style.sh --fix)/'
    status=1
  fi
  rm -f /tmp/clang-format.$$
  black -q --check "${py[@]}" || status=1
fi
flake8 "${py[@]}" || status=1
[ "$status" = 0 ] && echo "style: ${#cpp[@]} C++ and ${#py[@]} Python files formatted"
exit "$status"
