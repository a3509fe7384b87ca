#!/bin/bash
# The line-mode shell, worklark-check and the full-screen program with small
# file-size limits (ulimit -f) and on a tiny full tmpfs (mounted when we may;
# skipped with a message otherwise). Options go to full_disk.py (--seed).
# BUILD chooses the build folder (default: build).
set -euo pipefail
source "$(dirname "$0")/build_programs.sh"
exec python3 trials/full_disk.py "$@"
