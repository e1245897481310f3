#!/usr/bin/env bash
# A look at the real window: starts the program on the demo classifier in a virtual X server, with the
# openbox window manager and without one, and saves screenshots of the screen (the main window, then the
# code search window opened with Alt+F7) into a folder. Then every other window, as the layout test opens
# it at the default font and two points larger, in the folders *-windows. The user's own settings are
# not touched.
#   scripts/look.sh [FOLDER]     default: /tmp/vorn-look
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
out=$(realpath -m "${1:-/tmp/vorn-look}")
mkdir -p "$out"
scripts/setup.sh >/dev/null

shoot() { # NAME WM
  local name=$1 wm=$2 home
  home=$(mktemp -d)
  xvfb-run -a -s "-screen 0 1280x800x24" env HOME="$home" XDG_CONFIG_HOME="$home/config" \
    XDG_DATA_HOME="$home/data" LANG=ru_RU.UTF-8 bash -c '
      set -euo pipefail
      out=$1 name=$2 wm=$3 top=$4
      if [ "$wm" = openbox ]; then openbox & sleep 1; fi
      "$top/scripts/run.sh" >/dev/null 2>&1 &
      app=$!
      for _ in $(seq 60); do xdotool search --name "КЛАССИФИКАТОР" >/dev/null 2>&1 && break; sleep 0.5; done
      sleep 2
      import -window root "$out/$name-main.png"
      xdotool key alt+F7
      sleep 1.5
      import -window root "$out/$name-search.png"
      kill "$app" 2>/dev/null || true
    ' _ "$out" "$name" "$wm" "$top"
  rm -rf "$home"
}
windows() { # NAME WM
  local name=$1 wm=$2 home
  home=$(mktemp -d)
  mkdir -p "$out/$name-windows"
  xvfb-run -a -s "-screen 0 1280x800x24" env HOME="$home" XDG_CONFIG_HOME="$home/config" \
    LANG=ru_RU.UTF-8 QT_QPA_PLATFORM=xcb VORN_LOOK_DIR="$out/$name-windows" bash -c '
      set -euo pipefail
      top=$1 wm=$2
      if [ "$wm" = openbox ]; then openbox & sleep 1; fi
      "$top/build/tests/tst_layout" >"$VORN_LOOK_DIR/tst_layout.txt" 2>&1 ||
        echo "the layout test failed under $wm: $VORN_LOOK_DIR/tst_layout.txt" >&2
    ' _ "$top" "$wm"
  rm -rf "$home"
}
shoot openbox openbox
shoot bare none
windows openbox openbox
windows bare none
ls "$out"
