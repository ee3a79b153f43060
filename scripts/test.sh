#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite twice: with AddressSanitizer
# and UndefinedBehaviorSanitizer (Debug), and optimised (Release), where faults that depend on the
# optimiser show. It also compiles the benchmarks (in the Release build) and the fuzz targets
# (clang), without running them. Exits non-zero on any failure.
# SEITENWERK_JOBS sets the number of parallel jobs (default: one per processor).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
jobs=${SEITENWERK_JOBS:-$(nproc)}

configure() {
  local build=$1
  shift
  cmake -S "$root" -B "$root/build/$build" -G Ninja "$@" >/dev/null
}

build() {
  echo "== building build/$1" >&2
  cmake --build "$root/build/$1" -j "$jobs"
}

run_suite() {
  echo "== testing build/$1" >&2
  (cd "$root/build/$1" && ctest --output-on-failure -j "$jobs")
}

configure asan -DCMAKE_BUILD_TYPE=Debug -DSEITENWERK_SANITIZE=ON
configure rel -DCMAKE_BUILD_TYPE=Release -DSEITENWERK_BENCH=ON
configure fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSEITENWERK_FUZZ=ON \
  -DSEITENWERK_SANITIZE=ON -DSEITENWERK_TESTS=OFF

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
build asan
run_suite asan
build rel
run_suite rel
build fuzz
