#!/bin/bash
# The README's pictures: starts the real worklark in a real xterm of 80x25
# on a private X server (Xvfb), types what a new user types in the first ten
# minutes (a folder, two people, three tasks with a memo, the company
# calendar, two reports, hours booked in line mode), and takes a PNG of the
# xterm window at each main screen. A report file is shown with less in an
# xterm of its own.
#
#   tools/screenshots.sh [build-dir [output-dir]]    (make screenshots)
#
# Needs Xvfb, xterm, xdotool and ImageMagick's import (Debian: xvfb, xterm,
# xdotool, imagemagick). Keys are typed through the XTEST extension with
# pauses between them; on a slow machine raise STEP (seconds per key).
set -euo pipefail

BUILD=${1:-build}
OUT=${2:-doc/screenshots}
STEP=${STEP:-0.15}
WORKLARK=$(realpath "$BUILD/worklark")
FONT_SIZE=${FONT_SIZE:-11}

for tool in Xvfb xterm xdotool import iconv less; do
  if ! command -v "$tool" >/dev/null; then
    echo "screenshots: $tool is missing (apt-get install xvfb xterm xdotool imagemagick less)" >&2
    exit 1
  fi
done
if [ ! -x "$WORKLARK" ]; then
  echo "screenshots: $WORKLARK is not built (make build)" >&2
  exit 1
fi

work=$(mktemp -d)
data=$work/data
mkdir -p "$data" "$OUT"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display number of its own: Xvfb picks a free one and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ ! -s "$work/display" ]; then
  echo "screenshots: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
DISPLAY=:$(cat "$work/display")
export DISPLAY

window=""
# Starts an xterm of exactly 80x25 cells running "$@" and waits for its window.
start_xterm() {
  local title=wl-shot-$RANDOM
  xterm -T "$title" -geometry 80x25+0+0 -fa 'DejaVu Sans Mono' -fs "$FONT_SIZE" \
    -bg black -fg grey90 -xrm 'XTerm*metaSendsEscape: true' -xrm 'XTerm*scrollBar: false' \
    -e env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 "$@" &
  pids+=($!)
  window=$(timeout 20 xdotool search --sync --name "$title" | head -1) || true
  if [ -z "$window" ]; then
    echo "screenshots: no xterm window appeared for $*" >&2
    exit 1
  fi
  xdotool windowfocus --sync "$window"
  xdotool mousemove --window "$window" 400 300
  sleep 1
}

keys() {
  for key in "$@"; do
    xdotool key "$key"
    sleep "$STEP"
  done
}
text() {
  xdotool type --delay 40 "$1"
  sleep "$STEP"
}
shot() {
  sleep 0.8
  import -window "$window" PNG8:"$OUT/$1.png"
  echo "screenshots: $OUT/$1.png"
}

# Dates near today, as the date fields take them (MMDDYY).
day() { date -d "$1" +%m%d%y; }

start_xterm "$WORKLARK" -c -d"$data"
keys space              # the title screen
sleep 0.5
keys n                  # "Are You Normally Open On Weekends"
sleep 0.5

# The menu bar with the Tasks menu open.
keys alt+t
shot menu

# A folder of its own.
keys c
text PROJ1
keys F6
sleep 1.5

# Two people: Name, Dept, Street, City, St, Zip, Phone.
person() {
  keys Insert
  text "$1"; keys Return
  text "$2"; keys Return
  text "$3"; keys Return Return Return Return
  text "$4"
  keys F6
  sleep 0.5
}
keys alt+p v
person Ann OFFICE "1 Main Street" "(555) 010-1000"
person Bob WORKSHOP "2 Mill Lane" "(555) 010-2000"
shot personnel
keys Escape

# Three tasks; the first gets a memo.
task() {  # recorded by, project, systems, assigned, priority, budgeted, start, deadline, description
  keys Insert
  text "$1"; keys Return Return
  text "$2"; keys Return
  text "$3"; keys Return
  text "$4"; keys Return
  text "$5"; keys Return
  text "$6"; keys Return Return
  text "$7"; keys Return
  text "$8"; keys Return Return
  text "$9"
}
keys alt+t v
task Ann COPIER "Office" Bob 1 4 "$(day today)" "$(day '+3 days')" "Mend the copier, call #555-0199#"
shot task-form
keys F6
sleep 0.5
keys F10
text "The paper tray jams on every second sheet."; keys Return
text "Spare rollers are in the workshop cupboard."; keys Return
shot memo
keys Escape y
sleep 0.5
task Bob LIGHTS "Workshop" Ann 2 6 "$(day '+2 days')" "$(day '+9 days')" "New lamps over the work benches"
keys F6
task Ann BOOKS "Office" TBD 3 2 "$(day '-10 days')" "$(day '-2 days')" "Order the accounts books for next year"
keys F6
sleep 0.5
shot task-list
keys Escape

# The company calendar: December, with a holiday marked.
keys alt+p c
sleep 0.5
keys g
text d
sleep 0.5
keys Right Right Down Down Down H
shot calendar
keys Escape y
sleep 0.5

# Help: F1 on the Info menu, then its first link, "Getting started".
keys alt+i F1
sleep 0.5
keys Return
shot help
keys Escape Escape
sleep 0.5
keys alt+q Return
sleep 1

# Hours booked in line mode once the screens are closed.
printf 'folder proj1\nadd 1 2.5\nquit\n' | "$WORKLARK" -d"$data" -u >"$work/line-mode.txt"
grep -q "Update Performed" "$work/line-mode.txt" || {
  echo "screenshots: the line-mode shell did not book the hours:" >&2
  cat "$work/line-mode.txt" >&2
  exit 1
}

# Started again: PROJ1 selected (the second folder of the list), then the
# Critical Dates report and the work orders into report files.
start_xterm "$WORKLARK" -c -d"$data"
keys space
sleep 0.5
keys alt+t s Down Return
sleep 1.5
report() {  # menu letter, file name
  keys alt+r "$1"
  text "$2"; keys F6
  keys t a
  sleep 1
  keys Return           # "Report Complete"
  sleep 0.5
}
report c CRITICAL
report f ORDERS
keys alt+q Return
sleep 1

# Report files as a printer puts them on paper, read with less: code page
# 437 shown as UTF-8, without the form feeds and the carriage returns of the
# memo lines (which less would show as ^L and ^M).
show_report() {  # file, picture
  iconv -f CP437 -t UTF-8 "$data/$1" | tr -d '\f\r' >"$work/$1"
  start_xterm less -S -Ps"${1//./\\.}" "$work/$1"
  shot "$2"
  keys q
}
show_report CRITICAL.PRT report
show_report ORDERS.PRT work-order
