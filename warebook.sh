#!/usr/bin/env bash
# Warebook's one entry for people and CI.
#   ./warebook.sh run    install what is needed, build, and start Warebook on
#                        the embedded demo database (needs a display)
#   ./warebook.sh test   install what is needed, build, and run the whole test
#                        suite on SQLite and on PostgreSQL, then again under
#                        AddressSanitizer and UndefinedBehaviorSanitizer
#   ./warebook.sh build  build only (build/bin)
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
# else, they name them and stop.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
JOBS=$(nproc)
[ "$JOBS" -gt 8 ] && JOBS=8

BUILD_PACKAGES="cmake ninja-build g++ pkg-config qt6-base-dev qt6-5compat-dev
  libqt6sql6-sqlite libqt6sql6-psql libgl-dev nettle-dev libsqlite3-dev
  libxlsxwriter-dev zlib1g-dev fonts-wqy-zenhei qt6-translations-l10n
  postgresql-client-15 libbenchmark-dev libpq-dev"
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

run_suite() { # build dir, engine
  (cd "$1" && WAREBOOK_TEST_ENGINE=$2 QT_QPA_PLATFORM=offscreen ctest -j"$JOBS" --output-on-failure --timeout 600)
}

case "${1:-}" in
  run)
    install_packages $BUILD_PACKAGES
    build build -DWAREBOOK_TESTS=OFF -DWAREBOOK_BENCH=OFF
    export WAREBOOK_HOME=${WAREBOOK_HOME:-$ROOT/home}
    build/bin/wbsetup demo
    # The report templates live in the program directory, and so do the
    # detail report plug-ins the main window loads from there.
    cp -ru Reports "$WAREBOOK_HOME/"
    cp -u build/bin/libVelquin.so build/bin/libDastrow.so "$WAREBOOK_HOME/"
    exec build/bin/Warebook
    ;;
  packages)
    echo $BUILD_PACKAGES $TEST_PACKAGES
    ;;
  build)
    install_packages $BUILD_PACKAGES
    build build -DWAREBOOK_BENCH=OFF
    ;;
  test)
    install_packages $BUILD_PACKAGES $TEST_PACKAGES
    build build -DWAREBOOK_BENCH=OFF
    run_suite build sqlite
    eval "$(scripts/pg-cluster.sh start)"
    trap 'scripts/pg-cluster.sh stop' EXIT
    run_suite build postgres
    # The sanitizer build builds only what its suite runs.
    TARGET=suite build build-asan -DWAREBOOK_SANITIZE=ON -DWAREBOOK_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 run_suite build-asan sqlite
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
