#!/usr/bin/env bash
# Runs the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer, and the
# calculation-job stress test, the batch engine and the widget tests under ThreadSanitizer. Build folders: build-asan, build-tsan.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
# Optimised a little, with line tables only: the checked builds compile three times faster
# than with full debug information at -O2, and reports still name files and lines. The test
# files themselves are not optimised: that halves their build again.
checked_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" -DTESU_BUILD_BENCH=OFF
  -DTESU_TEST_FLAGS=-O0)

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: every test"
cmake -S . -B build-asan -G Ninja "${checked_flags[@]}" -DTESU_SANITIZE=address,undefined >/dev/null
cmake --build build-asan
# The random sequences of user actions run fewer sequences here: each action is many times
# slower under the checkers. The leak checker does not follow __tls_get_addr: with the image
# codecs' module loaded at run time (and Qt's thread-local data with it), the records it keeps
# of those blocks can be wrong on this system's C library, and it crashed at a test's exit
# depending on the program's layout alone. The blocks are ordinary heap blocks reachable from
# the thread's own data, so leaks from them are found all the same.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 TESU_MODEL_SEQUENCES=20 \
  ctest --test-dir build-asan --output-on-failure --timeout 900 -j "$(nproc)"

echo "-- AddressSanitizer stage done after $((SECONDS / 60)) min $((SECONDS % 60)) s"
echo "== ThreadSanitizer: calculation jobs under stress, and the desktop program's widget tests"
cmake -S . -B build-tsan -G Ninja "${checked_flags[@]}" -DTESU_SANITIZE=thread >/dev/null
cmake --build build-tsan --target render_thread_tests batch_tests widget_tests
# Qt's libraries are not built with the checker: their calls into it are not checked (see the
# file); widget tests that start tesu-cli fork while threads run.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$PWD/scripts/tsan-qt.supp"
build-tsan/tests/render/render_thread_tests --gtest_filter='JobStress*:*CalcJobMessages*:*CalcOutcome*:ThreadJobLifetime*:FastEngine*'
build-tsan/tests/batch/batch_tests
ctest --test-dir build-tsan -R widgettest --output-on-failure --timeout 900 -j "$(nproc)"
