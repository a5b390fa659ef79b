#!/bin/bash
# Sets everything up on a fresh Debian 12 machine and runs every test:
# packages, a release build (with benchmarks), a sanitizer build (ASan+UBSan),
# the Firebird server on 127.0.0.1:3055 and a CUPS scheduler for the tests
# that need them, then CTest on both builds, the Debian package built from the
# release build, installed, run and purged (scripts/package-test.sh), and the
# fuzzers' saved corpora.
# Prints the test runners' summaries; exits non-zero when anything failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

PELPRINT_WITH_CLANG=1 bash scripts/install-deps.sh || exit 1

echo "== build (release)"
bash scripts/build.sh "$root/build" -DPELPRINT_BENCH=ON || exit 1
echo "== build (asan+ubsan)"
# -O1 and line tables only: quicker to build, and enough for the reports.
bash scripts/build.sh "$root/build-asan" -DPELPRINT_SANITIZE=ON -DPELPRINT_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1" || exit 1
have_fuzz=0
if ls fuzz/*/CMakeLists.txt >/dev/null 2>&1 && command -v clang++ >/dev/null; then
  echo "== build (fuzzers, clang)"
  # Only the fuzz targets: the rest of that tree is built and tested above.
  fuzz_targets=$(ls fuzz/*/fuzz_*.cc | xargs -n1 basename | sed 's/\.cc$//')
  CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DPELPRINT_FUZZ=ON -DPELPRINT_BENCH=OFF >"$root/build-fuzz.configure.log" 2>&1 \
    && cmake --build "$root/build-fuzz" -j"$jobs" --target $fuzz_targets \
    && have_fuzz=1 || { cat "$root/build-fuzz.configure.log"; exit 1; }
fi

cleanup() {
  bash scripts/firebird-server.sh stop || true
  bash scripts/cups-server.sh stop || true
}
trap cleanup EXIT
bash scripts/firebird-server.sh start || exit 1
eval "$(bash scripts/firebird-server.sh env)"
bash scripts/cups-server.sh start || exit 1

status=0
summary=()
run_ctest() {
  local name=$1; shift
  echo "== ctest: $name"
  local log=$root/build/ctest-$name.log
  ctest "$@" --output-on-failure -j"$jobs" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  summary+=("$name: $(grep -E 'tests passed|tests failed' "$log" | tail -1)")
  [ "$rc" = 0 ] || status=1
}

run_ctest release --test-dir build

echo "== package test"
if bash scripts/package-test.sh "$root/build" 2>&1 | tee "$root/build/package-test.log"; then
  summary+=("package test: ok")
else
  summary+=("package test: FAILED (build/package-test.log)")
  status=1
fi
# LeakSanitizer is on: the tests' environment names its suppressions
# (scripts/lsan.supp: the Firebird client's libraries and fontconfig); tests
# on embedded databases run without it (cmake/PelTest.cmake says why).
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  run_ctest asan --test-dir build-asan

if [ $have_fuzz = 1 ]; then
  echo "== fuzz corpus replay"
  fuzz_fail=0; fuzz_runs=0
  for dir in fuzz/*/; do
    name=$(basename "$dir")
    [ -d "$dir/corpus" ] || continue
    for bin in build-fuzz/fuzz/"$name"/fuzz_*; do
      [ -x "$bin" ] || continue
      fuzz_runs=$((fuzz_runs + 1))
      if ! "$bin" -runs=0 "$dir/corpus" >"build-fuzz/$(basename "$bin").log" 2>&1; then
        echo "FAIL $bin"; tail -30 "build-fuzz/$(basename "$bin").log"; fuzz_fail=1
      fi
    done
  done
  summary+=("fuzz corpus replay: $fuzz_runs fuzzers, $([ $fuzz_fail = 0 ] && echo ok || echo FAILED)")
  [ $fuzz_fail = 0 ] || status=1
fi

echo
echo "== summary"
printf '%s\n' "${summary[@]}"
exit $status
