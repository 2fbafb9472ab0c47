#!/usr/bin/env bash
# Installs what is missing, builds Tesu and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
echo "A new random expression:"
exec ./build/cli/tesu-cli random "$@"
