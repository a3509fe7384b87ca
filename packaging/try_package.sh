#!/usr/bin/env bash
# The Debian package on this machine: lintian finds no error, it installs,
# the installed programs run on a fresh data directory, and purging it
# leaves none of its files behind. Needs root (apt-get, dpkg).
# usage: packaging/try_package.sh PATH/worklark_VERSION_ARCH.deb
set -euo pipefail
deb=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

lintian --fail-on error "$deb"

if dpkg -s worklark >/dev/null 2>&1; then
  echo "worklark is installed already; this trial installs and purges it itself" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get install -y "$deb"
dpkg -L worklark >"$scratch/listed"

# The installed programs, not those of a build tree.
data=$scratch/data
mkdir "$data"
/usr/bin/worklark --version
/usr/bin/worklark-check --version
printf '[{"description":"Package trial"}]' >"$scratch/in.json"
/usr/bin/worklark-import -D "$data" INBOX "$scratch/in.json"
printf 'folder inbox\nset 1 2.5\nquit\n' | /usr/bin/worklark "-D$data" -U >"$scratch/shell"
grep -q 'Update Performed' "$scratch/shell" || { cat "$scratch/shell"; echo "the line-mode batch did not update" >&2; exit 1; }
/usr/bin/worklark-export -D "$data" INBOX --format csv | grep -q ',2.50,' || { echo "the hours did not arrive" >&2; exit 1; }
/usr/bin/worklark-check -D "$data"
test -s /usr/share/worklark/WORKLARK.HLP

apt-get purge -y worklark
left=0
while read -r path; do
  [ -e "$path" ] || [ -L "$path" ] || continue
  # Directories other packages own (/usr/bin, /usr/share/man/man1) stay.
  if [ -d "$path" ] && dpkg -S "$path" >/dev/null 2>&1; then continue; fi
  echo "left behind: $path" >&2
  left=1
done <"$scratch/listed"
[ "$left" -eq 0 ] && echo "package trial: installed, ran, purged, nothing left behind"
exit "$left"
