#!/usr/bin/env bash
# Lines that "Laden" put into a pane act as lines the user pasted, with real
# keys and clicks: the left pane gets a Windows-1252 file with CR LF, the
# right one the same folded text from the clipboard. In both, the same keys
# and a triple click select and copy the same characters with LF line breaks,
# Enter and undo edit the same way, and "Speichern" writes the same bytes.
source "$(dirname "${BASH_SOURCE[0]}")/x11lib.sh"
# The long line wraps in the pane; umlauts and ß stay as they are.
printf 'zeile eins\r\nzwei\r\ndritte zeile\r\n\r\n\374ber die br\374cke gingen f\374nf m\344nner, die gr\366\337er waren als \366le und \344pfel zusammen; sie trugen s\344cke\r\nende \344\366\374\337\r\n' >"$workdir/lines.txt"
first='ZEILE EINS\n'
rest='DRITTE ZEILE\n\n\303\274BER DIE BR\303\274CKE GINGEN F\303\274NF M\303\244NNER, DIE GR\303\266\303\237ER WAREN ALS \303\266LE UND \303\244PFEL ZUSAMMEN; SIE TRUGEN S\303\244CKE\nENDE \303\244\303\266\303\274\303\237\n'
folded="${first}ZWEI\n${rest}"

pane_left=24 pane_right=336
click_pane() { click_at $(($1 + 100)) $((48 + 300)); }
save_pane() { # left edge of the pane's "Speichern", file
  click_at $(($1 + 37)) $((440 + 12))
  choose_file "Speichern unter" "$2"
}

start_program
click_at $((24 + 37)) $((440 + 12))           # "Laden", left
choose_file "Eingabedatei" "$workdir/lines.txt"
printf "$folded" | xclip -i -selection clipboard
click_pane $pane_right
xdotool key ctrl+a ctrl+v
[ "$(copy_focused)" = "$(hex_of "$folded")" ] || fail "the pasted text is not the folded file"

# keys from the start of the text | what they select
cases=(
  "shift+Down shift+Down|${first}ZWEI\n"
  "Down shift+End|ZWEI"
  "Down End shift+Right shift+Right|\nD"
  "Down Down shift+Up|ZWEI\n"
  "ctrl+End shift+Up|ENDE \303\244\303\266\303\274\303\237\n"
)
for pane in $pane_left $pane_right; do
  click_pane "$pane"
  for case in "${cases[@]}"; do
    read -ra keys <<<"${case%%|*}"
    copied=$(copy_by_keys ctrl+Home "${keys[@]}" ctrl+c)
    [ "$copied" = "$(hex_of "${case#*|}")" ] || fail "pane at $pane: ${case%%|*} copied $copied"
  done
  # A triple click on the second line selects it with its line break.
  wait_for_main_window
  xdotool mousemove --window "$window" --sync $((pane + 30)) $((48 + 20)) click --repeat 3 --delay 80 1
  copied=$(copy_by_keys ctrl+c)
  [ "$copied" = "$(hex_of 'ZWEI\n')" ] || fail "pane at $pane: a triple click on the second line copied $copied"
done

# Inside the wrapped line Shift+Down stops at the wrap point, which is no
# line break and is the same in both panes.
click_pane $pane_left
in_left=$(copy_by_keys ctrl+Home Down Down Down Down Down shift+Down ctrl+c)
click_pane $pane_right
in_right=$(copy_by_keys ctrl+Home Down Down Down Down Down shift+Down ctrl+c)
[ "$in_left" = "$in_right" ] || fail "a display line of the wrapped line copied as $in_left on the left, $in_right on the right"
case $in_left in '' | *0a*) fail "a display line of the wrapped line copied as $in_left" ;; esac

save_pane 112 "$workdir/left.txt"
save_pane 464 "$workdir/right.txt"
wait_for_file "$workdir/right.txt"
wait_for_content "$workdir/left.txt" "$workdir/right.txt"
printf 'ZEILE EINS\r\nZWEI\r\nDRITTE ZEILE\r\n\r\n' >"$workdir/head.txt"
cmp -s -n "$(stat -c %s "$workdir/head.txt")" "$workdir/left.txt" "$workdir/head.txt" ||
  fail "the saved file begins with $(od -An -c -N 40 "$workdir/left.txt")"
[ "$(tail -c 11 "$workdir/left.txt" | od -An -tx1 | tr -d ' \n')" = "$(hex_of 'ENDE \344\366\374\337\r\n')" ] ||
  fail "the saved file ends with $(tail -c 11 "$workdir/left.txt" | od -An -c)"

# Enter typed inside a line splits it; undo takes it back.
for pane in $pane_left $pane_right; do
  click_pane "$pane"
  xdotool key ctrl+Home Down Right Right Return
  [ "$(copy_focused)" = "$(hex_of "${first}ZW\nEI\n${rest}")" ] || fail "pane at $pane: Enter did not split the line"
  xdotool key ctrl+z
  [ "$(copy_focused)" = "$(hex_of "$folded")" ] || fail "pane at $pane: undo did not join the line again"
done

click_at $((552 + 37)) $((16 + 12))           # "Ende"
wait_for_exit
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
echo "PASS: loaded lines select, copy, split, undo and save as pasted lines do"
