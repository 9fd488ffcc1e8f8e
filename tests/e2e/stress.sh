#!/bin/sh
# The end-to-end tests under load: runs the e2e label RUNS times (default
# 10) at -j $(nproc) while half the cores are kept busy by CPU hogs, and
# prints each run's result and the tally; fails if any run failed. Each
# run's output goes to BUILD/stress/run-N.log.
# Usage: sh tests/e2e/stress.sh [RUNS] [BUILD]   (after a full build);
# HOGS=N sets the number of hogs.
set -eu
runs=${1:-10}
build=$(cd "${2:-$(dirname "$0")/../../build}" && pwd)
jobs=$(nproc)
hogs=${HOGS:-$((jobs / 2))}
mkdir -p "$build/stress"

pids=""
stop_hogs() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
}
trap stop_hogs EXIT
trap 'exit 130' INT TERM
i=0
while [ "$i" -lt "$hogs" ]; do
    sh -c 'while :; do :; done' &
    pids="$pids $!"
    i=$((i + 1))
done
echo "stress: $runs runs of ctest -L e2e -j $jobs with $hogs CPU hogs"

passed=0
failed=0
n=1
while [ "$n" -le "$runs" ]; do
    log="$build/stress/run-$n.log"
    start=$(date +%s)
    if ctest --test-dir "$build" -L e2e -j "$jobs" --output-on-failure > "$log" 2>&1; then
        passed=$((passed + 1))
        result=passed
    else
        failed=$((failed + 1))
        result="FAILED: $(grep -E '\*\*\*Failed|\*\*\*Timeout|Exception' "$log" | sed 's/.*e2e\./e2e./' | tr -s ' ' | tr '\n' ';')"
    fi
    echo "run $n: $result ($(($(date +%s) - start)) s, load average $(cut -d' ' -f1-3 /proc/loadavg))"
    n=$((n + 1))
done
echo "stress: $passed of $runs runs passed, $failed failed"
[ "$failed" -eq 0 ]
