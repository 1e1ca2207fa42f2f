#!/usr/bin/env bash
# Installs what is missing, checks the formatting of the C and C++ files against
# .clang-format, then builds and runs every test: a bounded fuzzing run
# (clang, ASan+UBSan), then the whole suite in the normal build, under AddressSanitizer
# with UBSan, and under ThreadSanitizer. Stops at the first failure, with a non-zero
# status. The tests of the newer desktops (label newer-desktop: KWin 6 in the Debian 13
# root of scripts/desktop-root.sh, built once and cached) run in the normal build only;
# when the root cannot be built they are skipped, and say why.
#   TOVRIN_TEST_PRESETS   the builds to run, in order (default "fuzz debug asan tsan")
#   TOVRIN_FUZZ_SECONDS   fuzzing time per target (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

echo "== format"
bash scripts/check-format.sh

echo "== desktop root"
if root=$(bash scripts/desktop-root.sh); then
  echo "desktop root: $root"
else
  # A path that does not exist: the tests that need the root skip, naming it.
  root=/nonexistent/desktop-root-not-built
  echo "desktop root: not built; the newer desktops' tests will be skipped"
fi

jobs=$(nproc)
presets=${TOVRIN_TEST_PRESETS:-"fuzz debug asan tsan"}
for preset in $presets; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" -DTOVRIN_DESKTOP_ROOT="$root" >/dev/null
  if [ "$preset" = fuzz ]; then
    cmake --build --preset fuzz -j "$jobs" --target fuzz_targets
    echo "== fuzz: run"
    bash scripts/fuzz.sh build/fuzz "${TOVRIN_FUZZ_SECONDS:-60}"
  else
    cmake --build --preset "$preset" -j "$jobs"
    echo "== $preset: test"
    newer=()
    if [ "$preset" != debug ]; then newer=(-LE newer-desktop); fi
    ctest --preset "$preset" -j "$jobs" "${newer[@]}"
  fi
done
