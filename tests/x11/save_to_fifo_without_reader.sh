#!/usr/bin/env bash
# "Speichern" to a FIFO that no program reads: the error box comes instead of
# a frozen window, and the window goes on.
source "$(dirname "${BASH_SOURCE[0]}")/x11lib.sh"
mkfifo "$workdir/fifo.txt"

# The windows titled like the application: the main window and any error box.
titled_windows() { xdotool search --onlyvisible --name '^Ririvavur$' 2>/dev/null | wc -l; }
error_box_shown() { [ "$(titled_windows)" -ge 2 ]; }
error_box_gone() { [ "$(titled_windows)" -eq 1 ]; }

start_program
click_at $((112 + 37)) $((440 + 12))          # "Speichern", left
choose_file "Speichern unter" "$workdir/fifo.txt"
wait_until "no error box: the window froze" error_box_shown
box=$(xdotool search --onlyvisible --name '^Ririvavur$' | grep -vx "$window" | head -n 1)
wait_until "the error box did not get the focus" has_focus "$box"
xdotool key Return                            # OK
wait_until "the error box stayed open" error_box_gone

click_at $((112 + 37)) $((440 + 12))          # "Speichern", left, again
choose_file "Speichern unter" "$workdir/danach.txt"
wait_for_file "$workdir/danach.txt"

click_at $((552 + 37)) $((16 + 12))           # "Ende"
wait_for_exit
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
echo "PASS: the save to a FIFO without a reader showed its error box and the window went on"
