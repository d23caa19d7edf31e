#!/usr/bin/env bash
# "Speichern" to a FIFO that no program reads: the error box comes within a
# few seconds instead of a frozen window, and the window goes on.
source "$(dirname "${BASH_SOURCE[0]}")/x11lib.sh"
mkfifo "$workdir/fifo.txt"

# The windows titled like the application: the main window and any error box.
titled_windows() { xdotool search --onlyvisible --name '^Ririvavur$' 2>/dev/null | wc -l; }

start_program
click_at $((112 + 37)) $((440 + 12))          # "Speichern", left
choose_file "Speichern unter" "$workdir/fifo.txt"
for _ in $(seq 50); do
  [ "$(titled_windows)" -ge 2 ] && break
  sleep 0.1
done
[ "$(titled_windows)" -ge 2 ] || fail "no error box within 5 seconds"
xdotool key Return                            # OK
for _ in $(seq 50); do
  [ "$(titled_windows)" -eq 1 ] && break
  sleep 0.1
done
[ "$(titled_windows)" -eq 1 ] || fail "the error box stayed open"

click_at $((112 + 37)) $((440 + 12))          # "Speichern", left, again
choose_file "Speichern unter" "$workdir/danach.txt"
wait_for_file "$workdir/danach.txt"

click_at $((552 + 37)) $((16 + 12))           # "Ende"
wait_for_exit
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
echo "PASS: the save to a FIFO without a reader showed its error box and the window went on"
