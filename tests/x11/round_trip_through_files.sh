#!/usr/bin/env bash
# A user's whole run with real input events only: keyword, "Enter", "Laden"
# through the open dialog, "Verschlüsseln", "Speichern" of the cipher text;
# then that file back into the right pane, "Entschlüsseln", "Speichern" of the
# plain text. The files written are compared byte for byte. Each step waits
# for the state the next one needs (x11lib.sh), so a loaded machine only
# makes it slower.
source "$(dirname "${BASH_SOURCE[0]}")/x11lib.sh"
data=$(cd "$(dirname "${BASH_SOURCE[0]}")/data" && pwd)
cp "$data/plain.txt" "$workdir/plain.txt"

start_program
xdotool type --delay 30 "Geheim"
click_at $((464 + 37)) $((16 + 12))           # "Enter"
wait_until "\"Enter\" did not enable \"Verschlüsseln\"" button_enabled 200 440 75 25

click_at $((24 + 37)) $((440 + 12))           # "Laden", left
choose_file "Eingabedatei" "$workdir/plain.txt"
click_at $((200 + 37)) $((440 + 12))          # "Verschlüsseln"
click_at $((464 + 37)) $((440 + 12))          # "Speichern", right
choose_file "Speichern unter" "$workdir/geheim"   # no extension: saved as geheim.txt
wait_for_content "$workdir/geheim.txt" "$data/cipher.txt"

click_at $((552 + 37)) $((440 + 12))          # "Laden", right
choose_file "Eingabedatei" "$workdir/geheim.txt"
click_at $((376 + 37)) $((440 + 12))          # "Entschlüsseln"
click_at $((112 + 37)) $((440 + 12))          # "Speichern", left
choose_file "Speichern unter" "$workdir/klar.txt"
wait_for_content "$workdir/klar.txt" "$data/folded.txt"

click_at $((552 + 37)) $((16 + 12))           # "Ende"
wait_for_exit
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
echo "PASS: encrypted, saved, loaded, decrypted and saved through the window"
