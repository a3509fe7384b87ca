#!/usr/bin/env bash
# Runs every libFuzzer target for a fixed time and prints, per target, the
# executions and the coverage (edges) at the start and the end of the run.
#
#   fuzz/run.sh BUILD_DIR [SECONDS]
#
# BUILD_DIR is a build configured with clang and -DWORKLARK_LIBFUZZER=ON
# (`make fuzz` makes one). Each target starts from a copy of its seed corpus
# in fuzz/corpus, which stays as it is; the inputs a run adds, and any crash,
# are kept under BUILD_DIR/fuzz-runs/TARGET.
set -euo pipefail

build=$(cd "${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS]}" && pwd)
seconds=${2:-60}
source_dir=$(cd "$(dirname "$0")" && pwd)
runs=$build/fuzz-runs

printf '%-10s %12s %10s %10s %10s  %s\n' target executions edges_start edges_end new_edges result
status=0
for corpus in "$source_dir"/corpus/*/; do
  name=$(basename "$corpus")
  program=$build/fuzz/fuzz_$name
  if [ ! -x "$program" ]; then
    echo "fuzz/run.sh: $program is missing (build with clang and -DWORKLARK_LIBFUZZER=ON)" >&2
    exit 2
  fi
  work=$runs/$name
  rm -rf "$work"
  mkdir -p "$work/corpus"
  cp "$corpus"/* "$work/corpus/"
  log=$work/log.txt
  result=ok
  if ! (cd "$work" && "$program" -max_total_time="$seconds" -print_final_stats=1 corpus >"$log" 2>&1); then
    result="FAILED (see $log)"
    status=1
  fi
  # libFuzzer's status lines: "#N INITED cov: E ..." and "#N DONE cov: E ...".
  start=$(sed -n 's/.*INITED cov: \([0-9]*\).*/\1/p' "$log" | head -n 1)
  end=$(sed -n 's/.*DONE *cov: \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  executions=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -n 1)
  start=${start:-0}
  end=${end:-$start}
  printf '%-10s %12s %10s %10s %10s  %s\n' "$name" "${executions:-?}" "$start" "$end" $((end - start)) "$result"
done
exit $status
