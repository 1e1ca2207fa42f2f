#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite: the normal build,
# AddressSanitizer+UBSan, ThreadSanitizer, and a bounded fuzzing run.
# TOVRIN_TEST_PRESETS narrows the builds (e.g. "debug"); TOVRIN_FUZZ_SECONDS the fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
presets=${TOVRIN_TEST_PRESETS:-"debug asan tsan fuzz"}
for preset in $presets; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  if [ "$preset" = fuzz ]; then
    bash scripts/fuzz.sh "build/fuzz" "${TOVRIN_FUZZ_SECONDS:-60}"
  else
    ctest --preset "$preset" -j "$jobs"
  fi
done
