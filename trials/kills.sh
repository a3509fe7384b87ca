#!/bin/bash
# Kills the line-mode shell with SIGKILL in the middle of long SET/ADD batches
# and checks that every confirmed update is in the folder afterwards; kills
# worklark-check --repair likewise.
# Options go to kills.py (--runs, --tasks, --lines, --seed). BUILD chooses
# the build folder (default: build).
set -euo pipefail
source "$(dirname "$0")/build_programs.sh"
exec python3 trials/kills.py "$@"
