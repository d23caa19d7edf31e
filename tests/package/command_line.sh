#!/usr/bin/env bash
# --help and --version answer on standard output and end with code 0 without
# a window: they work with no display at all, where a window could not open.
# Without them and without a graphical session the program says so in German.
set -euo pipefail
program=$1 version=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
err=$(mktemp)
trap 'rm -f "$err"' EXIT

# Each row: the arguments, then a line the answer must begin with.
while IFS='|' read -r arguments first_line; do
  read -ra args <<<"$arguments"
  code=0
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" "${args[@]}" 2>"$err") || code=$?
  [ "$code" = 0 ] || fail "'$arguments' ended with code $code: $(cat "$err")"
  [ ! -s "$err" ] || fail "'$arguments' wrote to standard error: $(cat "$err")"
  [ "$(head -n 1 <<<"$out")" = "$first_line" ] || fail "'$arguments' answered: $out"
done <<ROWS
--help|Aufruf: ririvavur [--help | --version]
--version|ririvavur $version
--unbekannt --version|ririvavur $version
--version --help|ririvavur $version
--help --version|Aufruf: ririvavur [--help | --version]
ROWS

# Without either of them the program opens its window. Where no graphical
# session can be reached it says so in German, naming both variables and what
# they hold, and ends with status 1 (not Qt's English message and abort).
# Each row: the environment, then the words that tell what DISPLAY holds.
while IFS='|' read -r environment display_words; do
  read -ra variables <<<"$environment"
  code=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${variables[@]}" "$program" --unbekannt >/dev/null 2>"$err" ||
    code=$?
  [ "$code" = 1 ] || fail "with '$environment' the program ended with status $code: $(cat "$err")"
  message=$(cat "$err")
  grep -qF "ririvavur: Das Fenster braucht eine grafische Sitzung" <<<"$message" || fail "with '$environment': $message"
  grep -qF "$display_words" <<<"$message" || fail "with '$environment' it did not say '$display_words': $message"
  grep -qF "WAYLAND_DISPLAY ist nicht gesetzt" <<<"$message" || fail "with '$environment' it did not name WAYLAND_DISPLAY: $message"
  grep -qi "plugin\|abort" <<<"$message" && fail "with '$environment' Qt's own message came through: $message"
done <<ROWS
|DISPLAY ist nicht gesetzt
QT_QPA_PLATFORM=xcb|DISPLAY ist nicht gesetzt
DISPLAY=:77|DISPLAY ist „:77“
ROWS

# A platform asked for explicitly still opens the window without a display:
# still running after a few seconds, ended by the timeout (124).
code=0
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 3 "$program" >/dev/null 2>"$err" || code=$?
[ "$code" = 124 ] || fail "offscreen without a display ended with status $code: $(cat "$err")"
echo "PASS: --help and --version answer without a window; without a graphical session a German message and status 1"
