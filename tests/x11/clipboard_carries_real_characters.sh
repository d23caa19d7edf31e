#!/usr/bin/env bash
# Through the X clipboard with real key events: a pane that holds a tab and a
# lone LF is copied as exactly its bytes; a pasted emoji and a pasted picture
# of CR each become one "?" in the pane and in the file saved from it.
source "$(dirname "${BASH_SOURCE[0]}")/x11lib.sh"
printf 'A\tB\nC' > "$workdir/tab-lf.txt"

start_program
click_at $((24 + 37)) $((440 + 12))           # "Laden", left
choose_file "Eingabedatei" "$workdir/tab-lf.txt"
click_at $((24 + 100)) $((48 + 100))          # into the left pane
copied=$(copy_focused)
expected=$(printf 'A\tB\nC\r\n' | od -An -tx1 | tr -d ' \n')
[ "$copied" = "$expected" ] || fail "copied $copied, expected $expected"

printf 'x\360\237\230\200y\342\220\215z' | xclip -i -selection clipboard   # x, an emoji, y, the picture of CR, z
click_at $((336 + 100)) $((48 + 100))         # into the right pane
xdotool key ctrl+v                            # the pane takes the clipboard before the next event
click_at $((464 + 37)) $((440 + 12))          # "Speichern", right
choose_file "Speichern unter" "$workdir/pasted.txt"
wait_for_file "$workdir/pasted.txt"
saved=$(od -An -tx1 "$workdir/pasted.txt" | tr -d ' \n')
[ "$saved" = "$(printf 'X?Y?Z\r\n' | od -An -tx1 | tr -d ' \n')" ] || fail "saved $saved"

click_at $((552 + 37)) $((16 + 12))           # "Ende"
wait_for_exit
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
echo "PASS: copied exactly the pane's bytes; the pasted emoji and picture became one '?' each"
