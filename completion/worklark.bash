# bash completion for worklark, worklark-check, worklark-export,
# worklark-import, worklark-sync and worklark-setup: each program's options,
# directories after -D, the task folders of the data directory where a FOLDER is asked
# for, and the formats after --format.

# A word as typed, its quotes and backslashes taken away and a leading ~/
# made the home directory. Nothing in it is run or expanded otherwise.
_worklark_unquote() {
    local word=$1 out='' quote='' char i
    # shellcheck disable=SC2088 # the typed text is compared, not expanded
    [[ $word == '~' || $word == '~/'* ]] && word=$HOME${word:1}
    for ((i = 0; i < ${#word}; i++)); do
        char=${word:i:1}
        if [[ $quote == "'" ]]; then
            if [[ $char == "'" ]]; then quote=''; else out+=$char; fi
        elif [[ $char == \\ ]]; then
            ((i++))
            out+=${word:i:1}
        elif [[ $char == "'" || $char == '"' ]] && [[ -z $quote || $quote == "$char" ]]; then
            if [[ -z $quote ]]; then quote=$char; else quote=''; fi
        else
            out+=$char
        fi
    done
    printf '%s\n' "$out"
}

# The data directory given on the line so far (-D dir, -Ddir, -D=dir, any
# case of the letter), or "." without one.
_worklark_data_directory() {
    local i word dir=.
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        case $word in
            -[Dd]) ((i + 1 < cword)) && dir=${words[i + 1]} ;;
            -[Dd]=*) dir=${word:3} ;;
            -[Dd]*) dir=${word:2} ;;
        esac
    done
    _worklark_unquote "$dir"
}

# The task folders (NAME.TSK, any case, regular files) of the data directory
# whose names begin with the word typed, in either case, as FOLDER arguments.
_worklark_folders() {
    local dir file name
    dir=$(_worklark_data_directory)
    for file in "$dir"/*; do
        [[ -f $file && ! -L $file && ${file,,} == *.tsk ]] || continue
        name=${file##*/}
        name=${name%.*}
        [[ ${name,,} == "${cur,,}"* ]] && COMPREPLY+=("$name")
    done
}

# The words of the list that begin with the word typed.
_worklark_offer() {
    mapfile -t COMPREPLY < <(compgen -W "$1" -- "$cur")
}

# Directories for a word typed after `prefix` in the same word (-Ddir).
_worklark_directories_after() {
    local prefix=$1 dirs
    mapfile -t dirs < <(compgen -d -- "${cur#"$prefix"}")
    COMPREPLY=("${dirs[@]/#/$prefix}")
    COMPREPLY=("${COMPREPLY[@]/%//}")
    compopt -o nospace
}

# worklark's options are single letters in either case, the value of -D and
# -P in the same word; -U ends them.
_worklark() {
    local cur prev words cword
    _init_completion || return
    local i
    for ((i = 1; i < cword; i++)); do
        [[ ${words[i]} == -[Uu] ]] && return
    done
    [[ $prev == -[Ss] ]] && return
    case $cur in
        -[Dd]*)
            _worklark_directories_after "${cur:0:2}"
            return
            ;;
        -[Pp]*)
            _worklark_offer "${cur:0:2}1 ${cur:0:2}2 ${cur:0:2}3 ${cur:0:2}4"
            return
            ;;
    esac
    _worklark_offer '-C -M -A -B -D -P -Q -S -U -X -Z --help --version'
    [[ ${COMPREPLY[0]} == -[DP] && ${#COMPREPLY[@]} -eq 1 ]] && compopt -o nospace
}

# The options worklark-check, worklark-export and worklark-import share: a
# directory after -D, in the next word or the same one. 0 when it completed.
_worklark_directory_option() {
    case $prev in
        -[Dd])
            _filedir -d
            return 0
            ;;
    esac
    case $cur in
        -[Dd]=*)
            # The shell completes the word after "=" alone.
            cur=${cur:3}
            _filedir -d
            return 0
            ;;
        -[Dd]?*)
            _worklark_directories_after "${cur:0:2}"
            return 0
            ;;
    esac
    return 1
}

# How many words before the cursor are arguments rather than options or the
# values of options (`with_value` lists the options that take one).
_worklark_arguments_before() {
    local with_value=$1 i count=0 word
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        if [[ " $with_value " == *" $word "* ]]; then
            ((i++))
        elif [[ $word != -?* ]]; then
            ((count++))
        fi
    done
    printf '%s\n' "$count"
}

_worklark_check() {
    local cur prev words cword
    _init_completion || return
    _worklark_directory_option && return
    _worklark_offer '-D --repair --help --version'
}

_worklark_export() {
    local cur prev words cword split
    _init_completion -s || return
    _worklark_directory_option && return
    case $prev in
        --format)
            _worklark_offer 'json csv ical'
            return
            ;;
        -o)
            _filedir
            return
            ;;
    esac
    $split && return
    if [[ $cur == -* ]]; then
        _worklark_offer '-D --tagged --format --deadline-events -o --help --version'
        [[ ${COMPREPLY[0]} == --format ]] && compopt -o nospace
        return
    fi
    (($(_worklark_arguments_before "-D -d --format -o") == 0)) && _worklark_folders
}

_worklark_import() {
    local cur prev words cword split
    _init_completion -s || return
    _worklark_directory_option && return
    if [[ $prev == --format ]]; then
        _worklark_offer 'json ical'
        return
    fi
    $split && return
    if [[ $cur == -* ]]; then
        _worklark_offer '-D --format --help --version'
        [[ ${COMPREPLY[0]} == --format ]] && compopt -o nospace
        return
    fi
    case $(_worklark_arguments_before "-D -d --format") in
        0) _worklark_folders ;;
        1) _filedir '@(json|ics)' ;;
    esac
}

_worklark_sync() {
    local cur prev words cword split
    _init_completion -s || return
    _worklark_directory_option && return
    if [[ $prev == --netrc ]]; then
        _filedir
        return
    fi
    $split && return
    if [[ $cur == -* ]]; then
        _worklark_offer '-D --netrc --help --version'
        return
    fi
    (($(_worklark_arguments_before "-D -d --netrc") == 0)) && _worklark_folders
}

_worklark_setup() {
    local cur prev words cword
    _init_completion || return
    _worklark_offer '--help --version'
}

complete -F _worklark worklark
complete -F _worklark_check worklark-check
complete -F _worklark_export worklark-export
complete -F _worklark_import worklark-import
complete -F _worklark_sync worklark-sync
complete -F _worklark_setup worklark-setup
