#!/usr/bin/env bash
# Runs one fuzz target for a bounded time (default 60 s), starting from a copy of
# its committed seeds (fuzz/corpus/<target>) and what earlier runs added:
#   scripts/fuzz.sh [seconds]
# FUZZ_TARGET picks the target (default fuzz_report_file; also fuzz_component_stream,
# fuzz_component_text, fuzz_emf and the others in fuzz/CMakeLists.txt). JOBS caps
# the build's parallel jobs; FUZZ_TIMEOUT the seconds a unit may take (below). Findings go to
# $BUILD_DIR/artifacts/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh clang libclang-rt-14-dev
BUILD=${BUILD_DIR:-build/fuzz}
JOBS=${JOBS:-$(nproc)}
TARGET=${FUZZ_TARGET:-fuzz_report_file}
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMOR_SANITIZE=ON -DMOR_FUZZ=ON -DMOR_TESTS=OFF -DMOR_BENCH=OFF -DMOR_WERROR=ON >/dev/null
cmake --build "$BUILD" --target "$TARGET" -j"$JOBS"
# libFuzzer adds what it finds to the first folder: a copy, so the committed
# seeds change only when someone commits new ones.
CORPUS="$BUILD/corpus/$TARGET"
ARTIFACTS="$BUILD/artifacts/$TARGET"
mkdir -p "$CORPUS" "$ARTIFACTS"
if [ -d "fuzz/corpus/$TARGET" ]; then
  cp -n "fuzz/corpus/$TARGET"/* "$CORPUS"/ 2>/dev/null || true
fi
# A unit that runs longer than TIMEOUT seconds ends the campaign as hung: three times what the slowest
# committed seed takes on this machine as loaded now (one replay of the seeds), at least 10 s, so that
# the long seeds do not end it on busy cores. FUZZ_TIMEOUT sets it instead.
TIMEOUT=${FUZZ_TIMEOUT:-10}
if [ -z "${FUZZ_TIMEOUT:-}" ] && [ -d "fuzz/corpus/$TARGET" ]; then
  SLOW=$(mktemp -d)
  Slowest=$("$BUILD/fuzz/$TARGET" -runs=0 -rss_limit_mb=2048 -timeout=600 -max_len=65536 -report_slow_units=1 \
              -artifact_prefix="$SLOW/" "fuzz/corpus/$TARGET" 2>&1 | sed -n 's/^Slowest unit: \([0-9]*\) s.*/\1/p' | tail -1 ||
            true)
  rm -rf "$SLOW"
  TIMEOUT=$((3 * ${Slowest:-0} > 10 ? 3 * ${Slowest:-0} : 10))
  echo "fuzz.sh: the slowest seed took ${Slowest:-0} s; a unit may take $TIMEOUT s"
fi
# A target's dictionary of the words its format is made of, where it has one (fuzz/<target>.dict).
DICT=()
if [ -f "fuzz/$TARGET.dict" ]; then DICT=(-dict="fuzz/$TARGET.dict"); fi
"$BUILD/fuzz/$TARGET" -max_total_time="${1:-60}" -rss_limit_mb=2048 -timeout="$TIMEOUT" \
  -max_len=65536 "${DICT[@]}" -artifact_prefix="$ARTIFACTS/" "$CORPUS"
