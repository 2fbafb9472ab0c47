#!/usr/bin/env bash
# Makes the strip of pictures that the README shows, from fixed seeds and the default
# generation settings, so that anyone can make them again: docs/strip/seed-S.png (the
# pictures carry their expressions). Usage: scripts/readme-pictures.sh [BUILD_DIR]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
cli=$build/cli/tesu-cli
out=$repo/docs/strip
seeds=(11 24 57 102 107 109)

[ -x "$cli" ] || { echo "readme-pictures: $cli is not built (bash scripts/build.sh)" >&2; exit 1; }
mkdir -p "$out"
for seed in "${seeds[@]}"; do
  "$cli" random --seed "$seed" --default-settings --skip-dull \
    -o "$out/seed-$seed.tesu" --render "$out/seed-$seed.png" --size 160x160 --antialias -q
done
echo "readme-pictures: ${#seeds[@]} pictures in docs/strip"
