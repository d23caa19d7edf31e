#!/usr/bin/env bash
# "Laden" from a FIFO whose writer holds it open and writes nothing: after the
# wait limit the error box comes instead of a window frozen for good, and the
# window goes on.
source "$(dirname "${BASH_SOURCE[0]}")/x11lib.sh"
mkfifo "$workdir/idle.txt"
exec 7<>"$workdir/idle.txt" # this shell holds the other end, and stays idle
printf 'danach\r\n' > "$workdir/danach.txt"

titled_windows() { xdotool search --onlyvisible --name '^Ririvavur$' 2>/dev/null | wc -l; }
error_box_shown() { [ "$(titled_windows)" -ge 2 ]; }
error_box_gone() { [ "$(titled_windows)" -eq 1 ]; }

start_program
click_at $((24 + 37)) $((440 + 12))           # "Laden", left
choose_file "Eingabedatei" "$workdir/idle.txt"
wait_until "no error box: the window froze" error_box_shown
box=$(xdotool search --onlyvisible --name '^Ririvavur$' | grep -vx "$window" | head -n 1)
wait_until "the error box did not get the focus" has_focus "$box"
xdotool key Return                            # OK
wait_until "the error box stayed open" error_box_gone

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
