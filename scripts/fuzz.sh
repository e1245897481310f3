#!/usr/bin/env bash
# Fuzzes every reader of outside input with libFuzzer, under the address and undefined-behaviour
# sanitizers, in its own build folder (build-fuzz/, clang).
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# Runs each named target (every one when none is named) for SECONDS (60) from its corpus in
# tests/fuzz/corpus/<target>, prints one line per target,
#   fuzz <target> execs=<n> findings=<n> seconds=<n>
# and exits non-zero on any finding. Findings go to build-fuzz/findings/<target>/; what the fuzzer learns
# stays in build-fuzz/corpus/<target>/ for the next run. VORN_MDB_SAMPLES names the Access samples
# (../shared/data/mdb).
set -euo pipefail
cd "$(dirname "$0")/.."

ALL=(codeset listfile settings workstate rowset csv mdb)
seconds=60
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${ALL[@]}")
for t in "${targets[@]}"; do
  [[ " ${ALL[*]} " == *" $t "* ]] || { echo "unknown target: $t (known: ${ALL[*]})" >&2; exit 2; }
done

export VORN_MDB_SAMPLES="${VORN_MDB_SAMPLES:-$(cd .. && pwd)/shared/data/mdb}"
cmake -S . -B build-fuzz -DVORN_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVORN_MDB_SAMPLES="$VORN_MDB_SAMPLES" >/dev/null
cmake --build build-fuzz -j2 --target "${targets[@]/#/fuzz_}" >/dev/null

# A leak report of Qt's own caches is no finding of ours (as in the sanitizer stage of CI).
export LSAN_OPTIONS="suppressions=$PWD/.ci/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
for t in "${targets[@]}"; do
  work="build-fuzz/corpus/$t"
  found="build-fuzz/findings/$t"
  mkdir -p "$work" "$found"
  log="build-fuzz/findings/$t.log"
  before=$(find "$found" -type f | wc -l)
  # -timeout: an input that takes longer is a hang; -rss_limit_mb: one that takes more memory a finding.
  set +e
  "build-fuzz/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$found/" -print_final_stats=1 "$work" "tests/fuzz/corpus/$t" >"$log" 2>&1
  rc=$?
  set -e
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  [ -z "$execs" ] && execs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#')
  findings=$(( $(find "$found" -type f | wc -l) - before ))
  # A run that ended without a saved input (the engine itself failed) still counts as a finding.
  [ "$rc" -ne 0 ] && [ "$findings" -eq 0 ] && findings=1
  echo "fuzz $t execs=${execs:-0} findings=$findings seconds=$seconds"
  if [ "$findings" -gt 0 ]; then
    status=1
    grep -m1 -E 'ERROR: |fuzz finding|Test unit written' "$log" >&2 || true
    echo "  log: $log" >&2
  fi
done
exit $status
