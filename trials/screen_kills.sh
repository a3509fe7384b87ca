#!/bin/bash
# Kills the full-screen program with SIGKILL in the middle of its long
# commands (in tmux) and counts every task and memo afterwards.
# Options go to screen_kills.py (--tasks, --kills, --commands, --seed). BUILD
# chooses the build folder (default: build).
set -euo pipefail
source "$(dirname "$0")/build_programs.sh"
exec python3 -u trials/screen_kills.py "$@"
