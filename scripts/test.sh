#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, checks that every header
# compiles alone (scripts/check-alone.py) and runs every test; then builds the background print
# tests alone with ThreadSanitizer and runs them; then builds and runs
# the consumer project against the installed package and through add_subdirectory
# (scripts/consumer-test.sh). A compiler warning fails the builds. Each step's time is printed.
# JOBS caps the parallel build and test jobs (default: the number of cores). The
# printing tests leave the CUPS scheduler running (see README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
BUILD=${BUILD_DIR:-build/test}
JOBS=${JOBS:-$(nproc)}
# Every tree compiles through ccache, with paths inside the repository taken relative to it: the
# consumer's add_subdirectory build takes the test tree's objects of the libraries, and a later run,
# of this clone or another, takes all of them. The objects name their sources relative to the build
# folder, so the reporter's debug data names them alike whichever clone compiled them. On a cold
# cache ccache costs next to nothing (16 objects compiled alone: within the noise of the plain
# compiler's time).
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=1
fi
Started=$SECONDS
step() {
  local T=$((SECONDS - Started))
  printf 'test.sh: %s took %dm%02ds\n' "$1" $((T / 60)) $((T % 60))
  Started=$SECONDS
}
# The batch sources lie beside the tree, where the consumer's add_subdirectory build finds them at
# the same relative path (scripts/consumer-test.sh).
mkdir -p "$(dirname "$BUILD")"
UNITY_DIR=$(cd "$(dirname "$BUILD")" && pwd)/unity
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMOR_SANITIZE=ON -DMOR_BENCH=OFF -DMOR_WERROR=ON \
      -DMOR_UNITY_DIR="$UNITY_DIR" >/dev/null
cmake --build "$BUILD" -j"$JOBS"
step "the ASan/UBSan build"
# Every header compiles alone, as -DMOR_UNITY=OFF would compile it: the batches hide an include one
# lacks. Each that does not is named with the compiler's first lines. (Run beside the tests it
# starves their longest suites of the processor: it runs on its own, about 560 CPU seconds.)
python3 scripts/check-alone.py "$BUILD" "$JOBS"
step "the headers compiled alone"
bash scripts/cups-queue.sh
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
# Tests write into their temporary folders only: a file they leave in their working folders fails.
STAMP=$(mktemp)
trap 'rm -f "$STAMP"' EXIT
# Each suite writes what became of each of its tests (cmake/MorTestSuites.cmake), so that the count
# of tests and those skipped are known although ctest runs whole suites.
RESULTS="$BUILD/Testing/gtest"
rm -rf "$RESULTS"
# A cold tree schedules the longest suites first from the costs of an earlier run.
if [ ! -f "$BUILD/Testing/Temporary/CTestCostData.txt" ]; then
  mkdir -p "$BUILD/Testing/Temporary"
  cp tests/CTestCostData.txt "$BUILD/Testing/Temporary/"
fi
(cd "$BUILD" && ctest --output-on-failure -j"$JOBS")
python3 scripts/test-results.py "$RESULTS"
LEFT=$(find "$BUILD/tests" -type f -newer "$STAMP" -not -path '*/CMakeFiles/*' -not -path '*/Testing/*')
if [ -n "$LEFT" ]; then
  printf 'tests left files in their working folders:\n%s\n' "$LEFT" >&2
  exit 1
fi
step "the tests"
TSAN_BUILD=${TSAN_BUILD_DIR:-build/tsan}
cmake -S . -B "$TSAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMOR_TSAN=ON -DMOR_BENCH=OFF -DMOR_WERROR=ON >/dev/null
cmake --build "$TSAN_BUILD" -j"$JOBS" --target ppreport_bgprint_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  "$TSAN_BUILD/tests/ppreport/output/ppreport_bgprint_tests"
step "the ThreadSanitizer build and tests"
bash scripts/consumer-test.sh
step "the consumer project"
