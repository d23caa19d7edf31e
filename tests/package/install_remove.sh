#!/usr/bin/env bash
# Installs the package with apt-get as a user would, starts the program from
# a shell the way its desktop entry does, then removes the package and checks
# that every file it installed has gone. Needs root and a display-less
# machine's Xvfb; leaves an already installed ririvavur alone.
#
#   install_remove.sh <ririvavur_*.deb>
set -euo pipefail
deb=$(realpath "$1")
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: installing the package needs root"
  exit 0
fi
if dpkg-query -W -f='${db:Status-Abbrev}' ririvavur 2>/dev/null | grep -q '^ii'; then
  echo "SKIP: ririvavur is installed already; not touching it"
  exit 0
fi

export DEBIAN_FRONTEND=noninteractive
apt=(apt-get -y -q -o DPkg::Lock::Timeout=300)
"${apt[@]}" install "$deb" >/dev/null
installed=$(dpkg -L ririvavur)

exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/ririvavur.desktop)
[ "$(command -v "$exec_line")" = /usr/bin/ririvavur ] || fail "the desktop entry's Exec=$exec_line is not the program"
[ "$(ririvavur --version)" = "ririvavur $(dpkg-deb --field "$deb" Version)" ] || fail "ririvavur --version: $(ririvavur --version)"
# shellcheck disable=SC2016
"$(dirname "${BASH_SOURCE[0]}")/../support/on-own-display" bash -c '
  "$1" & pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "^Ririvavur\$" | head -n 1)
  kill "$pid"
  [ -n "$window" ]' _ "$exec_line" || fail "the installed program showed no window"

"${apt[@]}" remove ririvavur >/dev/null
while read -r path; do
  [ -d "$path" ] && continue
  [ ! -e "$path" ] || fail "apt-get remove left $path"
done <<<"$installed"
echo "PASS: installed with apt-get, started, removed without a trace"
