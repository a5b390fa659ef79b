#!/bin/bash
# The Debian package on this machine, as whoever deploys it would use it:
# builds it from a release build tree (scripts/package.sh), installs it with
# apt-get, checks what it installed (the link on the PATH, the manual pages,
# stripped binaries with their debug information in the .ddeb, the folder
# the run log is written in), builds the demo database, produces the demo's
# delivery note with the installed program as a user of the group pelprint,
# checks the result line, the run log and the PDF, lists the templates with
# the installed pelprint-templates (which finds the program's INI file),
# then purges the package
# and checks that nothing of it is left. The package is purged however the
# test ends. Needs root (or sudo); refuses to run where pelprint is already
# installed. Exits non-zero at the first step that fails.
# usage: scripts/package-test.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
sudo_cmd=()
[ "$(id -u)" = 0 ] || sudo_cmd=(sudo)

fail() {
  echo "package-test: FAILED: $*" >&2
  exit 1
}
installed() { dpkg-query -W -f='${Status}' pelprint 2>/dev/null | grep -q 'install ok installed'; }

installed && fail "pelprint is already installed here: purge it first (apt-get purge pelprint)"

work=$(mktemp -d /tmp/pelprint-package-test.XXXXXX)
cleanup() {
  if installed; then "${sudo_cmd[@]}" apt-get purge -y -q pelprint >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "== package"
deb=$(bash "$root/scripts/package.sh" "$build" | tail -n 1)
build=$(cd "$build" && pwd)
ddebs=("$build"/package/pelprint-dbgsym_*_amd64.ddeb)
[ -f "${ddebs[0]}" ] || fail "no debug information package beside $deb"
echo "$deb: $(stat -c %s "$deb") bytes; $(basename "${ddebs[0]}"): $(stat -c %s "${ddebs[0]}") bytes"
dpkg-deb -f "$deb" Depends

# Stripped binaries, whose debug information the .ddeb holds under their build ID.
dpkg-deb -x "$deb" "$work/deb"
dpkg-deb -x "${ddebs[0]}" "$work/ddeb"
for binary in opt/pelprint/pelprint usr/bin/pelprint-render usr/bin/pelprint-templates; do
  [ -f "$work/deb/$binary" ] || fail "$binary is not in the package"
  file -L "$work/deb/$binary" | grep -q ', stripped' || fail "$binary is not stripped: $(file -L "$work/deb/$binary")"
  id=$(readelf -n "$work/deb/$binary" | awk '/Build ID/ { print $3 }')
  [ -n "$id" ] || fail "$binary has no build ID"
  [ -s "$work/ddeb/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" ] ||
    fail "the debug information of $binary (build ID $id) is not in ${ddebs[0]}"
done

echo "== install"
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "$deb" ||
  fail "apt-get install $deb"
installed || fail "pelprint is not installed after apt-get install"
[ "$(command -v pelprint)" = /usr/bin/pelprint ] || fail "pelprint on the PATH is '$(command -v pelprint)'"
[ "$(readlink -f /usr/bin/pelprint)" = /opt/pelprint/pelprint ] || fail "/usr/bin/pelprint does not lead to /opt/pelprint/pelprint"
for tool in pelprint-render pelprint-templates; do
  [ "$(command -v "$tool")" = "/usr/bin/$tool" ] || fail "$tool is not on the PATH"
done
for page in pelprint pelprint-render pelprint-templates; do
  where=$(man -w "$page") || fail "man -w $page finds no manual page"
  echo "man $page: $where"
  MANWIDTH=80 man "$page" 2>/dev/null | grep -q "^NAME" || fail "man $page shows no page"
done
MANWIDTH=80 man pelprint 2>/dev/null | grep -q ctAlbaranVenta || fail "man pelprint lists no document types"
[ "$(stat -c '%G %a' /opt/pelprint)" = "pelprint 2775" ] ||
  fail "/opt/pelprint is '$(stat -c '%G %a' /opt/pelprint)', not group pelprint, mode 2775"
[ "$(stat -c '%G %a' /opt/pelprint/pelprint.log)" = "pelprint 664" ] ||
  fail "/opt/pelprint/pelprint.log is '$(stat -c '%G %a' /opt/pelprint/pelprint.log)', not group pelprint, mode 664"
grep -q '^dbhost=' /opt/pelprint/pelprint.ini || fail "/opt/pelprint/pelprint.ini has no dbhost"

echo "== demo database"
bash "$root/demo/setup.sh" "$work/demo" "$build" >"$work/setup.log" 2>&1 || { cat "$work/setup.log"; fail "demo/setup.sh"; }
# The run is made by a user that is no root, only a member of the group
# pelprint: the database file, the output folder and a lock folder of the
# embedded engine are open to it (the engine's default, /tmp/firebird, is
# root's once root has opened a database file here).
chmod 755 "$work" "$work/demo"
chmod 666 "$work/demo/demo.fdb"
mkdir -p "$work/documentos" "$work/lock"
chmod 777 "$work/documentos" "$work/lock"
"${sudo_cmd[@]}" tee /opt/pelprint/pelprint.ini >/dev/null <<INI
[GENERAL]
dbhost=
dbname=$work/demo/demo.fdb
dbprotocol=firebird
dbuser=SYSDBA
outdir=$work/documentos
INI

echo "== run: the demo's delivery note with the installed program"
gid=$(getent group pelprint | cut -d: -f3)
set +e
(cd "$work" && "${sudo_cmd[@]}" setpriv --reuid=nobody --regid="$gid" --clear-groups env HOME=/nonexistent FIREBIRD_LOCK="$work/lock" \
  pelprint -log -tipodoc ctAlbaranVenta -empresa 1000001 -usuario demo -delegacion 1 -tipofacturacion 1 \
  -cliente 430001 -albaran 1 -filename albaran-1.pdf >"$work/stdout" 2>"$work/stderr")
rc=$?
set -e
log=$(iconv -f WINDOWS-1252 -t UTF-8 /opt/pelprint/pelprint.log | tr -d '\r')
if [ "$rc" != 0 ] || [ "$(od -An -c "$work/stdout" | tr -s ' ')" != " 0 \r \n" ]; then
  cat "$work/stderr"
  echo "$log" | tail -n 20
  fail "exit code $rc, result line '$(tr -d '\r\n' <"$work/stdout")'"
fi
echo "$log" | grep -qx 'Finalizando impresión' || fail "the run log has no 'Finalizando impresión'"
pdf=$work/documentos/albaran-1.pdf
[ -s "$pdf" ] || fail "no $pdf"
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')
title=$(pdfinfo "$pdf" | sed -n 's/^Title: *//p')
[ "$pages" = 2 ] || fail "$pdf has $pages pages, not 2 (the customer's two copies)"
[ "$title" = Alb1_1 ] || fail "$pdf is titled '$title', not Alb1_1"
text=$(pdftotext -q "$pdf" -)
for expected in "ALBARÁN" "Restaurante El Grau" "Distribuciones Almenara, S.L." "TOTAL ALBARÁN" "Página 1 de 1"; do
  grep -qF "$expected" <<<"$text" || fail "$pdf does not show '$expected'"
done
echo "$pdf: $pages pages, title $title, $(stat -c %s "$pdf") bytes"

echo "== the designer's tool: the installed program's connection"
listing=$(cd "$work" && FIREBIRD_LOCK="$work/lock" pelprint-templates list) || fail "pelprint-templates list"
grep -q $'^8\tAlbarán valorado\t' <<<"$listing" || fail "pelprint-templates list shows no delivery note template"
echo "pelprint-templates list: $(($(wc -l <<<"$listing") - 1)) templates"

echo "== purge"
"${sudo_cmd[@]}" apt-get purge -y -q pelprint >/dev/null || fail "apt-get purge pelprint"
installed && fail "pelprint is still installed after apt-get purge"
for path in /opt/pelprint /usr/bin/pelprint /usr/bin/pelprint-render /usr/bin/pelprint-templates \
  /usr/share/man/man1/pelprint.1.gz /usr/share/man/man1/pelprint-render.1.gz \
  /usr/share/man/man1/pelprint-templates.1.gz; do
  [ ! -e "$path" ] && [ ! -L "$path" ] || fail "$path is left after the purge"
done
man -w pelprint >/dev/null 2>&1 && fail "man -w pelprint still finds a page after the purge"
echo "package-test: ok"
