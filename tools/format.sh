#!/usr/bin/env bash
# Formats the project's C and C++ sources in place; with --check, only reports unformatted files
# and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(find libs src bench fuzz -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' \) 2>/dev/null | sort)
((${#files[@]})) || exit 0
if [[ "${1:-}" == "--check" ]]; then
  clang-format --dry-run -Werror "${files[@]}"
  echo "format: ${#files[@]} files clean"
else
  clang-format -i "${files[@]}"
fi
