#!/usr/bin/env bash
# Every manual page lints clean with both formatters Debian ships (mandoc's
# lint at warning level, groff with tables and all warnings) and renders
# without a warning in an 80-column man(1), as lintian checks it; and it has
# the sections a user looks for.
# usage: manual_pages.sh PAGE...
set -u
status=0
for page in "$@"; do
    name=${page##*/}
    complaints=$(
        mandoc -T lint -W warning "$page" 2>&1
        groff -t -ww -z -man "$page" 2>&1
        LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null
    )
    if [[ -n $complaints ]]; then
        printf '%s:\n%s\n' "$name" "$complaints"
        status=1
    fi
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES; do
        if ! grep -q "^\.SH \"\?$section\"\?\$" "$page"; then
            echo "$name: no $section section"
            status=1
        fi
    done
done
((status == 0)) && echo "manual pages: $# lint clean"
exit "$status"
