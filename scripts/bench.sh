#!/bin/sh
# Sets up and builds as scripts/setup.sh does, then runs every benchmark:
# the play tick and play frame (headless, Google Benchmark), the game's
# frame rate in play against a bare stretching loop, and the logic ticks
# per second, both under an Xvfb of its own. Prints a table of figures;
# nothing is asserted.
# Usage: scripts/bench.sh [build-dir] [options of tests/bench/run_bench.py]
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build"
case "${1:-}" in
    ""|-*) ;;
    *) build=$1; shift ;;
esac

"$repo/scripts/setup.sh" "$build"
cmake --build "$build" -j "$(nproc)" --target benchmarks
exec python3 "$repo/tests/bench/run_bench.py" --build "$build" "$@"
