#!/bin/bash
# Sets everything up on a fresh Debian 12 machine and runs the main job on the
# embedded demo database: packages, a release build, the demo database built
# from sql/schema.sql (plus demo/*.sql when present), the program installed
# with its INI file in a folder it can write, and one run for a sales
# delivery note. Prints the result line, the run log and where the produced
# document is.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh
bash scripts/build.sh "$root/build" -DPELPRINT_BENCH=OFF

out=${PELPRINT_DEMO_DIR:-$root/demo/out}
app=$out/app
docs=$out/documentos
db=$out/demo.fdb
mkdir -p "$app" "$docs"

echo "== demo database $db"
rm -f "$db"
{
  echo "CREATE DATABASE '$db' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;"
  echo "COMMIT;"
} | isql-fb -q -bail
isql-fb -q -bail -user SYSDBA "$db" -i sql/schema.sql
for f in demo/*.sql; do
  [ -f "$f" ] || continue
  isql-fb -q -bail -user SYSDBA "$db" -i "$f"
done
[ -x demo/build-demo.sh ] && bash demo/build-demo.sh "$db" "$root/build"

# The program keeps its INI file and its run log beside the executable, so it
# is installed in a folder its user can write.
cp build/src/app/pelprint "$app/pelprint"
cat >"$app/pelprint.ini" <<INI
[GENERAL]
; An empty host opens the database file with the embedded engine.
dbhost=
dbname=$db
dbprotocol=firebird
dbuser=SYSDBA
outdir=$docs
INI

echo "== run"
touch "$out/.before-run"
set +e
"$app/pelprint" -log -tipodoc ctAlbaranVenta -empresa 1 -usuario demo -delegacion 1 \
  -tipofacturacion 1 -albaran 1 -filename albaran-1.pdf >"$out/stdout.txt"
rc=$?
set -e
echo "exit code: $rc"
echo "result line: $(tr -d '\r' <"$out/stdout.txt")"
echo "run log ($app/pelprint.log):"
iconv -f WINDOWS-1252 -t UTF-8 "$app/pelprint.log" 2>/dev/null | sed 's/\r$//; s/^/  /' || true
produced=$(find "$docs" -maxdepth 1 -type f -newer "$out/.before-run" | sort | head -20)
if [ -n "$produced" ]; then
  echo "produced document(s):"
  echo "$produced" | sed 's/^/  /'
else
  echo "no document produced yet (the print job arrives with a later change); output folder: $docs"
fi
