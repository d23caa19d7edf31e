#!/usr/bin/env bash
# "Codewort ermitteln…" through the right pane's real context menu: the dialog
# finds the keyword of a loaded cipher text and "Übernehmen" puts it into the
# keyword field, applied as "Enter" applies it.
source "$(dirname "${BASH_SOURCE[0]}")/x11lib.sh"
data=$(cd "$(dirname "${BASH_SOURCE[0]}")/data" && pwd)
cp "$data/cipher.txt" "$workdir/geheim.txt"

start_program
click_at $((552 + 37)) $((440 + 12))          # "Laden", right
choose_file "Eingabedatei" "$workdir/geheim.txt"
wait_for_main_window
xdotool mousemove --window "$window" --sync $((336 + 144)) $((48 + 188)) click 3 # the right pane
menu_shown() { [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -gt 1 ]; }
wait_until "no context menu appeared" menu_shown
xdotool key e                                 # its mnemonic: "Codewort &ermitteln…"
dialog=$(visible_window "Codewort ermitteln")
xdotool windowfocus "$dialog" 2>/dev/null || true
wait_until "the dialog did not get the focus" has_focus "$dialog"
# A picture of the dialog for whoever asks for one.
if [ -n "${KEYWORD_DIALOG_SHOT:-}" ]; then
  sleep 1
  import -window root "$KEYWORD_DIALOG_SHOT"
fi

# "Übernehmen", the first of the three buttons at the dialog's lower right
# (in the program's own font). It takes a keyword once the analysis has
# found one; until then a click does nothing, so click until the dialog ends.
eval "$(xdotool getwindowgeometry --shell "$dialog")"
click_uebernehmen() {
  xdotool mousemove --window "$dialog" --sync $((WIDTH - 280)) $((HEIGHT - 24)) click 1 2>/dev/null
  sleep 0.2
  window_destroyed "$dialog"
}
wait_until "\"Übernehmen\" did not close the dialog" click_uebernehmen

click_at $((120 + 164)) $((16 + 10))          # into the keyword field
[ "$(copy_focused)" = "$(hex_of GEHEIM)" ] || fail "the keyword field does not hold GEHEIM"
wait_until "\"Übernehmen\" did not enable \"Entschlüsseln\"" button_enabled 376 440 75 25

click_at $((552 + 37)) $((16 + 12))           # "Ende"
wait_for_exit
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
echo "PASS: the dialog opened from the context menu found GEHEIM and \"Übernehmen\" applied it"
