#!/usr/bin/env bash
# Installs what is missing, builds Tesu and runs every test: the suite, the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the job stress test under ThreadSanitizer,
# and the fuzz targets for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --timeout 600 -j "$(nproc)"

# The reliability stages: sanitizers over the suite, then each fuzz target for a bounded time.
bash scripts/sanitize.sh
bash scripts/fuzz.sh "${TESU_FUZZ_SECONDS:-45}"
