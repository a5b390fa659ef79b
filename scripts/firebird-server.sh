#!/bin/bash
# firebird-server.sh start|stop|env — a Firebird 3.0 server for the tests on
# 127.0.0.1:3055, without systemd (CI machines have none).
# start: when this script's own server already runs and answers, says so and
#        does nothing else. Otherwise writes the server's configuration into
#        its own root folder ($STATE/root: its own firebird.conf with port and
#        bind address, everything else linked from the installation; the
#        system's firebird.conf is never changed), creates the test users
#        through embedded access to security3.fdb (only possible while no
#        server runs), starts /usr/sbin/firebird as user firebird with that
#        root (PID in $STATE/firebird.pid), waits until the service manager
#        answers, and creates the test database.
# stop:  sends TERM to this script's server and waits up to FB_TEST_STOP_WAIT
#        seconds (30) for it to end, then sends KILL and waits 5 more. The
#        PID file is removed once the process is gone; a server that still
#        runs then is named on standard error, its PID file kept, and the
#        exit code is 1.
# env:   prints the variables the server tests read.
# FB_TEST_SERVER_BIN (/usr/sbin/firebird) is the server program: a process
# counts as this script's server only while it runs that program.
set -euo pipefail
STATE=${FB_TEST_STATE:-/tmp/pelprint-firebird}
PORT=${FB_TEST_PORT:-3055}
SYSDBA_PW=${FB_TEST_SYSDBA_PW:-masterkey}
USER_NAME=${FB_TEST_USER:-TERVADYNE}
USER_PW=${FB_TEST_USER_PW:-Terva.2024}
DB="$STATE/data/tervadyne.fdb"
ROOT="$STATE/root"
SERVER=${FB_TEST_SERVER_BIN:-/usr/sbin/firebird}
STOP_WAIT=${FB_TEST_STOP_WAIT:-30}  # seconds between TERM and KILL
cmd=${1:-start}

# The PID of this script's server when it runs, else nothing.
own_server() {
  [ -f "$STATE/firebird.pid" ] || return 0
  local pid
  pid=$(cat "$STATE/firebird.pid")
  if [ -n "$pid" ] && [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$SERVER" ]; then echo "$pid"; fi
}

# Whether process $1 has ended (or is only a zombie) within $2 seconds.
gone_within() {
  local deadline=$((SECONDS + $2)) state
  while :; do
    state=$(sed -n 's/^[0-9]* (.*) \([A-Z]\).*/\1/p' "/proc/$1/stat" 2>/dev/null || true)
    if [ -z "$state" ] || [ "$state" = Z ]; then return 0; fi
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

answers() {
  fbsvcmgr "127.0.0.1/$PORT:service_mgr" -user SYSDBA -password "$SYSDBA_PW" info_server_version >/dev/null 2>&1
}

case "$cmd" in
  env)
    echo "export PELPRINT_FB_SERVER_HOST=127.0.0.1"
    echo "export PELPRINT_FB_SERVER_PORT=$PORT"
    echo "export PELPRINT_FB_SERVER_DB=$DB"
    echo "export PELPRINT_FB_USER=$USER_NAME"
    echo "export PELPRINT_FB_PASSWORD=$USER_PW"
    exit 0;;
  stop)
    pid=$(own_server)
    if [ -n "$pid" ]; then
      kill -TERM "$pid" 2>/dev/null || true
      if ! gone_within "$pid" "$STOP_WAIT"; then
        echo "firebird server $pid still runs $STOP_WAIT s after TERM: sending KILL" >&2
        kill -KILL "$pid" 2>/dev/null || true
        if ! gone_within "$pid" 5; then
          echo "firebird server $pid still runs after KILL; $STATE/firebird.pid is kept" >&2
          exit 1
        fi
      fi
    fi
    rm -f "$STATE/firebird.pid"; exit 0;;
  start) ;;
  *) echo "usage: $0 start|stop|env" >&2; exit 2;;
esac

pid=$(own_server)
if [ -n "$pid" ]; then
  if answers && [ -f "$DB" ]; then
    echo "firebird server already running: 127.0.0.1/$PORT:$DB (pid $pid)"
    exit 0
  fi
  echo "firebird server $pid (from $STATE) does not answer on port $PORT" >&2
  exit 1
fi
rm -f "$STATE/firebird.pid"
if (exec 3<>/dev/tcp/127.0.0.1/$PORT) 2>/dev/null; then echo "port $PORT already in use" >&2; exit 1; fi
mkdir -p "$STATE/data"
chown firebird:firebird "$STATE/data"

# The server's root folder: the installation's files, with a firebird.conf
# of its own.
installed=$(dirname "$(readlink -f "$(fb_config --udfdir)")")
[ -f "$installed/firebird.msg" ] || { echo "no Firebird installation in $installed" >&2; exit 1; }
rm -rf "$ROOT"
mkdir -p "$ROOT"
for entry in "$installed"/*; do
  case $(basename "$entry") in
    firebird.conf|intl) ;;
    *) ln -s "$(readlink -f "$entry")" "$ROOT/$(basename "$entry")";;
  esac
done
# The character sets' module is refused when loaded through a link: a copy.
mkdir "$ROOT/intl"
cp "$installed/intl/libfbintl.so" "$(readlink -f "$installed/intl/fbintl.conf")" "$ROOT/intl/"
cat >"$ROOT/firebird.conf" <<CONF
# Written by scripts/firebird-server.sh for the test server only.
RemoteServicePort = $PORT
RemoteBindAddress = 127.0.0.1
CONF

isql-fb -q -bail -user SYSDBA security.db <<SQL
CREATE OR ALTER USER SYSDBA PASSWORD '$SYSDBA_PW' USING PLUGIN Srp;
CREATE OR ALTER USER $USER_NAME PASSWORD '$USER_PW' USING PLUGIN Srp;
GRANT CREATE DATABASE TO USER $USER_NAME;
COMMIT;
SQL
# C.UTF-8: the server converts database names from its character-type
# locale, so names beyond ASCII open whatever the caller's environment says.
FIREBIRD="$ROOT" LC_ALL=C.UTF-8 setpriv --reuid=firebird --regid=firebird --init-groups "$SERVER" \
  >"$STATE/firebird.out" 2>&1 &
echo $! >"$STATE/firebird.pid"
ready=0
for _ in $(seq 1 500); do
  if answers; then ready=1; break; fi
  sleep 0.02
done
[ $ready = 1 ] || { echo "firebird did not start" >&2; cat "$STATE/firebird.out" >&2; exit 1; }
rm -f "$DB"
isql-fb -q -bail <<SQL
CREATE DATABASE '127.0.0.1/$PORT:$DB' USER '$USER_NAME' PASSWORD '$USER_PW' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;
COMMIT;
SQL
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -f "$root/sql/schema.sql" ]; then
  isql-fb -q -bail -user "$USER_NAME" -password "$USER_PW" "127.0.0.1/$PORT:$DB" -i "$root/sql/schema.sql"
fi
echo "firebird server ready: 127.0.0.1/$PORT:$DB (pid $(cat "$STATE/firebird.pid"))"
