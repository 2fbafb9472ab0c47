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
