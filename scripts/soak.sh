#!/usr/bin/env bash
# Runs the random sequences of user actions against the desktop program (the model-based test
# tests/desktop/model) with fresh seeds, run after run, for MINUTES (default 30), and stops at
# the first failure, printing its seed and its shrunk sequence of actions. Builds the test into
# build/ first when needed. Exit status: 0 when no run failed, 1 on a failure, 2 for bad usage.
# Usage: scripts/soak.sh [MINUTES]
#   TESU_SOAK_SEQUENCES (default 50) sequences of up to TESU_SOAK_ACTIONS (default 60) actions a run.
set -euo pipefail
cd "$(dirname "$0")/.."
minutes="${1:-30}"
[[ "$minutes" =~ ^[0-9]+$ ]] && [ "$minutes" -gt 0 ] || { echo "usage: scripts/soak.sh MINUTES" >&2; exit 2; }
sequences="${TESU_SOAK_SEQUENCES:-50}"
actions="${TESU_SOAK_ACTIONS:-60}"

bash scripts/build.sh usersequences_modeltest >/dev/null
# A copy of its own: a build while the soak runs does not change the program under test.
work=$(mktemp -d "${TMPDIR:-/tmp}/tesu-soak-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp build/tests/desktop/model/usersequences_modeltest "$work/"
export QT_QPA_PLATFORM=offscreen
# How soon the program must answer after each action (milliseconds); the soak runs alone.
export TESU_MODEL_ANSWER_MS="${TESU_MODEL_ANSWER_MS:-2000}"

end=$((SECONDS + minutes * 60))
runs=0
while [ "$SECONDS" -lt "$end" ]; do
  seed=$(od -An -N8 -tu8 /dev/urandom | tr -d ' ')
  runs=$((runs + 1))
  # A run that hangs is a failure too: no run of this size takes a quarter of an hour.
  if ! RC_PARAMS="seed=$seed max_success=$sequences max_size=$actions" \
       timeout 900 "$work/usersequences_modeltest" >"$work/run.log" 2>&1; then
    grep -v -e 'does not support propagateSizeHints' -e 'XDG_RUNTIME_DIR' "$work/run.log" | tail -80
    echo "soak: run $runs failed after $((SECONDS / 60)) min (seed $seed; a status of 124 means it hung)"
    echo "soak: to run it again: RC_PARAMS=\"seed=$seed max_success=$sequences max_size=$actions\" build/tests/desktop/model/usersequences_modeltest"
    exit 1
  fi
  echo "soak: run $runs (seed $seed): $sequences sequences passed, $(grep -o '[0-9]* actions done' "$work/run.log")"
done
echo "soak: $runs runs of $sequences sequences of up to $actions actions passed in $minutes min"
