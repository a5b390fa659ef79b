#!/bin/bash
# Builds the embedded demo database and installs pelprint beside its INI file.
# usage: demo/setup.sh OUT BUILD_DIR
#   OUT/demo.fdb         the database: sql/schema.sql, demo/*.sql, then the
#                        templates and report metadata (demo/build-demo.sh)
#   OUT/app/pelprint     the program, with OUT/app/pelprint.ini naming the
#                        database (an empty dbhost: the embedded engine)
#   OUT/documentos/      the INI file's output folder
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: demo/setup.sh OUT BUILD_DIR}
build=${2:?usage: demo/setup.sh OUT BUILD_DIR}
mkdir -p "$out/app" "$out/documentos"
out=$(cd "$out" && pwd)
db=$out/demo.fdb

rm -f "$db"
{
  echo "CREATE DATABASE '$db' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;"
  echo "COMMIT;"
} | isql-fb -q -bail
isql-fb -q -bail -user SYSDBA "$db" -i "$root/sql/schema.sql"
# The demo's scripts are UTF-8 text.
for f in "$root"/demo/*.sql; do
  isql-fb -q -bail -ch UTF8 -user SYSDBA "$db" -i "$f"
done
bash "$root/demo/build-demo.sh" "$db" "$build"

# The program keeps its INI file and its run log beside the executable, so it
# is installed in a folder its user can write.
cp "$build/src/app/pelprint" "$out/app/pelprint"
cat >"$out/app/pelprint.ini" <<INI
[GENERAL]
; An empty host opens the database file with the embedded engine.
dbhost=
dbname=$db
dbprotocol=firebird
dbuser=SYSDBA
outdir=$out/documentos
INI
