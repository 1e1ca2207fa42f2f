#!/usr/bin/env bash
# Checks that every tracked C and C++ file is formatted as .clang-format says; lists the
# files that are not and fails. Changes nothing.
#   bash scripts/check-format.sh [clang-format binary]
set -euo pipefail
cd "$(dirname "$0")/.."

format=${1:-${CLANG_FORMAT:-clang-format}}
if ! command -v "$format" >/dev/null; then
  echo "check-format: $format not found" >&2
  exit 2
fi

deviations=0
while IFS= read -r -d '' file; do
  if ! "$format" --style=file --dry-run -Werror "$file" >/dev/null 2>&1; then
    echo "$file"
    deviations=$((deviations + 1))
  fi
done < <(git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')

if [ "$deviations" -gt 0 ]; then
  echo "check-format: $deviations file(s) differ from .clang-format" >&2
  exit 1
fi
