#!/bin/bash
# Builds the Debian package pelprint_<version>_amd64.deb, and its debug
# information pelprint-dbgsym_<version>_amd64.ddeb, in BUILD_DIR/package/
# with CPack: the program and its commented pelprint.ini in /opt/pelprint
# (where it also writes its run log), a link /usr/bin/pelprint, the tools in
# /usr/bin, the manual pages; binaries stripped, dependencies from
# dpkg-shlibdeps. Reuses a configured build tree (default: build) and builds
# only what the package holds; configures a release tree when there is none.
# Prints the path of the .deb on its last line.
# usage: scripts/package.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}

if [ ! -f "$build/CPackConfig.cmake" ]; then
  bash "$root/scripts/install-deps.sh" >&2
  mkdir -p "$build"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELPRINT_BENCH=OFF \
    >"$build.configure.log" 2>&1 || { cat "$build.configure.log" >&2; exit 1; }
fi
build=$(cd "$build" && pwd)

# The program, every tool (a folder of tools/ builds the program of its name)
# and the compressed manual pages.
targets=(pelprint manual_pages)
for dir in "$root"/tools/*/; do
  [ -f "$dir/CMakeLists.txt" ] && targets+=("$(basename "$dir")")
done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >&2

rm -rf "$build/package"
if ! (cd "$build" && cpack -G DEB --config CPackConfig.cmake) >"$build/package.log" 2>&1; then
  cat "$build/package.log" >&2
  exit 1
fi
debs=("$build"/package/pelprint_*_amd64.deb)
[ -f "${debs[0]}" ] || { cat "$build/package.log" >&2; echo "package.sh: no .deb in $build/package" >&2; exit 1; }
echo "${debs[0]}"
