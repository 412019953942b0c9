#!/usr/bin/env bash
# The start-up script queue of two builds, side by side: bench/queue/
# QueueDriver.cpp is compiled against each tree's built libraries (TREE/build/
# bin, as ./warebook.sh build leaves them), then every case runs on each
# engine alternately, A B A B, ROUNDS times (default 5), and the medians are
# printed with their ratio B / A. PostgreSQL is the server the
# WAREBOOK_TEST_PG_* variables name (eval "$(scripts/pg-cluster.sh start)");
# with WAREBOOK_TEST_PG_DIR set, each run also counts the ERROR lines the
# server wrote to its log meanwhile.
#
#   bench/queue-compare.sh /work/wt/df31cf9 . [ROUNDS] [CASE...]
#
# Cases: queue200 (200 queued one-line scripts), empty256k (one script of
# 262,144 empty statements), insert10mb (one script of about 10 MB, 46,000
# INSERTs). ENGINES="postgres" (or "sqlite") runs one engine only. No timed
# tests: this is run by hand, and its figures go into bench/README.md.
set -euo pipefail

[[ $# -ge 2 ]] || { sed -n '2,17p' "$0" >&2; exit 2; }
A=$(cd "$1" && pwd)
B=$(cd "$2" && pwd)
ROUNDS=${3:-5}
shift $(($# < 3 ? $# : 3))
CASES=("$@")
[[ ${#CASES[@]} -gt 0 ]] || CASES=(queue200 empty256k insert10mb)
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

compile() { # tree, output
  local tree=$1 out=$2
  # shellcheck disable=SC2046
  g++ -std=c++20 -O2 -fPIC -I"$tree" $(pkg-config --cflags Qt6Widgets Qt6Sql Qt6Xml) \
    "$HERE/queue/QueueDriver.cpp" -o "$out" \
    -L"$tree/build/bin" -Wl,-rpath,"$tree/build/bin" -lwarebook_core -lwarebook_database -lwarebook_platform \
    $(pkg-config --libs Qt6Widgets Qt6Sql Qt6Xml)
}
compile "$A" "$WORK/a"
compile "$B" "$WORK/b"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-10s %-9s %10s %10s %7s  %s\n' engine case "A ms" "B ms" "B/A" "ERROR lines A / B"
for engine in ${ENGINES:-sqlite postgres}; do
  for c in "${CASES[@]}"; do
    : >"$WORK/times-a"; : >"$WORK/times-b"; errors_a=; errors_b=
    for ((r = 0; r < ROUNDS; r++)); do
      for side in a b; do
        line=$("$WORK/$side" "$engine" "$c" 2>"$WORK/stderr") || {
          echo "$side $engine $c failed: $line" >&2; cat "$WORK/stderr" >&2; exit 1; }
        awk '{ print $3 }' <<<"$line" >>"$WORK/times-$side"
        errors=$(sed -E 's/.* ([-0-9]+) ERROR lines.*/\1/' <<<"$line")
        if [[ $side == a ]]; then errors_a+="$errors "; else errors_b+="$errors "; fi
      done
    done
    ma=$(median <"$WORK/times-a")
    mb=$(median <"$WORK/times-b")
    printf '%-10s %-9s %10s %10s %7s  %s/ %s\n' "$engine" "$c" "$ma" "$mb" \
      "$(awk -v a="$ma" -v b="$mb" 'BEGIN { printf "%.2fx", b / a }')" "$errors_a" "$errors_b"
  done
done
