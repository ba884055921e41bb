#!/usr/bin/env bash
# What CI runs (.ci/run). Builds everything with clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# the libFuzzer targets with it (the compiler of scripts/fuzz.sh); checks that every source, tests
# included, and every header compiles alone (scripts/check-alone.py); runs every test and replays each
# fuzz target's committed seeds; then checks the libraries and programs again with gcc, the release
# build's compiler, compiling what the background print tests link with ThreadSanitizer, and runs them
# so; beside that, builds and runs the consumer project against the installed package and through
# add_subdirectory (scripts/consumer-test.sh). A warning of either compiler fails the builds. Each step's time is
# printed. JOBS caps the parallel build and test jobs (default: the number of cores); BUILD_DIR and
# TSAN_BUILD_DIR move the trees. The printing tests leave the CUPS scheduler running (see README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
BUILD=${BUILD_DIR:-build/test}
JOBS=${JOBS:-$(nproc)}
# Every tree compiles through ccache, with paths inside the repository taken relative to it: the
# consumer's add_subdirectory build takes the test tree's objects of the libraries, and a later run,
# of this clone or another, takes all of them. The objects name their sources relative to the build
# folder, so the reporter's debug data names them alike whichever clone compiled them. ccache's
# depend mode never runs the preprocessor: in its default mode every miss preprocesses the source
# once more to hash it, which made a cold build of these sources a quarter dearer than the compiler
# alone; in the depend mode a miss costs what the compiler does.
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=1 CCACHE_DEPEND=${CCACHE_DEPEND:-1}
  # The test programs' precompiled GoogleTest header (tests/CMakeLists.txt) is cached too.
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros
fi
Started=$SECONDS
step() {
  local T=$((SECONDS - Started))
  printf 'test.sh: %s took %dm%02ds\n' "$1" $((T / 60)) $((T % 60))
  Started=$SECONDS
}
# configure <tree> <compiler> <options...>: a tree configured before with another compiler starts
# afresh (CMake would drop the options given along with the new compiler).
configure() {
  local Tree=$1 Compiler=$2
  shift 2
  if [ -f "$Tree/CMakeCache.txt" ] &&
     [ "$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$Tree/CMakeCache.txt")" != "$(command -v "$Compiler")" ]; then
    rm -rf "$Tree/CMakeCache.txt" "$Tree/CMakeFiles"
  fi
  cmake -S . -B "$Tree" -G Ninja -DCMAKE_CXX_COMPILER="$(command -v "$Compiler")" "$@" >/dev/null
}
# The batch sources lie beside the tree, where the consumer's add_subdirectory build finds them at
# the same relative path (scripts/consumer-test.sh).
mkdir -p "$(dirname "$BUILD")"
UNITY_DIR=$(cd "$(dirname "$BUILD")" && pwd)/unity
# clang: the fuzz targets' compiler, which only it builds; the tests run in the same tree. Sources
# compile one by one, so that one that lacks an include fails here (a batch would lend it what the
# sources before it included). The seeds' replay needs no coverage, which would slow the tests. lld
# links the tree's hundred-odd programs in a fraction of the default linker's time.
LLD=-fuse-ld=lld
configure "$BUILD" clang++ -DCMAKE_BUILD_TYPE=Debug -DMOR_SANITIZE=ON -DMOR_FUZZ=ON -DMOR_FUZZ_COVERAGE=OFF \
  -DMOR_UNITY=OFF -DMOR_BENCH=OFF -DMOR_WERROR=ON -DMOR_UNITY_DIR="$UNITY_DIR" -DCMAKE_EXE_LINKER_FLAGS=$LLD \
  -DCMAKE_SHARED_LINKER_FLAGS=$LLD -DCMAKE_MODULE_LINKER_FLAGS=$LLD
cmake --build "$BUILD" -j"$JOBS"
step "the clang build (ASan/UBSan, every source alone, the fuzz targets)"
# gcc, the compiler of scripts/run.sh and of most programs that use the libraries: its warnings
# differ from clang's. Its tree is the ThreadSanitizer one, in batches (cmake/MorUnity.cmake) as the
# release build compiles: every batch of the libraries and programs goes through gcc, and the
# background print tests are linked (and run after the other tests).
TSAN_BUILD=${TSAN_BUILD_DIR:-build/tsan}
beside() {
  # Every header compiles alone too, as a program that includes it first compiles it. Each that
  # does not is named with the compiler's first lines.
  python3 scripts/check-alone.py "$BUILD" "$JOBS" || return 1
  configure "$TSAN_BUILD" g++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DMOR_TSAN=ON -DMOR_BENCH=OFF \
    -DMOR_WERROR=ON
  # The objects the background print tests link are compiled; the others of the libraries and
  # programs only through gcc's front end (scripts/syntax-only.py), 40% cheaper. What gcc warns of
  # later at -O0 (a function defined and not used) clang's tree warns of too.
  local Objects Linked Rest
  mapfile -t Objects < <(ninja -C "$TSAN_BUILD" -t targets all | sed -n 's/^\([^:]*\.o\): CXX_COMPILER.*/\1/p' |
                         grep -v '^tests/' | sort)
  mapfile -t Linked < <(ninja -C "$TSAN_BUILD" -t inputs tests/ppreport/output/ppreport_bgprint_tests |
                        grep '\.o$' | grep -v '^tests/' | sort)
  mapfile -t Rest < <(comm -23 <(printf '%s\n' "${Objects[@]}") <(printf '%s\n' "${Linked[@]}"))
  ninja -C "$TSAN_BUILD" -j"$JOBS" ppreport_bgprint_tests || return 1
  python3 scripts/syntax-only.py "$TSAN_BUILD" "$JOBS" "${Rest[@]}" || return 1
  echo "the gcc build compiled ${#Linked[@]} objects of the libraries and checked ${#Rest[@]} more"
}
# Both run beside the tests at the lowest priority: they take the processor time the suites leave
# idle (their waits for CUPS, the X server, the office programs) and the suites keep what they need,
# their time-outs included. Their own process group, so that an early end stops them too.
BESIDE_LOG=$(mktemp)
set -m
(renice -n 19 "$BASHPID" >/dev/null; beside) >"$BESIDE_LOG" 2>&1 &
BESIDE=$!
set +m
bash scripts/cups-queue.sh
export QT_QPA_PLATFORM=offscreen
# Ten frames of where a block was made and freed locate it; the default thirty, unwound at every
# allocation, cost the suites a tenth of their time.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:malloc_context_size=10}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
# Tests write into their temporary folders only: a file they leave in their working folders fails.
STAMP=$(mktemp)
CONSUMER= CONSUMER_LOG=$(mktemp)
trap 'kill -- -"$BESIDE" ${CONSUMER:+-"$CONSUMER"} 2>/dev/null || true; rm -f "$STAMP" "$BESIDE_LOG" "$CONSUMER_LOG"' EXIT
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
step "the tests and the fuzz targets' seeds (beside them: the headers' check and the gcc build)"
# The consumer project builds and runs beside what is left of them: its configure, install and
# program runs use one core.
set -m
bash scripts/consumer-test.sh >"$CONSUMER_LOG" 2>&1 &
CONSUMER=$!
set +m
if ! wait "$BESIDE"; then
  cat "$BESIDE_LOG" >&2
  echo "test.sh: the headers' check or the gcc build failed" >&2
  exit 1
fi
grep -E '^(check-alone:|the gcc build compiled)' "$BESIDE_LOG" || true
step "the rest of the headers' check and the gcc build (beside them: the consumer project)"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  "$TSAN_BUILD/tests/ppreport/output/ppreport_bgprint_tests"
step "the background print tests with ThreadSanitizer"
Status=0
wait "$CONSUMER" || Status=$?
cat "$CONSUMER_LOG"
if [ "$Status" -ne 0 ]; then
  echo "test.sh: the consumer project failed" >&2
  exit 1
fi
step "the rest of the consumer project"
