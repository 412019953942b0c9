#!/usr/bin/env bash
# Warebook's one entry for people and CI.
#   ./warebook.sh run    install what is needed, build, and start Warebook on
#                        the embedded demo database (needs a display)
#   ./warebook.sh test   install what is needed, build, and run the whole test
#                        suite on SQLite and on PostgreSQL, then again under
#                        AddressSanitizer and UndefinedBehaviorSanitizer; a
#                        suite that runs fewer tests than the test programs
#                        declare fails; a suite that fails does not stop the
#                        others; the end names each suite's result (passed,
#                        failed, not run and why) and lists the skipped tests
#                        with the reasons they gave; it fails when any suite
#                        failed or did not run
#   ./warebook.sh build  build only, what "test" runs (build/bin)
#   ./warebook.sh bench  install what is needed, build, generate a database of
#                        100,000 goods on SQLite and on PostgreSQL (a
#                        throw-away cluster unless WAREBOOK_TEST_PG_HOST names
#                        a server) and run the benchmarks; without arguments
#                        the speed table of bench/README.md is written anew
#                        from the run; arguments after "bench" go to Google
#                        Benchmark (--benchmark_filter=...) and leave it alone
#   ./warebook.sh packages
#                        print the Debian packages the other commands install
# Run as root, the commands install the packages they miss; run by anyone
# else, they name them and stop. They build and test with as many jobs as
# the machine has cores, at most 8, or WAREBOOK_JOBS.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
JOBS=${WAREBOOK_JOBS:-$(nproc)}
if ! [[ $JOBS =~ ^[1-9][0-9]*$ ]]; then
  echo "WAREBOOK_JOBS must be a whole number above 0, not \"$JOBS\"" >&2
  exit 2
fi
[ -z "${WAREBOOK_JOBS:-}" ] && [ "$JOBS" -gt 8 ] && JOBS=8

BUILD_PACKAGES="cmake ninja-build g++ pkg-config qt6-base-dev qt6-5compat-dev
  libqt6sql6-sqlite libqt6sql6-psql libgl-dev nettle-dev libsqlite3-dev
  libxlsxwriter-dev zlib1g-dev fonts-wqy-zenhei qt6-translations-l10n
  postgresql-client-15 libbenchmark-dev libpq-dev libpg-query-dev"
TEST_PACKAGES="libgtest-dev libgmock-dev poppler-utils unzip postgresql-15 iproute2 pgbouncer"

install_packages() {
  local missing=()
  for p in $*; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    # Only root installs; anyone else learns what to ask for, before a build
    # that would fail further on.
    if [ "$(id -u)" -ne 0 ]; then
      echo "Missing packages: ${missing[*]}" >&2
      echo "Install them as root, e.g.: sudo apt-get install ${missing[*]}" >&2
      exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# Sources compiled in batches, and line tables for debug information (file
# and line in backtraces and sanitizer reports): a whole build in a fraction
# of the time.
build() { # build dir, extra cmake arguments; TARGET names one target to build
  local dir=$1; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWAREBOOK_UNITY=ON \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    "$@" >/dev/null
  cmake --build "$dir" -j"$JOBS" ${TARGET:+--target "$TARGET"}
}

# How many tests the test programs of a build declare, each folder of tests/
# one program, disabled ones too: the number every suite must run. Counted
# from the programs themselves, so a program missing from the build, or a
# list CTest kept from an earlier build or filter, cannot pass for the whole.
declared_tests() { # build dir
  local folder program listing total=0 said=$1/Testing/listing-errors.txt
  mkdir -p "$1/Testing"
  for folder in $(cd "$ROOT/tests" && find . -name '*_test.cpp' -printf '%h\n' | sort -u); do
    folder=${folder#./}
    program=$1/bin/${folder//\//_}_tests
    if ! listing=$(env -u GTEST_FILTER QT_QPA_PLATFORM=offscreen "$program" --gtest_list_tests 2>"$said"); then
      echo "The test program $program of tests/$folder cannot list its tests:" >&2
      cat "$said" >&2
      return 1
    fi
    total=$((total + $(grep -c '^  ' <<<"$listing" || true)))
  done
  echo "$total"
}

# The suites of "test", in the order they run, and what became of each:
# "not run: why" until it starts, "did not finish" while it runs, then
# "passed" or "failed: why".
SUITE_ORDER=("SQLite" "PostgreSQL" "SQLite sanitizer")
declare -A SUITE_FATE=() SUITE_JUNIT=()
DECLARED=       # the number of tests every suite must run
SUITE_NAMES=    # the sorted test names of the first suite that ran them all

# Runs one suite and says what became of it in SUITE_FATE; false when it
# failed. It stops nothing else: the caller goes on with the next suite.
run_suite() { # build dir, engine, the suite's name
  local junit=$ROOT/$1/Testing/suite-$2.xml status=0
  mkdir -p "$1/Testing"
  rm -f "$junit"
  SUITE_JUNIT[$3]=$junit
  SUITE_FATE[$3]="did not finish"
  # A skipped test is reported with the rest of its output, so CTest keeps
  # more of it than its default, where the reason is found.
  (cd "$1" && env -u GTEST_FILTER WAREBOOK_TEST_ENGINE=$2 QT_QPA_PLATFORM=offscreen \
    ctest -j"$JOBS" --output-on-failure --timeout 600 --no-tests=error \
      --test-output-size-failed 1048576 --output-junit "$junit") || status=$?
  # Every suite runs each declared test once (passed, failed, skipped or
  # disabled), and all of them the same tests.
  local ran failed names=$junit.names
  ran=$(grep -c '<testcase ' "$junit" 2>/dev/null || true)
  failed=$(grep -c '<testcase [^>]*status="fail"' "$junit" 2>/dev/null || true)
  if [ "$ran" != "$DECLARED" ]; then
    echo "The $3 suite ran ${ran:-0} tests, but the test programs declare $DECLARED." >&2
    SUITE_FATE[$3]="failed: it ran ${ran:-0} tests, the test programs declare $DECLARED"
    return 1
  fi
  grep -o '<testcase name="[^"]*"' "$junit" | sort >"$names"
  if [ -z "$SUITE_NAMES" ]; then
    SUITE_NAMES=$names
  elif ! cmp -s "$SUITE_NAMES" "$names"; then
    echo "The $3 suite ran other tests than the first suite:" >&2
    diff "$SUITE_NAMES" "$names" | grep '^[<>]' | head -20 >&2 || true
    SUITE_FATE[$3]="failed: it ran other tests than the first suite"
    return 1
  fi
  if [ "$status" -ne 0 ]; then
    SUITE_FATE[$3]="failed: ${failed:-0} of $ran tests failed (CTest's status $status)"
    return 1
  fi
  SUITE_FATE[$3]="passed"
}

# At the end of a test run, what became of each suite (passed, failed or
# not run, and why), then each suite's counts and its skipped tests,
# grouped by the reason GoogleTest gave (the lines after "file:line:
# Skipped" in the test's output), so that a skip hiding a broken set-up is
# seen.
report_suites() {
  local name junit
  echo
  echo "Suites:"
  for name in "${SUITE_ORDER[@]}"; do
    echo "  $name suite: ${SUITE_FATE[$name]:-not run}"
  done
  echo
  echo "Skipped tests, with their reasons:"
  for name in "${SUITE_ORDER[@]}"; do
    # A suite that did not run, or did not finish, was named above.
    junit=${SUITE_JUNIT[$name]:-}
    [ -n "$junit" ] && [ -s "$junit" ] || continue
    awk -v suite="$name" '
      function unescape(t) {
        gsub(/&lt;/, "<", t); gsub(/&gt;/, ">", t); gsub(/&quot;/, "\"", t); gsub(/&apos;/, "\047", t)
        gsub(/&amp;/, "\\&", t)
        return t
      }
      /<testcase / {
        test = $0; sub(/.*<testcase name="/, "", test); sub(/".*/, "", test); test = unescape(test)
        status = $0; sub(/.*status="/, "", status); sub(/".*/, "", status)
        total++
        if (status == "disabled") { disabled++; off = off (off == "" ? "" : ", ") test }
        if (status == "fail") failed++
        inside = (status == "notrun"); grab = 0; found = 0; reason = ""
        next
      }
      inside && /: Skipped$/ { grab = 1; found = 1; next }
      inside && grab && /^\[  SKIPPED \]/ { grab = 0; next }
      inside && grab {
        line = unescape($0); sub(/[ \t\r]+$/, "", line)
        if (line != "") reason = reason (reason == "" ? "" : " ") line
        next
      }
      inside && /<\/testcase>/ {
        if (reason == "") reason = found ? "(no reason given)" : "(no reason in the output CTest kept)"
        if (!(reason in tests)) order[++reasons] = reason
        tests[reason] = tests[reason] (tests[reason] == "" ? "" : ", ") test
        count[reason]++; skipped++; inside = 0
      }
      END {
        printf "  %s suite: %d tests, %d skipped, %d failed, %d disabled\n", suite, total, skipped, failed, disabled
        for (i = 1; i <= reasons; i++)
          printf "    %s (%d): %s\n", order[i], count[order[i]], tests[order[i]]
        if (disabled) printf "    disabled, run only by name: %s\n", off
      }' "$junit"
  done
}

case "${1:-}" in
  run)
    install_packages $BUILD_PACKAGES
    build build -DWAREBOOK_TESTS=OFF -DWAREBOOK_BENCH=OFF
    export WAREBOOK_HOME=${WAREBOOK_HOME:-$ROOT/home}
    # The database, and beside it the report templates and the detail
    # report plug-ins, which the program reads from its directory.
    build/bin/wbsetup demo
    exec build/bin/Warebook
    ;;
  packages)
    echo $BUILD_PACKAGES $TEST_PACKAGES
    ;;
  build)
    # What "test" builds, whatever an earlier command left in build/'s cache.
    install_packages $BUILD_PACKAGES $TEST_PACKAGES
    build build -DWAREBOOK_TESTS=ON -DWAREBOOK_BENCH=OFF
    ;;
  test)
    install_packages $BUILD_PACKAGES $TEST_PACKAGES
    # "run" leaves the tests switched off in build/'s cache: every command
    # says what it needs.
    build build -DWAREBOOK_TESTS=ON -DWAREBOOK_BENCH=OFF
    DECLARED=$(declared_tests build)
    if [ "$DECLARED" -eq 0 ]; then
      echo "The test programs declare no tests." >&2
      exit 1
    fi
    PG_CLUSTER=
    for name in "${SUITE_ORDER[@]}"; do
      SUITE_FATE[$name]="not run: the command ended before it"
    done
    trap 'report_suites; [ -z "$PG_CLUSTER" ] || scripts/pg-cluster.sh stop' EXIT
    # A suite that fails stops none of the others: each one's result is
    # said at the end, and any failure fails the command.
    FAILED=0
    run_suite build sqlite SQLite || FAILED=1
    if PG_EXPORTS=$(scripts/pg-cluster.sh start); then
      eval "$PG_EXPORTS"
      PG_CLUSTER=1
      run_suite build postgres PostgreSQL || FAILED=1
    else
      SUITE_FATE[PostgreSQL]="not run: the throw-away PostgreSQL cluster did not start"
      FAILED=1
    fi
    # The sanitizer build builds only what its suite runs.
    if TARGET=suite build build-asan -DWAREBOOK_SANITIZE=ON -DWAREBOOK_TESTS=ON -DWAREBOOK_BENCH=OFF; then
      ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 run_suite build-asan sqlite "SQLite sanitizer" \
        || FAILED=1
    else
      SUITE_FATE["SQLite sanitizer"]="not run: its build failed"
      FAILED=1
    fi
    exit "$FAILED"
    ;;
  bench)
    shift
    install_packages $BUILD_PACKAGES $TEST_PACKAGES
    build build -DWAREBOOK_BENCH=ON
    if [ -z "${WAREBOOK_TEST_PG_HOST:-}" ]; then
      eval "$(scripts/pg-cluster.sh start)"
      trap 'scripts/pg-cluster.sh stop' EXIT
    fi
    if [ $# -eq 0 ]; then
      # A whole run: its table replaces the one in bench/README.md.
      set -- --readme="$ROOT/bench/README.md"
    fi
    QT_QPA_PLATFORM=offscreen build/bin/warebook_bench "$@"
    ;;
  *)
    echo "usage: $0 run | test | build | bench | packages" >&2
    exit 2
    ;;
esac
