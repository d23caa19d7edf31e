#!/usr/bin/env bash
# The window appears with its caption; a click on "Ende" ends the process with exit code 0.
source "$(dirname "${BASH_SOURCE[0]}")/x11lib.sh"

start_program
title=$(xprop -id "$window" WM_NAME | sed -n 's/^WM_NAME(.*) = "\(.*\)"$/\1/p')
[ "$title" = "Ririvavur" ] || fail "caption is '$title'"

click_at $((552 + 37)) $((16 + 12)) # "Ende"
wait_for_exit
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
echo "PASS: window 'Ririvavur' shown, Ende ended the program with exit code 0"
