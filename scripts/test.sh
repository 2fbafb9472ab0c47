#!/usr/bin/env bash
# Installs what is missing, builds Tesu and runs every test: the suite, the batch recipes on a
# one-node Slurm cluster, with Kubernetes' and GNU parallel's command lines, the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the job stress test under ThreadSanitizer,
# and the fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
elapsed() { echo "-- $1 done after $((SECONDS / 60)) min $((SECONDS % 60)) s"; }
bash scripts/install-deps.sh
elapsed "installing"
bash scripts/build.sh
elapsed "the build"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --timeout 600 -j "$(nproc)"
elapsed "the suite"

# The batch recipes for many machines: a real one-node Slurm cluster runs the job array of
# docs/, and the Kubernetes and GNU parallel command lines run on this machine.
bash scripts/slurm-test.sh build/cli/tesu-cli
bash scripts/batch-recipes-test.sh build/cli/tesu-cli
elapsed "the batch recipes"

# The reliability stages: sanitizers over the suite, then each fuzz target for a bounded time.
bash scripts/sanitize.sh
elapsed "the sanitizers"
bash scripts/fuzz.sh "${TESU_FUZZ_SECONDS:-25}"
elapsed "fuzzing"
