#!/bin/bash
# The fault-injection trial of the real programs (a preloaded library fails one
# system call at a time).
# Options go to faults.py (--help). BUILD chooses the build folder (default: build).
set -euo pipefail
source "$(dirname "$0")/build_programs.sh"
exec python3 -u trials/faults.py "$@"
