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

# The share of the fast engine's time spent in the transcendental functions (sin, cos, atan2 of
# the maths library, which give the reference's bits and are called as they are; exp, log and
# pow four values at a time with the same bits, libmlanes.h), from a profile of one thread
# rendering every tree; the rest is the engine's own work.
if command -v perf > /dev/null; then
  perf_data=$(mktemp)
  section "engine time in the transcendental functions (perf over bench/engine_bench --fast-only)"
  if perf record -q -o "$perf_data" -- "$bench/engine_bench" --fast-only --benchmark_color=false > /dev/null 2>&1; then
    perf report -i "$perf_data" --stdio --no-children --sort dso,sym 2>/dev/null |
      awk '$1 ~ /%$/ { share = $1 + 0; total += share; if ($2 ~ /^libm[.-]/) library += share; else if ($0 ~ /libmlanes::/) lanes += share }
           END { if (total > 0) printf "maths library %.1f %%, exp, log and pow four at a time %.1f %%, the engine outside them %.1f %% of the samples\n", library, lanes, total - library - lanes }'
  else
    echo "perf could not record here (perf_event_paranoid?)"
  fi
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
