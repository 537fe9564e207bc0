#!/bin/sh
# Formats the tree's C and C++ sources with .clang-format; --check only reports.
set -eu
cd "$(dirname "$0")/.."
files=$(git ls-files '*.c' '*.cpp' '*.h' '*.hpp')
[ -n "$files" ] || exit 0
if [ "${1:-}" = "--check" ]; then
  exec clang-format --dry-run --Werror $files
fi
exec clang-format -i $files
