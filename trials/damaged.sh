#!/bin/bash
# Damages sound data files in many ways and runs the line-mode shell,
# worklark-check and worklark-check --repair on each, built with the
# sanitizers; then the full-screen program in tmux on damaged directories.
# Options go to damaged.py (--seed, --jobs). SANITIZE_BUILD chooses the
# sanitizer build folder (default: build-sanitize).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${SANITIZE_BUILD:-build-sanitize}"
log=$(mktemp)
if ! make --no-print-directory build BUILD="$build" \
    CMAKE_FLAGS="-DWORKLARK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug" >"$log" 2>&1; then
  cat "$log"
  rm -f "$log"
  exit 1
fi
rm -f "$log"
BUILD="$build" exec python3 trials/damaged.py "$@"
