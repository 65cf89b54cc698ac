#!/usr/bin/env bash
# Builds the tree with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# the layout, preparation, command-line, PDF and painting suites, the hostile
# documents and the fuzz targets under them. Not part of CI, and long: a cold
# sanitizer build compiles about 1,000 files at a quarter of their plain speed
# (src/css/props/property.cpp alone needs 4.5 GB and several minutes); on a
# machine shared by eight builds, four jobs had not finished the program after
# 70 minutes. Objects kept in $BUILD and ccache make a second run incremental.
# Measured on this 8-core machine at a load of 13-18 (six other builds), -j3:
# objects take 20-170 s each (about 3 a minute); from about 300 built objects,
# the table tests took 1,929 s (89 steps), then flex 498 s, block 799 s,
# the bidi conformance 98 s; the program still lacked 110 objects. Suites
# under the sanitizers: table 35 s, flex 38 s, block 23 s, bidi 48 s.
#
#   scripts/asan-check.sh [build|suites|docs|fuzz|all]...   (default: all)
#
# Environment: JOBS (parallel compiles, default 4), BUILD (default build-asan),
# ZELVAR_SHARED_DIR (the shared conformance data, passed to CMake when set;
# without it the tests that need the data skip),
# FUZZ_BUILD (default build-fuzz, clang 16), FUZZ_SECONDS (per target, default 60;
# one input may take 120 s: paint_page's own 100,000-deep chain takes about 30),
# DOC_TIMEOUT (seconds per hostile document, default 900), DOCS (a pattern
# choosing the hostile documents by name, default all), SUITES (the test programs to run,
# default all), SUITE_TIMEOUT (seconds per test program, default 3600; exit
# 124 when it stops one); GTEST_FILTER narrows the tests. Sanitizer reports end
# the program that finds them (halt_on_error); every log is kept in
# $BUILD/asan-logs, and the closing summary lists the runs that reported.
set -uo pipefail
cd "$(dirname "$0")/.."
src=$PWD
JOBS=${JOBS:-4}
BUILD=${BUILD:-build-asan}
FUZZ_BUILD=${FUZZ_BUILD:-build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
DOC_TIMEOUT=${DOC_TIMEOUT:-900}
SUITE_TIMEOUT=${SUITE_TIMEOUT:-3600}
DOCS=${DOCS:-*}
logs=$src/$BUILD/asan-logs
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$src/scripts/lsan-suppressions.txt:print_suppressions=0}

# In the order they are built: the deep-nesting tests of table, flex and
# block layout need the fewest files, then the page furniture's and the
# paginator's golden and hostile documents; a build under load may not
# reach the last ones in an afternoon. The program itself comes after them
# (BUILD_FIRST=zelvar puts it first).
test_targets="zelvar_tests_pack_table zelvar_tests_pack_flex zelvar_tests_pack_block zelvar_tests_pack_furniture
  conformance_prepack_bidi zelvar_tests_pack_knuth zelvar_tests_pack_breakers zelvar_tests_pack_pagination
  zelvar_tests_prepack zelvar_tests_cli zelvar_tests_writepdf zelvar_tests_paint zelvar_tests_hyph
  zelvar_tests_pack_para zelvar_tests_gir zelvar_tests_pack_totalfit zelvar_tests_css_props"

stage_build() {
  # -O1 keeps the stacks readable; -g1 (line tables) keeps the statically
  # linked test programs small.
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Asan -DCMAKE_CXX_FLAGS_ASAN="-O1 -g1" \
    -DCMAKE_C_FLAGS_ASAN="-O1 -g1" -DZELVAR_SANITIZE=ON \
    ${ZELVAR_SHARED_DIR:+-DZELVAR_SHARED_DIR="$ZELVAR_SHARED_DIR"} >/dev/null || return 1
  # One program at a time: a build stopped part way leaves the programs it
  # finished ready for the other stages, where one ninja over every target
  # would finish them all near the end.
  local t start failed=""
  for t in ${BUILD_FIRST:-} $test_targets zelvar; do
    start=$SECONDS
    cmake --build "$BUILD" -j"$JOBS" --target "$t" || failed="$failed $t"
    echo "== built $t ($((SECONDS - start)) s)"
  done
  [ -z "$failed" ] || { echo "build failed:$failed"; return 1; }
}

stage_suites() {
  mkdir -p "$logs"
  # One test program at a time, all its tests in one process: under the
  # sanitizers a process start is dear. A sanitizer report ends the program,
  # so its log's last test is the one that reported.
  for exe in ${SUITES:-$test_targets}; do
    local path start=$SECONDS
    path=$(find "$BUILD/tests" -name "$exe" -type f -perm -u+x | head -1)
    [ -n "$path" ] || { echo "$exe: not built"; continue; }
    ZELVAR_SOURCE_DIR=$src timeout "$SUITE_TIMEOUT" "$path" >"$logs/suite-$exe.log" 2>&1
    echo "$exe: exit $?, $(grep -E '^\[  (PASSED|FAILED|SKIPPED) +\] [0-9]+ test' "$logs/suite-$exe.log" |
      paste -sd' '), $(grep -c -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$logs/suite-$exe.log") \
sanitizer reports ($((SECONDS - start)) s)"
    # Time limits written for plain builds fail here without a report.
    grep -o -E '^\[  FAILED  \] [A-Za-z_][A-Za-z_0-9/.]*' "$logs/suite-$exe.log" | sort -u | sed 's/^/  /'
  done
}

stage_docs() {
  mkdir -p "$logs/docs"
  /usr/bin/python3 scripts/hostile-docs.py "$logs/docs" || return 1
  local doc name limit result
  for doc in "$logs"/docs/$DOCS.html; do
    [ -e "$doc" ] || { echo "no hostile document matches $DOCS"; continue; }
    name=$(basename "$doc" .html)
    limit=$DOC_TIMEOUT
    rm -f "$logs/docs/$name.pdf"
    /usr/bin/time -f "$name: exit %x, %e s, %M KB" timeout "$limit" "$BUILD/prefix/bin/zelvar" "$doc" \
      -o "$logs/docs/$name.pdf" >"$logs/docs/$name.log" 2>&1
    result=$(tail -1 "$logs/docs/$name.log")
    case $result in *"exit 124,"*) result="$result, not run to the end (time limit $limit s)" ;; esac
    [ -s "$logs/docs/$name.pdf" ] && result="$result, PDF written" || result="$result, no PDF"
    echo "$result, $(grep -c -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$logs/docs/$name.log") sanitizer reports"
  done
}

stage_fuzz() {
  mkdir -p "$logs/fuzz"
  # clang 14 cannot compile the tree; clang 16 is packaged in Debian 12.
  command -v clang++-16 >/dev/null || scripts/install-deps.sh --fuzz || return 1
  CC=clang-16 CXX=clang++-16 cmake -S . -B "$FUZZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Asan -DCMAKE_CXX_FLAGS_ASAN="-O1 -g1" \
    -DCMAKE_C_FLAGS_ASAN="-O1 -g1" -DZELVAR_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null || return 1
  local targets=${FUZZ_TARGETS:-$(ls fuzz/*.cpp | xargs -n1 basename | sed 's/\.cpp$//')}
  for t in $targets; do
    cmake --build "$FUZZ_BUILD" -j"$JOBS" --target "$t" >"$logs/fuzz/$t-build.log" 2>&1 || {
      echo "$t: build failed (see $logs/fuzz/$t-build.log)"; continue; }
    local corpus=$logs/fuzz/$t-corpus
    mkdir -p "$corpus"
    local seeds=""
    [ -d "fuzz/seeds/$t" ] && seeds="fuzz/seeds/$t"
    # A crashing input is kept beside the target's log, not in the tree.
    "$FUZZ_BUILD/fuzz/$t" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=4096 -timeout=120 \
      -artifact_prefix="$logs/fuzz/$t-" "$corpus" $seeds \
      >"$logs/fuzz/$t.log" 2>&1
    echo "$t: exit $?, $(grep -c -E 'ERROR: (Address|Leak)Sanitizer|runtime error:|ERROR: libFuzzer' \
      "$logs/fuzz/$t.log") reports, $(grep -o 'stat::number_of_executed_units: [0-9]*' "$logs/fuzz/$t.log" |
      grep -o '[0-9]*$' || tail -1 "$logs/fuzz/$t.log") runs"
  done
}

stages=${*:-all}
[ "$stages" = all ] && stages="build suites docs fuzz"
for s in $stages; do
  start=$SECONDS
  echo "== $s"
  "stage_$s"
  echo "== $s took $((SECONDS - start)) s"
done
# A fuzz target's crash without a sanitizer report (an uncaught exception,
# a deadly signal) counts too, as it does on the target's own line.
echo "== runs with sanitizer or fuzzer reports:"
grep -l -r -E 'ERROR: (Address|Leak)Sanitizer|runtime error:|ERROR: libFuzzer' "$logs" 2>/dev/null || echo "none"
