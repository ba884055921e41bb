#!/usr/bin/env bash
# The libraries as another project uses them (tests/consumer, whose programs are the READMEs' quick
# starts): built against the package that `cmake --install` puts into a temporary prefix from the
# sanitized test tree (BUILD_DIR, built by scripts/test.sh), and built along through
# add_subdirectory with the test tree's flags; each time the programs run and write their reports to
# text files. Run by scripts/test.sh after the test tree is built.
# JOBS caps the parallel build jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
BUILD=${BUILD_DIR:-build/test}
# At the test tree's depth (see below).
SUBDIR=${CONSUMER_BUILD_DIR:-$(dirname "$BUILD")/consumer}
INSTALLED=$SUBDIR-installed
PREFIX=$(mktemp -d)
OUT=$(mktemp -d)
trap 'rm -rf "$PREFIX" "$OUT"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# The add_subdirectory build compiles the libraries with the test tree's flags, from a folder at the
# same depth and with the same batch sources (MOR_UNITY_DIR): through one ccache (scripts/deps.sh
# installs it), with the paths taken relative to the repository and the folder left out of the
# hash, it takes the test tree's objects instead of building the libraries again.
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=1 CCACHE_DEPEND=${CCACHE_DEPEND:-1}
fi
cached() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"; }
# The libraries are sanitized: the programs link the sanitizers' run-time, that of the test tree's
# compiler, and take its linker.
SANITIZE_LINK="-fsanitize=address,undefined $(cached CMAKE_EXE_LINKER_FLAGS)"
TREE=(-DCMAKE_CXX_COMPILER="$(cached CMAKE_CXX_COMPILER)" "-DCMAKE_EXE_LINKER_FLAGS=$SANITIZE_LINK")

# The quick starts in the READMEs are these programs, whole.
python3 - <<'EOF'
import re, sys
bad = []
for readme in ["README.md", "ppreport/README.md", "lxreport/README.md", "exceptions/README.md"]:
    text = open(readme, encoding="utf-8").read()
    for path, block in re.findall(r"<!-- (tests/consumer/\S+) -->\n```[a-z]*\n(.*?)```", text, re.S):
        if open(path, encoding="utf-8").read() != block:
            bad.append(f"{readme}: the block of {path} differs from the file")
if bad:
    sys.exit("\n".join(bad))
EOF

cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null

# Every installed header as a program that names the include folder with -I sees them, all in one
# file: none warns with the warnings such programs turn on, and none leaves a macro that breaks
# another (Qt's headers are system headers there too).
find "$PREFIX/include/mivoreport" -name '*.h' -printf '%P\n' | LC_ALL=C sort |
  sed 's/.*/#include "&"/' >"$OUT/headers.cpp"
# shellcheck disable=SC2046
c++ -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Wshadow -Werror -I"$PREFIX/include/mivoreport" \
    $(pkg-config --cflags Qt6Widgets Qt6PrintSupport | sed 's/-I/-isystem /g') "$OUT/headers.cpp"
echo "installed headers: $(wc -l <"$OUT/headers.cpp") compile together without a warning"

# run <build folder>: both report programs write their report, with the texts it must hold; the
# program with its own rich-edit class has it lay out its rich text; the reporter's program ends an error nothing caught in the reporter's report, which names the function
# from the program's own debug data.
run() {
  for P in pp lx; do
    rm -f "$OUT/$P.db" "$OUT/$P.txt"
    "$1/${P}_quickstart" "$OUT/$P.db" file "$OUT/$P.txt"
    for Text in "Vendas por regi" "Total da regi" "200,50" "257,25" "gina 1"; do
      grep -q "$Text" "$OUT/$P.txt" || { echo "$1/${P}_quickstart: no \"$Text\" in its report" >&2; exit 1; }
    done
  done
  # The windowless program with its own rich-edit class: its class laid the rich text out.
  "$1/pp_richedit" "$OUT/rich.txt" >"$OUT/rich.log" 2>&1 && grep -q "Notas do trimestre" "$OUT/rich.txt" || {
    echo "$1/pp_richedit: its class laid out nothing, or the report lacks its title:" >&2
    cat "$OUT/rich.log" >&2
    exit 1
  }
  local Status=0
  env -u DISPLAY -u WAYLAND_DISPLAY XDG_STATE_HOME="$OUT/state" "$1/reporter_quickstart" fail >"$OUT/report.txt" 2>&1 ||
    Status=$?
  if [ "$Status" -ne 1 ] || ! grep -q "EInOutError" "$OUT/report.txt" || ! grep -q "|ReadOrders" "$OUT/report.txt"; then
    echo "$1/reporter_quickstart: no report of its error (status $Status):" >&2
    cat "$OUT/report.txt" >&2
    exit 1
  fi
}
# Found afresh in this run's prefix.
rm -rf "$INSTALLED"
cmake -S tests/consumer -B "$INSTALLED" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_PREFIX_PATH="$PREFIX" \
      "-DCMAKE_CXX_FLAGS=-Wall -Wextra -Werror" "${TREE[@]}" >/dev/null
cmake --build "$INSTALLED" -j"$JOBS"
run "$INSTALLED"
# The test tree's compiler, flags and batches, so that ccache serves the libraries' objects.
cmake -S tests/consumer -B "$SUBDIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMOR_SOURCE_DIR="$PWD" "${TREE[@]}" \
      "-DCMAKE_CXX_FLAGS_DEBUG=$(cached CMAKE_CXX_FLAGS_DEBUG)" "-DCMAKE_SHARED_LINKER_FLAGS=$(cached CMAKE_SHARED_LINKER_FLAGS)" \
      "-DCMAKE_MODULE_LINKER_FLAGS=$(cached CMAKE_MODULE_LINKER_FLAGS)" -DMOR_SANITIZE="$(cached MOR_SANITIZE)" \
      -DMOR_FUZZ="$(cached MOR_FUZZ)" -DMOR_FUZZ_COVERAGE="$(cached MOR_FUZZ_COVERAGE)" -DMOR_UNITY="$(cached MOR_UNITY)" \
      -DMOR_UNITY_DIR="$(cached MOR_UNITY_DIR)" \
      -DMOR_WERROR=ON >/dev/null
TIMEFORMAT='consumer-test.sh: the add_subdirectory build took %R s (processor: %U s user, %S s system)'
time cmake --build "$SUBDIR" -j"$JOBS"
run "$SUBDIR"
# Objects with debug information take gigabytes: gone once they passed (ccache keeps them).
rm -rf "$SUBDIR" "$INSTALLED"
echo "consumer project: built and run through the installed package and through add_subdirectory"
