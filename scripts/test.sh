#!/usr/bin/env bash
# What CI runs (.ci/run). Its steps, in the order the lines at the end run them, each timed:
#   packages         scripts/deps.sh installs what is missing.
#   clang build      the test tree (BUILD_DIR, default build/test): clang with AddressSanitizer and
#                    UndefinedBehaviorSanitizer, every source alone, the libFuzzer targets with it
#                    (the compiler of scripts/fuzz.sh).
#   tests            ctest runs every test and replays each fuzz target's committed seeds; a test
#                    that leaves a file in its working folder fails the step.
#     beside them    the headers' check (every header compiles alone: scripts/check-alone.py) and
#                    gcc, the release build's compiler, in the ThreadSanitizer tree (TSAN_BUILD_DIR,
#                    default build/tsan): it compiles what the background print tests link and
#                    checks the rest of the libraries and programs through its front end.
#     then beside    the consumer project, built and run against the installed package and through
#                    add_subdirectory (scripts/consumer-test.sh).
#   ThreadSanitizer  the background print tests of the gcc tree.
# A warning of either compiler fails the builds. JOBS caps the parallel build and test jobs
# (default: the number of cores). The printing tests leave the CUPS scheduler running (README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build/test}
TSAN_BUILD=${TSAN_BUILD_DIR:-build/tsan}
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

# ---- The steps

packages() { bash scripts/deps.sh; }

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

# clang: the fuzz targets' compiler, which only it builds; the tests run in the same tree. Sources
# compile one by one, so that one that lacks an include fails here (a batch would lend it what the
# sources before it included). The seeds' replay needs no coverage, which would slow the tests. lld
# links the tree's hundred-odd programs in a fraction of the default linker's time. The batch
# sources lie beside the tree, where the consumer's add_subdirectory build finds them at the same
# relative path (scripts/consumer-test.sh).
clang_build() {
  mkdir -p "$(dirname "$BUILD")"
  local Unity Lld=-fuse-ld=lld
  Unity=$(cd "$(dirname "$BUILD")" && pwd)/unity
  configure "$BUILD" clang++ -DCMAKE_BUILD_TYPE=Debug -DMOR_SANITIZE=ON -DMOR_FUZZ=ON -DMOR_FUZZ_COVERAGE=OFF \
    -DMOR_UNITY=OFF -DMOR_BENCH=OFF -DMOR_WERROR=ON -DMOR_UNITY_DIR="$Unity" -DCMAKE_EXE_LINKER_FLAGS=$Lld \
    -DCMAKE_SHARED_LINKER_FLAGS=$Lld -DCMAKE_MODULE_LINKER_FLAGS=$Lld
  cmake --build "$BUILD" -j"$JOBS"
}

# Every header compiles alone too, as a program that includes it first compiles it. Each that does
# not is named with the compiler's first lines.
check_headers() { python3 scripts/check-alone.py "$BUILD" "$JOBS"; }

# gcc, the compiler of scripts/run.sh and of most programs that use the libraries: its warnings
# differ from clang's. Its tree is the ThreadSanitizer one, in batches (cmake/MorUnity.cmake) as the
# release build compiles. The objects the background print tests link are compiled; the others of
# the libraries and programs only through gcc's front end (scripts/syntax-only.py), 40% cheaper.
# What gcc warns of later at -O0 (a function defined and not used) clang's tree warns of too.
gcc_build() {
  configure "$TSAN_BUILD" g++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DMOR_TSAN=ON -DMOR_BENCH=OFF \
    -DMOR_WERROR=ON
  local Objects Linked Rest
  mapfile -t Objects < <(ninja -C "$TSAN_BUILD" -t targets all | sed -n 's/^\([^:]*\.o\): CXX_COMPILER.*/\1/p' |
                         grep -v '^tests/' | sort)
  mapfile -t Linked < <(ninja -C "$TSAN_BUILD" -t inputs tests/ppreport/output/ppreport_bgprint_tests |
                        grep '\.o$' | grep -v '^tests/' | sort)
  mapfile -t Rest < <(comm -23 <(printf '%s\n' "${Objects[@]}") <(printf '%s\n' "${Linked[@]}"))
  ninja -C "$TSAN_BUILD" -j"$JOBS" ppreport_bgprint_tests
  python3 scripts/syntax-only.py "$TSAN_BUILD" "$JOBS" "${Rest[@]}"
  echo "the gcc build compiled ${#Linked[@]} objects of the libraries and checked ${#Rest[@]} more"
}

# Every test; ctest sets the CUPS queue up first (a fixture, tests/CMakeLists.txt). Each suite
# writes what became of each of its tests (cmake/MorTestSuites.cmake), so that the count of tests
# and those skipped are known although ctest runs whole suites.
tests() {
  # Ten frames of where a block was made and freed locate it; the default thirty, unwound at every
  # allocation, cost the suites a tenth of their time.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:malloc_context_size=10}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
  export QT_QPA_PLATFORM=offscreen
  local Results="$BUILD/Testing/gtest" Left
  rm -rf "$Results"
  touch "$Stamp"
  (cd "$BUILD" && ctest --output-on-failure -j"$JOBS")
  python3 scripts/test-results.py "$Results"
  # Tests write into their temporary folders only.
  Left=$(find "$BUILD/tests" -type f -newer "$Stamp" -not -path '*/CMakeFiles/*' -not -path '*/Testing/*')
  if [ -n "$Left" ]; then
    printf 'tests left files in their working folders:\n%s\n' "$Left" >&2
    return 1
  fi
}

consumer_project() { bash scripts/consumer-test.sh; }

tsan_tests() {
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$TSAN_BUILD/tests/ppreport/output/ppreport_bgprint_tests"
}

# ---- Running them

# step <name> <command...>: runs the command and prints the time it took.
step() {
  local Name=$1 Started=$SECONDS
  shift
  "$@"
  local T=$((SECONDS - Started))
  printf 'test.sh: %s took %dm%02ds\n' "$Name" $((T / 60)) $((T % 60))
}

# start [--lowest] <job> <command...>: runs the commands one after the other in the background (at
# the lowest priority with --lowest), in a process group of their own (so that an early end stops
# them too), their output kept; the first that fails ends them. <job> is a plain word.
# await <job> [pattern]: waits for them, then shows their output (on success only its lines that
# match the pattern, when one is given) and fails the run when one of them failed.
declare -A Pid Log Commands
start() {
  local Lowest=
  [ "$1" = --lowest ] && Lowest=1 && shift
  local Job=$1
  shift
  Log[$Job]=$(mktemp)
  Commands[$Job]="$*"
  set -m
  ([ -z "$Lowest" ] || renice -n 19 "$BASHPID" >/dev/null
   for Command in "$@"; do "$Command"; done) >"${Log[$Job]}" 2>&1 &
  Pid[$Job]=$!
  set +m
}
await() {
  local Job=$1 Pattern=${2:-} Status=0
  wait "${Pid[$Job]}" || Status=$?
  unset "Pid[$Job]"
  if [ "$Status" -ne 0 ]; then
    cat "${Log[$Job]}" >&2
    echo "test.sh: ${Commands[$Job]} failed" >&2
    return 1
  fi
  grep -E "${Pattern:-.}" "${Log[$Job]}" || true
}
Stamp=$(mktemp)
trap 'for P in "${Pid[@]}"; do kill -- -"$P" 2>/dev/null || true; done; rm -f "$Stamp" "${Log[@]}"' EXIT

step "packages" packages
step "the clang build (ASan/UBSan, every source alone, the fuzz targets)" clang_build
# Beside the tests at the lowest priority: the processor time the suites leave idle (their waits for
# CUPS, the X server, the office programs), while the suites keep what they need, their time-outs
# included.
start --lowest beside_tests check_headers gcc_build
step "the tests and the fuzz targets' seeds" tests
# Its configure, install and program runs use one core.
start beside_rest consumer_project
step "the rest of the headers' check and the gcc build" \
  await beside_tests '^(check-alone:|the gcc build compiled)'
step "the background print tests with ThreadSanitizer" tsan_tests
step "the rest of the consumer project" await beside_rest
