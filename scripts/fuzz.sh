#!/usr/bin/env bash
# Runs every fuzz target in BUILD_DIR/fuzz for SECONDS each, starting from a few
# well-formed command lines and the target's dictionary. Any crash, leak or sanitizer
# report fails the run (non-zero exit); the input that caused it is kept in BUILD_DIR.
#   bash scripts/fuzz.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=${1:-build/fuzz}
seconds=${2:-60}
shopt -s nullglob
targets=()
for target in "$build"/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] && targets+=("$target")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in $build/fuzz" >&2
  exit 1
fi

seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
# The first byte of an input picks the read size; the rest is standard input.
printf '\x00{"type":"ping","id":1}\n' >"$seeds/ping"
printf '\x01{"type":"setAppIcon","id":3,"colour":"blue","icon":null}\r\n{"type":"quit"}\n' >"$seeds/icon"
printf '\x02{"type":"setPollRate","hz":1e400}\n{"id":5.5}\n  \n' >"$seeds/numbers"
printf '\x03{"type":"appInfo","id":2,"pid":1.0,"x":[{"id":"7"}]}\n' >"$seeds/nested"
# Lines about the limit of 65536 bytes, in reads of 16384 and of 1 byte: kept apart,
# for the second round only, as each takes milliseconds.
long=$(mktemp -d -p "$seeds")
{ printf '\xff{"type":"ping","id":1,"pad":"'; head -c 65504 /dev/zero | tr '\0' p; printf '"}\n{"type":"ping","id":2}\n'; } >"$long/long"
{ printf '\x00'; head -c 65537 /dev/zero | tr '\0' '['; printf '\n{"type":"quit"}\n'; } >"$long/overlong"

for target in "${targets[@]}"; do
  name=$(basename "$target")
  corpus=$(mktemp -d -p "$seeds")
  find "$seeds" -maxdepth 1 -type f -exec cp {} "$corpus"/ \;
  dict=()
  [ -f "$target.dict" ] && dict=(-dict="$target.dict")
  echo "fuzzing $name for ${seconds}s"
  # Two thirds of the time from short inputs, growing slowly (thousands a second), then
  # the rest with the long lines added and lengths up to the limit from the start.
  short=$((seconds * 2 / 3))
  for round in "-max_total_time=$short" "-len_control=0 -max_total_time=$((seconds - short))"; do
    [ "$round" = "-max_total_time=$short" ] || cp "$long"/* "$corpus"/
    # shellcheck disable=SC2086
    "$target" $round -max_len=70000 -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/$name-" "${dict[@]}" "$corpus" >"$build/$name.log" 2>&1 || {
      tail -n 40 "$build/$name.log"
      echo "$name FAILED; the input is kept as $build/$name-*" >&2
      exit 1
    }
    grep -E '^#[0-9]+.*DONE' "$build/$name.log" | tail -n 1
  done
  echo "$name passed"
done
