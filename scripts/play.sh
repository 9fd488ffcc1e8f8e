#!/bin/sh
# Sets up, builds and starts the game. It reads "config.cfg" from the
# folder it is started in (here: the repository's top folder).
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/scripts/setup.sh"
cd "$repo"
exec "$repo/build/zandrel"
