#!/bin/sh
# The kill loop at length: kills the program at moments drawn from SEED while
# it adds, modifies and deletes reservations through its window, ROUNDS times
# (300 by default), and checks the store after every kill; then kills one Add,
# Modify and Delete after each of their writes in turn. The test suite runs
# the same tests with a few random rounds.
#   tests/hardening/kill_loop.sh [ROUNDS] [BUILD_DIR] [SEED]
set -e
cd "$(dirname "$0")/../.."
rounds="${1:-300}"
build="${2:-build}"
seed="${3:-20240314}"
[ -x "$build/tests/hardening_kill_test" ] || cmake --build "$build" --target hardening_kill_test
TABLORA_KILL_ROUNDS="$rounds" TABLORA_KILL_SEED="$seed" QT_QPA_PLATFORM=offscreen \
    "$build/tests/hardening_kill_test" --gtest_filter='KillLoopTest.*'
