#!/bin/bash
# Kills the line-mode shell with SIGKILL in the middle of long SET/ADD batches
# and checks that every confirmed update is in the folder afterwards.
# Options go to kills.py (--runs, --tasks, --lines, --seed). BUILD chooses
# the build folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
export BUILD="${BUILD:-build}"
[ -f "$BUILD/build.ninja" ] || cmake -S . -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" --target worklark worklark-check trials_folder >/dev/null
exec python3 trials/kills.py "$@"
