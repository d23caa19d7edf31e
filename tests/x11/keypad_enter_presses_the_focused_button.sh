#!/usr/bin/env bash
# The keypad's Enter, a real key event: in the keyword field it presses no
# button; on the focused "Enter" it normalises the keyword as Return does.
source "$(dirname "${BASH_SOURCE[0]}")/x11lib.sh"

start_program
xdotool type --delay 30 "geheim 1"            # the focus starts in the keyword field
xdotool key KP_Enter
[ "$(copy_focused)" = "$(printf 'geheim 1' | od -An -tx1 | tr -d ' \n')" ] || fail "Enter in the field changed the keyword"

xdotool key shift+Tab                         # backwards from the field: "Enter"
xdotool key KP_Enter
xdotool key Tab                               # back to the field
[ "$(copy_focused)" = "$(printf 'GEHEIM' | od -An -tx1 | tr -d ' \n')" ] || fail "keypad Enter did not press the focused Enter"

click_at $((552 + 37)) $((16 + 12))           # "Ende"
wait_for_exit
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
echo "PASS: keypad Enter pressed the focused Enter button and nothing in the keyword field"
