#!/usr/bin/env bash
# Runs the checks of .clang-tidy over the code that ships (helper/, docktile/, shared/)
# and fails on any finding. Needs a clang build's compile database, since GCC's flags
# are not clang's; the Wayland protocol headers it generates are made first.
#   bash scripts/clang-tidy.sh [clang build folder, default build/asan]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/asan}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "clang-tidy: no $build/compile_commands.json; configure a clang preset first" >&2
  exit 2
fi
mapfile -t generated < <(ninja -C "$build" -t targets all | sed -n 's/^\(.*-protocol\.[ch]\): .*/\1/p')
if [ "${#generated[@]}" -gt 0 ]; then
  ninja -C "$build" "${generated[@]}" >/dev/null
fi
run-clang-tidy -quiet -p "$build" -j "$(nproc)" -header-filter "^$PWD/(helper|docktile|shared)/" \
  "^$PWD/(helper|docktile|shared)/" >"$build/clang-tidy.log" 2>&1 ||
  {
    grep -E '(warning|error):' "$build/clang-tidy.log" | sort -u >&2
    echo "clang-tidy: findings above (all of it in $build/clang-tidy.log)" >&2
    exit 1
  }
