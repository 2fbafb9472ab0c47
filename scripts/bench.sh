#!/usr/bin/env bash
# Runs every benchmark in one go on a built tree (scripts/build.sh builds them): the engine, the
# desktop program (start-up, New Random, large pictures' previews, rounds of variations), and
# the command-line tool's batches. Figures are ratios and times side by side within each run;
# run it on an otherwise quiet machine. Usage: scripts/bench.sh [BUILD_DIR]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
bench=$build/bench

section() { printf '\n== %s ==\n' "$1"; }

section "engine (bench/engine_bench)"
"$bench/engine_bench" --benchmark_color=false

# The share of the fast engine's time spent in the maths library's functions (sin, cos, exp,
# log, pow, atan2, which give the reference's bits and are called as they are), from a profile
# of one thread rendering every tree; the rest is the engine's own work.
if command -v perf > /dev/null && perf_data=$(mktemp) &&
   perf record -q -o "$perf_data" -- "$bench/engine_bench" --fast-only --benchmark_color=false > /dev/null 2>&1; then
  section "engine time in the maths library (perf over bench/engine_bench --fast-only)"
  perf report -i "$perf_data" --stdio --sort dso 2>/dev/null |
    awk '$1 ~ /%$/ { share = $1 + 0; total += share; if ($2 ~ /^libm[.-]/) maths += share }
         END { if (total > 0) printf "maths library %.1f %%, the engine outside it %.1f %% of the samples\n", maths, total - maths }'
  rm -f "$perf_data"
fi

if [ -x "$bench/desktop_bench" ]; then
  section "desktop start-up (bench/desktop_bench --startup, five starts)"
  for _ in 1 2 3 4 5; do "$bench/desktop_bench" --startup 2>/dev/null; done
  section "large picture previews (bench/desktop_bench --previews)"
  "$bench/desktop_bench" --previews 2>/dev/null
  section "variations (bench/desktop_bench --variations)"
  "$bench/desktop_bench" --variations 2>/dev/null
fi

for tool in "$bench"/encode_bench; do
  [ -x "$tool" ] || continue
  section "encoding ($(basename "$tool"))"
  "$tool"
done

section "batches (bench/batch_bench)"
"$bench/batch_bench" "$build/cli/tesu-cli"
