#!/bin/bash
# Sets everything up on a fresh Debian 12 machine and runs the main job on the
# embedded demo database: packages, a release build, the demo database (the
# schema, the demo business of demo/*.sql, its templates and report
# metadata), the program installed with its INI file in a folder it can
# write, and one run for a sales delivery note. Prints the result line, the
# run log and the path of the PDF produced. After it, demo/run-all.sh OUTDIR
# produces every document type.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh
bash scripts/build.sh "$root/build" -DPELPRINT_BENCH=OFF

out=${PELPRINT_DEMO_DIR:-$root/demo/out}
echo "== demo database $out/demo.fdb"
bash demo/setup.sh "$out" "$root/build"
out=$(cd "$out" && pwd)
app=$out/app
docs=$out/documentos

echo "== run: delivery note 1 of Restaurante El Grau"
rm -f "$docs/albaran-1.pdf"
set +e
"$app/pelprint" -log -tipodoc ctAlbaranVenta -empresa 1000001 -usuario demo -delegacion 1 \
  -tipofacturacion 1 -cliente 430001 -albaran 1 -filename albaran-1.pdf >"$out/stdout.txt"
rc=$?
set -e
echo "exit code: $rc"
echo "result line: $(tr -d '\r' <"$out/stdout.txt")"
echo "run log ($app/pelprint.log):"
iconv -f WINDOWS-1252 -t UTF-8 "$app/pelprint.log" 2>/dev/null | sed 's/\r$//; s/^/  /' || true
if [ -s "$docs/albaran-1.pdf" ]; then
  echo "document: $docs/albaran-1.pdf"
else
  echo "no document produced: see the run log above"
  exit 1
fi
