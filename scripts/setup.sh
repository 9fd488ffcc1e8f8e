#!/bin/sh
# Installs what building and testing Zandrel needs on Debian, then builds.
# Safe to run again: packages already present are not reinstalled, and the
# build is incremental. Usage: scripts/setup.sh [build-dir]
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$repo/build"}

packages="liballegro4-dev libx11-dev cmake g++ make pkg-config binutils libgtest-dev \
libbenchmark-dev xvfb xdotool x11-utils libxdamage1 imagemagick python3"

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
fi

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j "$(nproc)"
