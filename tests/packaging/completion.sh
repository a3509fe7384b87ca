#!/usr/bin/env bash
# Drives the bash completion of every program as the shell would: COMP_LINE
# split into COMP_WORDS at blanks and "=", the cursor at the end, then the
# function registered for the program, and COMPREPLY compared.
# usage: completion.sh COMPLETION_FILE
set -u
completion_file=$1
# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion || { echo "bash-completion is not installed"; exit 1; }
# shellcheck source=../../completion/worklark.bash
source "$completion_file" || exit 1
# Options for the shell's display of the words; only a real completion has them.
compopt() { :; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
data=$home/my\ data
mkdir -p "$data/sub dir" "$home/other" "$home/other/DEEP"
touch "$data/INBASKET.TSK" "$data/PROJ1.TSK" "$data/proj2.tsk" "$data/NOTES.TXT" "$home/other/ARCHIVE.TSK"
mkdir "$data/DIR.TSK"                       # not a folder file
ln -s "$data/PROJ1.TSK" "$data/LINKED.TSK"  # never offered
touch "$home/in.json" "$home/in.txt"
cd "$home" || exit 1
HOME=$home

failures=0

# COMP_WORDS as the shell forms them: split at blanks and at "=" (a word
# of its own), outside quotes; the quotes stay in the words.
split_line() {
    local line=$1 word='' quote='' char i
    COMP_WORDS=()
    for ((i = 0; i < ${#line}; i++)); do
        char=${line:i:1}
        if [[ -n $quote ]]; then
            [[ $char == "$quote" ]] && quote=
            word+=$char
        elif [[ $char == "'" || $char == '"' ]]; then
            quote=$char
            word+=$char
        elif [[ $char == ' ' ]]; then
            [[ -n $word ]] && COMP_WORDS+=("$word")
            word=
        elif [[ $char == '=' ]]; then
            [[ -n $word ]] && COMP_WORDS+=("$word")
            COMP_WORDS+=("=")
            word=
        else
            word+=$char
        fi
    done
    COMP_WORDS+=("$word")
}

# complete LINE: COMPREPLY, sorted, one per line.
complete_line() {
    local line=$1
    COMP_LINE=$line
    COMP_POINT=${#line}
    split_line "$line"
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    local function
    function=$(complete -p "${COMP_WORDS[0]}" 2>/dev/null | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
    [[ -n $function ]] || { echo "no completion for ${COMP_WORDS[0]}"; return; }
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

# expect LINE WANTED...: the completions are exactly the wanted words.
expect() {
    local line=$1
    shift
    local got wanted
    got=$(complete_line "$line")
    wanted=$(printf '%s\n' "$@" | sort)
    if [[ $got != "$wanted" ]]; then
        printf 'FAIL: %q\n  wanted: %s\n  got:    %s\n' "$line" "${wanted//$'\n'/ }" "${got//$'\n'/ }"
        failures=$((failures + 1))
    fi
}

q=\'  # the data directory has a blank: the line quotes it
expect "worklark -" -A -B -C -D -M -P -Q -S -U -X -Z --help --version
expect "worklark --v" --version
expect "worklark -p" -p1 -p2 -p3 -p4
expect "worklark -Dot" "-Dother/"
expect "worklark -dother/D" "-dother/DEEP/"
expect "worklark -c -S "
expect "worklark -U -"

expect "worklark-check -" -D --repair --help --version
expect "worklark-check -D ot" "other"
expect "worklark-setup --" --help --version

expect "worklark-export --format " json csv ical
expect "worklark-export --format=i" ical
expect "worklark-export -" -D --tagged --format --deadline-events -o --help --version
# Folders of the current directory, of -D dir and of -Ddir; in either case.
expect "worklark-export "
expect "worklark-export -D other " ARCHIVE
expect "worklark-export -Dother " ARCHIVE
expect "worklark-export -D=other " ARCHIVE
expect "worklark-export -D ${q}my data${q} p" PROJ1 proj2
expect "worklark-export -D ${q}my data${q} --format json " INBASKET PROJ1 proj2
expect "worklark-export -D ${q}my data${q} PROJ1 "
expect "worklark-export -D ~/other " ARCHIVE

expect "worklark-import -" -D --format --help --version
expect "worklark-import --format " json ical
expect "worklark-sync -" -D --netrc --help --version
expect "worklark-sync -D other a" ARCHIVE
expect "worklark-import -dother a" ARCHIVE
expect "worklark-import -D other ARCHIVE in" in.json

if ((failures > 0)); then
    echo "$failures completion case(s) failed"
    exit 1
fi
echo "completion: all cases pass"
