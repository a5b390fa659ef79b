#!/bin/bash
# Sets everything up on a fresh Debian 12 machine and runs every test:
# packages, a release build (with benchmarks), a sanitizer build (ASan+UBSan),
# the Firebird server on 127.0.0.1:3055 and a CUPS scheduler for the tests
# that need them, then CTest on both builds, the Debian package built from the
# release build, installed, run and purged (scripts/package-test.sh). Both
# CTest runs replay the fuzzers' saved corpora (label "fuzz"), the sanitizer
# build under ASan+UBSan; the libFuzzer builds themselves are for runs by hand.
# Prints the test runners' summaries; exits non-zero when anything failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)

bash scripts/install-deps.sh || exit 1

echo "== build (release)"
bash scripts/build.sh "$root/build" -DPELPRINT_BENCH=ON || exit 1
echo "== build (asan+ubsan)"
# -O1 and line tables only: quicker to build, and enough for the reports.
bash scripts/build.sh "$root/build-asan" -DPELPRINT_SANITIZE=ON -DPELPRINT_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1" || exit 1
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

echo
echo "== summary"
printf '%s\n' "${summary[@]}"
exit $status
