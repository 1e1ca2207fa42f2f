#!/usr/bin/env bash
# Installs what is missing, checks the formatting of the C and C++ files against
# .clang-format, then builds and runs every test: a bounded fuzzing run
# (clang, ASan+UBSan), then the whole suite in the normal build, under AddressSanitizer
# with UBSan (after clang-tidy's checks over that build's compile database), and under
# ThreadSanitizer. Stops at the first failure, with a non-zero status.
#   TOVRIN_TEST_PRESETS   the builds to run, in order (default "fuzz debug asan tsan")
#   TOVRIN_FUZZ_SECONDS   fuzzing time per target (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

echo "== format"
bash scripts/check-format.sh

jobs=$(nproc)
presets=${TOVRIN_TEST_PRESETS:-"fuzz debug asan tsan"}
for preset in $presets; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  if [ "$preset" = fuzz ]; then
    cmake --build --preset fuzz -j "$jobs" --target fuzz_targets
    echo "== fuzz: run"
    bash scripts/fuzz.sh build/fuzz "${TOVRIN_FUZZ_SECONDS:-60}"
  else
    cmake --build --preset "$preset" -j "$jobs"
    if [ "$preset" = asan ]; then
      echo "== clang-tidy"
      bash scripts/clang-tidy.sh build/asan
    fi
    echo "== $preset: test"
    ctest --preset "$preset" -j "$jobs"
  fi
done
