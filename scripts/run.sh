#!/usr/bin/env bash
# Installs what is missing, builds the helper and runs it on this terminal: type
# commands, one JSON object per line, e.g. {"type":"ping","id":1}.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target TovrinHelper
exec build/release/helper/TovrinHelper "$@"
