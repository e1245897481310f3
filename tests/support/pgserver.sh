#!/usr/bin/env bash
# The PostgreSQL server of the test suite: a cluster of its own in a temporary folder, listening only on
# a Unix socket in that folder (no port to collide with), trust sign-in for this cluster alone.
#   pgserver.sh start STATEFILE   starts it and writes the socket folder to STATEFILE
#   pgserver.sh stop STATEFILE    stops it and removes the folder (also after failed tests)
# initdb refuses root, so as root (CI) the server runs as the user postgres.
set -euo pipefail

action=${1:?start or stop}
state=${2:?state file}
bindir=${VORN_PG_BINDIR:-}
if [ -z "$bindir" ]; then
  for d in /usr/lib/postgresql/*/bin; do
    [ -x "$d/initdb" ] && bindir=$d
  done
fi

as_server() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

stop() {
  [ -f "$state" ] || return 0
  local dir
  dir=$(cat "$state")
  if [ -n "$dir" ] && [ -d "$dir/data" ] && [ -n "$bindir" ]; then
    as_server "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  case "$dir" in
    /tmp/vornpg.*) rm -rf "$dir" ;;
  esac
  rm -f "$state"
}

case "$action" in
  start)
    # A server a killed run left behind goes first.
    stop
    if [ -z "$bindir" ]; then
      echo "pgserver.sh: PostgreSQL is not installed (scripts/setup.sh installs it)" >&2
      exit 1
    fi
    dir=$(mktemp -d /tmp/vornpg.XXXXXX)
    mkdir -p "$(dirname "$state")"
    echo "$dir" > "$state"
    if [ "$(id -u)" -eq 0 ]; then
      chown postgres: "$dir"
    fi
    as_server "$bindir/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; exit 1; }
    as_server "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off -c max_connections=200" start >/dev/null ||
      { cat "$dir/server.log" >&2; exit 1; }
    ;;
  stop)
    stop
    ;;
  *)
    echo "pgserver.sh: start or stop" >&2
    exit 2
    ;;
esac
