#!/usr/bin/env bash
# The first run of a new user: a fresh clone of this repository's HEAD, then
# `make run` in a tmux pane, timed until the title screen shows. Prints the
# seconds for each case: all cores, then two (taskset and JOBS=2).
# usage: bench/first_run.sh [CASE...]   a case is JOBS or JOBS:CPU-LIST
# (default: "$(nproc) 2:0,1"). Needs git, tmux, taskset and what make run needs.
set -euo pipefail
repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=("$(nproc)" "2:0,1")
scratch=$(mktemp -d)
socket=first-run-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$scratch"' EXIT

for case in "${cases[@]}"; do
  jobs=${case%%:*}
  cpus=
  [[ $case == *:* ]] && cpus=${case#*:}
  clone=$scratch/clone-$jobs
  pin=
  [ -n "$cpus" ] && pin="taskset -c $cpus"
  start=$(date +%s%N)
  git clone -q "$repo" "$clone"
  tmux -L "$socket" new-session -d -s "run$jobs" -x 80 -y 25 \
    "cd '$clone' && $pin make run JOBS=$jobs >build.log 2>&1"
  until tmux -L "$socket" capture-pane -p -t "run$jobs" | grep -q "W  O  R  K  L  A  R  K"; do
    if ! tmux -L "$socket" has-session -t "run$jobs" 2>/dev/null; then
      echo "make run ended before the title screen" >&2
      exit 1
    fi
    sleep 0.2
  done
  end=$(date +%s%N)
  elapsed=$(( (end - start) / 1000000 ))
  printf 'first run, %s jobs%s: %d.%03d s from clone to the title screen\n' \
    "$jobs" "${cpus:+ on CPUs $cpus}" $((elapsed / 1000)) $((elapsed % 1000))
  tmux -L "$socket" kill-session -t "run$jobs"
done
