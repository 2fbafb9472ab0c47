#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs each for SECONDS (default 60) on a copy of its seed corpus. Fails on any finding;
# the input that caused it is left in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESU_BUILD_TESTS=OFF -DTESU_BUILD_BENCH=OFF -DTESU_BUILD_FUZZERS=ON \
  -DTESU_SANITIZE=address,undefined >/dev/null
cmake --build build-fuzz --target fuzz_reader fuzz_engines fuzz_labels
mkdir -p build-fuzz/findings
status=0
for target in fuzz_reader fuzz_engines fuzz_labels; do
  corpus="build-fuzz/corpus-$target"
  mkdir -p "$corpus"
  if [ "$target" = fuzz_labels ]; then
    cp -n tests/fuzz/corpus/labels/* tests/fuzz/regressions/labels/* "$corpus"/ 2>/dev/null || true
  else
    cp -n tests/fuzz/corpus/reader/* tests/fuzz/regressions/* "$corpus"/ 2>/dev/null || true
  fi
  echo "== $target for ${seconds}s"
  if ! "build-fuzz/tests/fuzz/$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix=build-fuzz/findings/ -print_final_stats=1 "$corpus" > "build-fuzz/$target.log" 2>&1; then
    echo "$target found a problem:"; tail -40 "build-fuzz/$target.log"; status=1
  else
    grep -E 'stat::number_of_executed_units|Done' "build-fuzz/$target.log" | tail -2
  fi
done
exit $status
