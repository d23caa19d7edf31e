#!/usr/bin/env bash
# "Speichern" to a FIFO that no program reads: the error box comes instead of
# a frozen window, and the window goes on.
source "$(dirname "${BASH_SOURCE[0]}")/x11lib.sh"
mkfifo "$workdir/fifo.txt"

start_program
click_at $((112 + 37)) $((440 + 12))          # "Speichern", left
choose_file "Speichern unter" "$workdir/fifo.txt"
dismiss_error_box

click_at $((112 + 37)) $((440 + 12))          # "Speichern", left, again
choose_file "Speichern unter" "$workdir/danach.txt"
wait_for_file "$workdir/danach.txt"

click_at $((552 + 37)) $((16 + 12))           # "Ende"
wait_for_exit
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
echo "PASS: the save to a FIFO without a reader showed its error box and the window went on"
