#!/usr/bin/env bash
# --help and --version of every program: the usage or the version line on
# standard output, nothing on standard error, status 0; an unknown option:
# nothing on standard output, a message on standard error, status 2.
# usage: program_options.sh BIN_DIR VERSION
set -u
bin=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0

fail() {
    echo "FAIL: $*"
    status=1
}

# run PROGRAM ARGS...: sets code, out and err.
run() {
    "$bin/$1" "${@:2}" >"$scratch/out" 2>"$scratch/err" </dev/null
    code=$?
    out=$(cat "$scratch/out")
    err=$(cat "$scratch/err")
}

# program, an argument it refuses.
while read -r program bad; do
    run "$program" --help
    [[ $code -eq 0 ]] || fail "$program --help: status $code"
    [[ $out == *"usage: $program"* || $out == *"Usage: $program"* ]] || fail "$program --help: no usage on standard output: $out"
    [[ -z $err ]] || fail "$program --help: standard error: $err"

    run "$program" --version
    [[ $code -eq 0 ]] || fail "$program --version: status $code"
    [[ $out == "$program (WORKLARK) $version" ]] || fail "$program --version: '$out'"
    [[ -z $err ]] || fail "$program --version: standard error: $err"

    run "$program" "$bad"
    [[ $code -eq 2 ]] || fail "$program $bad: status $code, not 2"
    [[ -z $out ]] || fail "$program $bad: standard output: $out"
    [[ -n $err ]] || fail "$program $bad: no message on standard error"
done <<'LIST'
worklark stray
worklark-check --bogus
worklark-export --bogus
worklark-import --bogus
worklark-sync --bogus
setup stray
LIST
((status == 0)) && echo "program options: all pass"
exit "$status"
