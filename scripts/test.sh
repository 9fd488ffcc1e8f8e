#!/bin/sh
# Sets up, builds and runs every test: headless logic tests, replays, a soak
# of random play, and the real game under Xvfb; then the headless tests, the
# soak and the real game's outside faults again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
# Fails when any test fails.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$repo/scripts/setup.sh"
(cd "$repo/build" && ctest --output-on-failure -j "$jobs")

cmake -S "$repo" -B "$repo/build-asan" -DZANDREL_SANITIZE=ON > /dev/null
cmake --build "$repo/build-asan" -j "$jobs"
(cd "$repo/build-asan" && ctest -L "unit|soak|faults" --output-on-failure -j "$jobs")
