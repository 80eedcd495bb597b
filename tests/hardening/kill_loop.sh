#!/bin/sh
# The kill loop at length: kills the program at random moments while it adds,
# modifies and deletes reservations through its window, ROUNDS times (300 by
# default), and checks the store after every kill. The test suite runs the
# same test with a few rounds.
#   tests/hardening/kill_loop.sh [ROUNDS] [BUILD_DIR]
set -e
cd "$(dirname "$0")/.."
rounds="${1:-300}"
build="${2:-build}"
[ -x "$build/tests/hardening_kill_test" ] || cmake --build "$build" --target hardening_kill_test
TABLORA_KILL_ROUNDS="$rounds" QT_QPA_PLATFORM=offscreen \
    "$build/tests/hardening_kill_test" --gtest_filter='KillLoopTest.*'
