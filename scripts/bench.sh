#!/usr/bin/env bash
# Sets everything up, then runs the benchmark: one line per operation with the program's time, the time of
# the same work done with raw SQLite statements, and their ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
exec build/vorn-bench "$@"
