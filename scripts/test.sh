#!/bin/sh
# Sets up, builds and runs every test: headless logic tests and the real
# game under Xvfb. Fails when any test fails.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/scripts/setup.sh"
cd "$repo/build"
ctest --output-on-failure -j "$(nproc)"
