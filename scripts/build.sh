#!/usr/bin/env bash
# Configures and builds Tesu into build/ (CMake with Ninja).
set -euo pipefail
cd "$(dirname "$0")/.."
# The test files are built with little optimisation and line tables only (see tests/).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DTESU_TEST_FLAGS=-O1 -g1" >/dev/null
cmake --build build
