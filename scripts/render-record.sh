#!/bin/bash
# Renders every template the engine is checked on with a fixed clock and
# writes the output files and their checksums into OUT_DIR, so that a change
# meant to keep the output (a move, a refactoring) can be compared byte for
# byte with the output before it:
#   scripts/render-record.sh /tmp/before && <change, rebuild> &&
#   scripts/render-record.sh /tmp/after && diff /tmp/before/SUMS /tmp/after/SUMS
# Templates: ../shared/fr3-samples (when present), the fuzz seed templates and
# the benchmark's delivery note; each to PDF with 3 and 40 synthetic rows,
# and to JPEG with 3 rows. Templates that fail to render are listed with
# their message (a failure is a result to compare too).
# usage: scripts/render-record.sh OUT_DIR [BUILD_DIR]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: scripts/render-record.sh OUT_DIR [BUILD_DIR]}
build=${2:-$root/build}
render=$build/tools/pelprint-render/pelprint-render
[ -x "$render" ] || { echo "no $render: build first" >&2; exit 1; }
rm -rf "$out" && mkdir -p "$out" && out=$(cd "$out" && pwd)
templates=()
for f in "$root"/../shared/fr3-samples/*.fr3 "$root"/fuzz/report_reader/corpus/*.fr3 "$root"/bench/report/*.fr3; do
  [ -f "$f" ] && templates+=("$f")
done
i=0
for f in "${templates[@]}"; do
  i=$((i + 1))
  name=$(printf '%02d' "$i")_$(basename "$f" .fr3 | tr -c 'A-Za-z0-9_.\n-' '_')
  for variant in pdf:3 pdf:40 jpg:3; do
    ext=${variant%%:*}; rows=${variant##*:}
    target=$name.$rows.$ext
    if ! (cd "$out" && "$render" "$f" -o "$target" --rows "$rows" --now 2024-01-31T10:20:30 >"$target.log" 2>&1); then
      echo "failed" >>"$out/$target.log"
    fi
  done
done
(cd "$out" && find . -type f ! -name SUMS | sort | xargs md5sum >SUMS)
echo "$i templates, $(grep -c '' "$out/SUMS") files: $out/SUMS"
