#!/usr/bin/env bash
# Installs what is missing, checks the formatting of the C and C++ files against
# .clang-format, then builds and runs every test: a bounded fuzzing run
# (clang, ASan+UBSan), then the whole suite in the normal build, under AddressSanitizer
# with UBSan (after clang-tidy's checks over that build's compile database), and under
# ThreadSanitizer; last, the release build, which is what ships: the package and the
# test programs that drive the helper's binary over its pipes. Stops at the first
# failure, with a non-zero status. The tests of the newer desktops (label newer-desktop:
# KWin 6, sway 1.10 and GNOME Shell 48 in the Debian 13 root of scripts/desktop-root.sh,
# built once and cached) run in the normal build only; when the root cannot be built they
# are skipped, and say why.
#   TOVRIN_TEST_PRESETS   the builds to run, in order (default "fuzz debug asan tsan release")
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
presets=${TOVRIN_TEST_PRESETS:-"fuzz debug asan tsan release"}
# The release build's share, the helper's wire and the package, since an optimised
# build of every test program and benchmark would cost CI on two cores more than its
# time allows; the debug and sanitizer builds run the rest.
release_programs=(protocol_tests app_tests input_tests icon_tests)
release_labels="^($(IFS='|'; echo "${release_programs[*]}")|package_deb)\$"
for preset in $presets; do
  echo "== $preset: configure and build"
  cmake --preset "$preset" -DTOVRIN_DESKTOP_ROOT="$root" >/dev/null
  if [ "$preset" = fuzz ]; then
    cmake --build --preset fuzz -j "$jobs" --target fuzz_targets
    echo "== fuzz: run"
    bash scripts/fuzz.sh build/fuzz "${TOVRIN_FUZZ_SECONDS:-60}"
  elif [ "$preset" = release ]; then
    cmake --build --preset release -j "$jobs" --target TovrinApp tovrin-dock-host \
      "${release_programs[@]}"
    echo "== release: test (what ships)"
    ctest --preset release -j "$jobs" -L "$release_labels"
  else
    cmake --build --preset "$preset" -j "$jobs"
    if [ "$preset" = asan ]; then
      echo "== clang-tidy"
      bash scripts/clang-tidy.sh build/asan
    fi
    echo "== $preset: test"
    newer=()
    if [ "$preset" != debug ]; then newer=(-LE newer-desktop); fi
    ctest --preset "$preset" -j "$jobs" "${newer[@]}"
  fi
done
