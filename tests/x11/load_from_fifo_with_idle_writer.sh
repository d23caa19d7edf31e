#!/usr/bin/env bash
# "Laden" from a FIFO whose writer holds it open and writes nothing: after the
# wait limit the error box comes instead of a window frozen for good, and the
# window goes on.
source "$(dirname "${BASH_SOURCE[0]}")/x11lib.sh"
mkfifo "$workdir/idle.txt"
exec 7<>"$workdir/idle.txt" # this shell holds the other end, and stays idle
printf 'danach\r\n' > "$workdir/danach.txt"

start_program
click_at $((24 + 37)) $((440 + 12))           # "Laden", left
choose_file "Eingabedatei" "$workdir/idle.txt"
dismiss_error_box

click_at $((24 + 37)) $((440 + 12))           # "Laden", left, of a plain file
choose_file "Eingabedatei" "$workdir/danach.txt"
click_at $((112 + 37)) $((440 + 12))          # "Speichern", left
choose_file "Speichern unter" "$workdir/kopie.txt"
printf 'DANACH\r\n' > "$workdir/erwartet.txt"
wait_for_content "$workdir/kopie.txt" "$workdir/erwartet.txt"

click_at $((552 + 37)) $((16 + 12))           # "Ende"
wait_for_exit
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
echo "PASS: the load from an idle FIFO showed its error box and the window went on"
