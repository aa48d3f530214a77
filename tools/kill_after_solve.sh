#!/bin/sh
# The long kill test: solves a level and kills the game (SIGKILL) right after the frame with the
# level-complete screen is presented, ROUNDS times (every other round with the store locked by
# another program), then checks that the solved level was saved each time. The test suite runs the
# same test with 4 rounds.
#
#   tools/kill_after_solve.sh [BUILD_DIR] [ROUNDS]     # defaults: build, 200
set -eu
build=${1:-build}
rounds=${2:-200}
WS_KILL_ROUNDS=$rounds exec "$build/test_e2e" --gtest_filter='Durability.ASolvedLevelSurvivesAKillRightAfterItsCompleteScreenIsShown'
