#!/bin/bash
# The concurrency trial: long full-screen commands while the line-mode shell,
# the import and the check loop on the same folder.
# Options go to concurrency.py (--help). BUILD chooses the build folder (default: build).
set -euo pipefail
source "$(dirname "$0")/build_programs.sh"
exec python3 -u trials/concurrency.py "$@"
