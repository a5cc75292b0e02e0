#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer
# (leak checking included) in its own build directory, then run by CTest.
#
#   bash scripts/sanitize.sh             build into build-asan/ and run every test
#   bash scripts/sanitize.sh -R store    arguments after the first go to ctest
#
# Any report of a sanitizer fails the test that caused it, and so the script.
# QUORLE_ASAN_BUILD_DIR changes the directory, QUORLE_JOBS the parallelism,
# QUORLE_WERROR=1 makes warnings errors (as CI does).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUORLE_ASAN_BUILD_DIR:-"$here/build-asan"}
jobs=${QUORLE_JOBS:-$(nproc)}
werror=OFF
[ "${QUORLE_WERROR:-}" = 1 ] && werror=ON

# The test binaries already run while building (CTest asks each for its
# cases), so the options hold for the build as well.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=${LSAN_OPTIONS:-}

# Without the desktop window: Qt's own libraries are not built with the
# sanitizers, and its leaks of what lives as long as the process would be
# reported as the window's. Its tests run in the normal build.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORLE_SANITIZE=ON \
  -DQUORLE_BENCH=OFF -DQUORLE_WINDOW=OFF -DQUORLE_WERROR=$werror >/dev/null
cmake --build "$build" --parallel "$jobs"

cd "$build"
ctest --output-on-failure --parallel "$jobs" "$@"
