#!/usr/bin/env bash
# --help and --version answer on standard output and end with code 0 without
# a window: they work with no display at all, where a window could not open.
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

# Without either of them the program opens its window, which fails here.
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" --unbekannt >/dev/null 2>&1 &&
  fail "without --help or --version the program did not try to open its window"
echo "PASS: --help and --version answer on standard output without a window"
