#!/bin/bash
# Checks `firebird-server.sh stop` against stand-ins for the server (sleep
# processes recorded in a PID file of a state folder of their own; no real
# server is touched):
#   - a process that ends on TERM is stopped, its PID file removed, exit 0;
#   - a process that ignores TERM is killed after the wait, exit 0;
#   - a process that survives KILL too (the first process of a PID namespace,
#     which signals from inside it cannot end) makes stop fail, naming it,
#     and keeps its PID file. Needs unshare and nsenter as root; skipped
#     (said so) otherwise.
# Prints "N passed, N failed"; exit code 1 when a check failed.
set -uo pipefail
script="$(cd "$(dirname "$0")" && pwd)/firebird-server.sh"
sleep_bin=$(readlink -f "$(command -v sleep)")
work=$(mktemp -d)
standins=()
passed=0 failed=0
cleanup() {
  local pid
  for pid in "${standins[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

check() {  # check DESCRIPTION CONDITION...
  local what=$1; shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAILED: $what" >&2; fi
}
gone() { ! kill -0 "$1" 2>/dev/null || [ "$(sed -n 's/^[0-9]* (.*) \([A-Z]\).*/\1/p' "/proc/$1/stat" 2>/dev/null)" = Z ]; }
stop() {  # stop STATE: runs the script's stop, keeping exit code and standard error
  FB_TEST_STATE=$1 FB_TEST_SERVER_BIN=$sleep_bin FB_TEST_STOP_WAIT=1 bash "$script" stop 2>"$1/err"
  echo $? >"$1/rc"
}

# A stand-in that ends on TERM.
mkdir "$work/term"
sleep 600 &
pid=$!; disown "$pid"; standins+=("$pid"); echo "$pid" >"$work/term/firebird.pid"
stop "$work/term"
check "TERM: exit code 0" [ "$(cat "$work/term/rc")" = 0 ]
check "TERM: process gone" gone "$pid"
check "TERM: PID file removed" [ ! -e "$work/term/firebird.pid" ]
check "TERM: no KILL" [ ! -s "$work/term/err" ]

# A stand-in that ignores TERM: an ignored signal stays ignored across exec.
mkdir "$work/kill"
bash -c 'trap "" TERM; exec sleep 600' &
pid=$!; disown "$pid"; standins+=("$pid"); echo "$pid" >"$work/kill/firebird.pid"
sleep 0.2  # until the exec
stop "$work/kill"
check "KILL: exit code 0" [ "$(cat "$work/kill/rc")" = 0 ]
check "KILL: process gone" gone "$pid"
check "KILL: PID file removed" [ ! -e "$work/kill/firebird.pid" ]
check "KILL: said so" grep -qx "firebird server $pid still runs 1 s after TERM: sending KILL" "$work/kill/err"

# A stand-in that survives KILL: the first process of a PID namespace, with
# stop run inside that namespace.
mkdir "$work/survivor"
if [ "$(id -u)" = 0 ] && unshare --pid --fork --mount-proc true 2>/dev/null; then
  unshare --pid --fork --mount-proc bash -c 'trap "" TERM; exec sleep 600' &
  unshare_pid=$!; disown "$unshare_pid"; standins+=("$unshare_pid")
  host_pid=""
  for _ in $(seq 1 100); do
    host_pid=$(pgrep -P "$unshare_pid" -x sleep || true)
    [ -n "$host_pid" ] && break
    sleep 0.05
  done
  standins+=("$host_pid")
  echo 1 >"$work/survivor/firebird.pid"
  nsenter --target "$host_pid" --pid --mount \
    env FB_TEST_STATE="$work/survivor" FB_TEST_SERVER_BIN="$sleep_bin" FB_TEST_STOP_WAIT=1 \
    bash "$script" stop 2>"$work/survivor/err"
  echo $? >"$work/survivor/rc"
  check "survivor: exit code 1" [ "$(cat "$work/survivor/rc")" = 1 ]
  check "survivor: still runs" kill -0 "$host_pid"
  check "survivor: PID file kept" [ "$(cat "$work/survivor/firebird.pid")" = 1 ]
  check "survivor: named" grep -qx "firebird server 1 still runs after KILL; $work/survivor/firebird.pid is kept" \
    "$work/survivor/err"
else
  echo "skipped: a process that survives KILL needs root with unshare and nsenter" >&2
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
