#!/usr/bin/env bash
# The quick-start command builds only the two programs it may start, and the test command
# builds everything. Both scripts run in a copy of scripts/ with stand-ins for cmake, the
# package check and the programs, so that nothing is installed, built or started.
# Usage: runscript_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/tesu-runscript-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/repo/scripts" "$work/bin"
cp "$source_dir/scripts/run.sh" "$source_dir/scripts/build.sh" "$work/repo/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$work/repo/scripts/install-deps.sh"
# cmake logs its arguments; a build makes stand-ins of the two programs.
cat >"$work/bin/cmake" <<'STUB'
#!/bin/sh
echo "cmake $*" >>"$TESU_STUB_LOG"
if [ "$1" = "--build" ]; then
  mkdir -p build/desktop build/cli
  printf '#!/bin/sh\necho started "$0"\n' >build/desktop/tesu
  printf '#!/bin/sh\nexit 0\n' >build/cli/tesu-cli
  chmod +x build/desktop/tesu build/cli/tesu-cli
fi
STUB
chmod +x "$work/bin/cmake"
export PATH="$work/bin:$PATH" TESU_STUB_LOG="$work/cmake.log"

fail() { echo "runscript_test: $*" >&2; exit 1; }

(cd "$work" && DISPLAY=:99 bash "$work/repo/scripts/run.sh" >"$work/run.out" 2>&1) || fail "run.sh failed: $(cat "$work/run.out")"
grep -q "started $work/repo/build/desktop/tesu" "$work/run.out" || fail "run.sh did not start the program: $(cat "$work/run.out")"
builds=$(grep -c -- '--build' "$work/cmake.log" || true)
[ "$builds" -eq 1 ] || fail "run.sh built $builds times: $(cat "$work/cmake.log")"
grep -qx 'cmake --build build --target tesu tesu-cli' "$work/cmake.log" ||
  fail "run.sh builds more than the two programs: $(grep -- --build "$work/cmake.log")"

# Without targets the script builds everything (the test command's way).
: >"$work/cmake.log"
(cd "$work/repo" && bash scripts/build.sh >/dev/null) || fail "build.sh failed"
grep -qx 'cmake --build build' "$work/cmake.log" || fail "build.sh without targets: $(cat "$work/cmake.log")"
echo "runscript_test: run.sh builds tesu and tesu-cli only; build.sh alone builds everything"
