#!/usr/bin/env bash
# Through the X clipboard with real key events: two lines copied from a pane
# reach other programs with LF line breaks, a tab stays a tab, and a lone CR
# and a lone LF stay themselves; between the panes the panes' own format
# carries the exact bytes; a pasted emoji and a pasted picture of CR each
# become one "?" in the pane and in the file saved from it.
source "$(dirname "${BASH_SOURCE[0]}")/x11lib.sh"
printf 'A\tB\r\nC' >"$workdir/two-lines.txt"
left_pane() { click_at $((24 + 100)) $((48 + 100)); }
right_pane() { click_at $((336 + 100)) $((48 + 100)); }
save_left_pane() {
  click_at $((112 + 37)) $((440 + 12))        # "Speichern", left
  choose_file "Speichern unter" "$1"
}

start_program
click_at $((24 + 37)) $((440 + 12))           # "Laden", left
choose_file "Eingabedatei" "$workdir/two-lines.txt"
left_pane
copied=$(copy_focused)
[ "$copied" = "$(hex_of 'A\tB\nC\n')" ] || fail "two lines copied as $copied"

# A lone CR and a lone LF come into a pane only in the panes' own format.
printf 'x\ry\nz' | xclip -i -selection clipboard -t application/x-ririvavur-bytes
right_pane
xdotool key ctrl+v
copied=$(copy_focused)
[ "$copied" = "$(hex_of 'x\ry\nz')" ] || fail "a lone CR and LF copied as $copied"
[ "$(clipboard_hex application/x-ririvavur-bytes)" = "$(hex_of 'x\ry\nz')" ] ||
  fail "the panes' own format holds $(clipboard_hex application/x-ririvavur-bytes)"

# From the right pane into the left one: the same bytes, not three lines.
left_pane
xdotool key ctrl+a ctrl+v
save_left_pane "$workdir/between.txt"
printf 'X\rY\nZ\r\n' >"$workdir/expected-between.txt"   # folded by the save
wait_for_content "$workdir/between.txt" "$workdir/expected-between.txt"

printf 'x\360\237\230\200y\342\220\215z' | xclip -i -selection clipboard   # x, an emoji, y, the picture of CR, z
left_pane
xdotool key ctrl+a ctrl+v                     # the pane takes the clipboard before the next event
save_left_pane "$workdir/pasted.txt"
printf 'X?Y?Z\r\n' >"$workdir/expected-pasted.txt"
wait_for_content "$workdir/pasted.txt" "$workdir/expected-pasted.txt"

click_at $((552 + 37)) $((16 + 12))           # "Ende"
wait_for_exit
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
echo "PASS: LF line breaks, tab, lone CR and LF for other programs; exact bytes between the panes; one '?' per character without a byte"
