#!/usr/bin/env bash
# Kills the real program (kill -9) at random moments while it saves: on closing with "Да", while it deletes
# the marked codes and while it saves a list, each time on a list of 200,000 codes. After each kill the files
# left are read as the next start reads them and must be one save made whole (rows and marks from the same
# save). One line per run, then one line per scenario, `crash <scenario> runs=<n> whole=<n> mixed=<n>`; the
# exit status is non-zero when any run was not whole. Not part of the test suite: it takes minutes.
#   scripts/crash-test.sh [RUNS] [SEED]    RUNS in all, split over the three scenarios (50); SEED (1)
# First one run of each scenario goes unkilled and measures how long its work takes on this machine (until
# the program ends or its processor time stops growing): the kills then fall uniformly over that time and a
# fifth beyond it (`calibrate <scenario> busy_ms=<n>`). CRASH_MAX_MS fixes the longest wait instead.
# Then CRASH_GAP_RUNS closes (5) are killed the moment Exit.db is replaced, between the two files of the save.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
runs=${1:-50}
seed=${2:-1}
gap_runs=${CRASH_GAP_RUNS:-5}

if [ "${VORN_CRASH_INNER:-}" != 1 ]; then
  cmake -S . -B build -DVORN_WERROR=ON >/dev/null
  cmake --build build -j2 --target vorn vorn-import vorn-crash-check >/dev/null
  # A display number of its own: other xvfb-run sessions on the machine start at 99.
  exec env VORN_CRASH_INNER=1 xvfb-run -a -n $((200 + RANDOM % 600)) -s "-screen 0 1280x800x24" "$0" "$@"
fi

tmp=$(mktemp -d)
app=
cleanup() {
  if [ -n "$app" ]; then kill -9 "$app" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

# The classifier, the catalogue and the settings store laid out as scripts/run.sh lays them out, and a
# saved list of every code (every 1,000th marked) for the program to start on.
echo "generating the classifier of 200,000 codes in $tmp..." >&2
classifier="$tmp/okved.sqlite"
build/vorn-crash-check generate "$classifier" OKVED 200000
pristine="$tmp/pristine"
mkdir -p "$pristine/config/vorn" "$pristine/data/vorn/work"
build/vorn-import --new-catalogue "$pristine/data/vorn/Catalog.sqlite" >/dev/null
printf '%s\n' '[SOFTWARE\VORN\REVO_VI]' "Help=$top/data/help/index.html" \
  'Path=$HOME_MARK/data/vorn/Catalog.sqlite' 'Upgrade=$HOME_MARK/data/vorn/work' \
  '[SOFTWARE\VORN\REVO_VI\OKVED]' "Path=$classifier" >"$pristine/registry.template"
build/vorn-crash-check prepare "$classifier" OKVED "$pristine/config/vorn" "$pristine/data/vorn/work" 1000 >&2

home="$tmp/home"
RANDOM=$seed

# Starts the program on a fresh copy of the saved list and waits until its window takes keys.
start() {
  rm -rf "$home"
  cp -a "$pristine" "$home"
  sed "s|\$HOME_MARK|$home|" "$home/registry.template" >"$home/config/vorn/registry.ini"
  (cd "$home/data/vorn" && exec env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    VORN_SETTINGS="$home/config/vorn/registry.ini" LANG=ru_RU.UTF-8 QT_QPA_PLATFORM=xcb \
    "$top/build/vorn" >"$home/vorn.out" 2>&1) &
  app=$!
  local shown=
  for _ in $(seq 120); do
    if xdotool search --onlyvisible --pid "$app" >/dev/null 2>&1; then shown=1 && break; fi
    sleep 0.5
  done
  if [ -z "$shown" ]; then
    echo "the program's window did not appear; the windows: $(xdotool search --name . getwindowname %@ 2>&1 | tr '\n' '|'); its output:" >&2
    cat "$home/vorn.out" >&2
    exit 1
  fi
  sleep 3
  # Without a window manager the keys go to the window under the pointer.
  xdotool mousemove 300 300
}

key() { xdotool key --delay 150 "$@"; }

# The program's processor time in clock ticks, or nothing once it has ended.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$app/stat" 2>/dev/null || true; }

# Milliseconds until the program ends or its processor time has not grown for 0.5 s (the work is done).
busy_ms() {
  local began now last ticks still=0
  began=$(date +%s%N)
  last=$(cpu_ticks)
  while [ -n "$last" ] && [ "$still" -lt 5 ]; do
    sleep 0.1
    ticks=$(cpu_ticks)
    if [ "$ticks" = "$last" ]; then still=$((still + 1)); else still=0; fi
    last=$ticks
  done
  now=$(date +%s%N)
  echo $(((now - began) / 1000000 - still * 100))
}

# Kills the program the moment the file it names is replaced (a new inode), polling every half millisecond.
kill_when_replaced() {
  python3 - "$app" "$1" <<'PY'
import os, signal, sys, time
pid, path = int(sys.argv[1]), sys.argv[2]
def inode():
    try:
        return os.stat(path).st_ino
    except FileNotFoundError:
        return None
first = inode()
deadline = time.monotonic() + 60
while time.monotonic() < deadline:
    if inode() != first:
        os.kill(pid, signal.SIGKILL)
        print("replaced")
        sys.exit(0)
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        print("ended")
        sys.exit(0)
    time.sleep(0.0005)
print("timeout")
PY
}

# The keys of a scenario, up to the last one that starts its work.
act() {
  key Insert Insert Insert Insert Insert
  case $1 in
  close)
    key alt+F4
    sleep 1
    key Return # "Да" is the default answer
    ;;
  delete)
    key ctrl+Delete
    ;;
  listsave)
    key alt Right Right Down Return
    sleep 1.5
    xdotool type --delay 20 "$home/saved.lst"
    key Return
    sleep 1
    xdotool type --delay 20 "crash"
    key Return
    ;;
  esac
}

# Reads the files left as the next start reads them; prints the verdict line's words.
check_left() {
  HOME="$home" VORN_SETTINGS="$home/config/vorn/registry.ini" \
    build/vorn-crash-check check "$home/config/vorn" 2>&1 || echo "mixed checker failed"
}

declare -A total whole mixed limit
scenarios=(close delete listsave)
for s in "${scenarios[@]}"; do total[$s]=0 whole[$s]=0 mixed[$s]=0; done

for s in "${scenarios[@]}"; do
  if [ -n "${CRASH_MAX_MS:-}" ]; then
    limit[$s]=$CRASH_MAX_MS
    continue
  fi
  start
  act "$s"
  busy=$(busy_ms)
  kill -9 "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=
  limit[$s]=$((busy * 6 / 5))
  echo "calibrate $s busy_ms=$busy $(check_left)"
done

for ((i = 0; i < runs; i++)); do
  s=${scenarios[i % 3]}
  max_ms=${limit[$s]}
  delay=$(((RANDOM * 32768 + RANDOM) % (max_ms + 1)))
  start
  act "$s"
  sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  alive=killed
  kill -0 "$app" 2>/dev/null || alive=ended
  kill -9 "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=
  verdict=$(check_left)
  extra=
  [ "$s" != listsave ] || extra=" listfile=$([ -f "$home/saved.lst" ] && echo yes || echo no)"
  echo "run $((i + 1)) $s delay_ms=$delay $alive$extra $verdict"
  total[$s]=$((total[$s] + 1))
  case $verdict in
  whole*) whole[$s]=$((whole[$s] + 1)) ;;
  *) mixed[$s]=$((mixed[$s] + 1)) ;;
  esac
done

# Kills between the two files of the exit's save: Exit.db has just been replaced, the work state not yet.
total[gap]=0 whole[gap]=0 mixed[gap]=0
for ((i = 0; i < gap_runs; i++)); do
  start
  watch=$(mktemp)
  kill_when_replaced "$home/data/vorn/work/Exit.db" >"$watch" &
  watcher=$!
  sleep 0.2
  act close
  wait "$watcher" || true
  wait "$app" 2>/dev/null || true
  app=
  verdict=$(check_left)
  echo "run gap $((i + 1)) $(cat "$watch") $verdict"
  rm -f "$watch"
  total[gap]=$((total[gap] + 1))
  case $verdict in
  whole*) whole[gap]=$((whole[gap] + 1)) ;;
  *) mixed[gap]=$((mixed[gap] + 1)) ;;
  esac
done

status=0
for s in "${scenarios[@]}" gap; do
  echo "crash $s runs=${total[$s]} whole=${whole[$s]} mixed=${mixed[$s]}"
  [ "${mixed[$s]}" -eq 0 ] || status=1
done
exit $status
