#!/usr/bin/env bash
# Configures and builds Tesu into build/ (CMake with Ninja): the targets named on the command
# line (such as tesu and tesu-cli), or everything, tests included, when none is named.
set -euo pipefail
cd "$(dirname "$0")/.."
# Optimised, with line tables for profiles and backtraces; the test files with little
# optimisation (see tests/).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  "-DTESU_TEST_FLAGS=-O1 -g1" >/dev/null
if [ "$#" -gt 0 ]; then
  cmake --build build --target "$@"
else
  cmake --build build
fi
