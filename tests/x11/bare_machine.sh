#!/usr/bin/env bash
# The window on a machine that has no Liberation font at all and no Qt
# translations: its client area is 652 x 508, every control sits at its
# designed place with its designed size, the panes wrap a paragraph where
# they wrap it on this machine, and the save dialog speaks German. An
# argument the program does not know is ignored.
#
#   bare_machine.sh <program> <Qt's plugin folder>
#
# The bare machine is made of a fontconfig configuration that rejects every
# Liberation font, and of a copy of the program beside a qt.conf whose
# translation folder does not exist (Qt reads qt.conf from the program's folder).
source "$(dirname "${BASH_SOURCE[0]}")/x11lib.sh"
plugins=$2

cat >"$workdir/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <cachedir>$workdir/fontcache</cachedir>
  <selectfont><rejectfont><glob>*/liberation*</glob></rejectfont></selectfont>
</fontconfig>
CONF
mkdir "$workdir/bare"
cp "$program" "$workdir/bare/"
cat >"$workdir/bare/qt.conf" <<CONF
[Paths]
Prefix=/usr
Plugins=$plugins
Translations=$workdir/no-translations
CONF
# Read whole: a grep -q that stops early would fail the pipeline by SIGPIPE.
fonts=$(FONTCONFIG_FILE=$workdir/fonts.conf fc-list)
grep -qi liberation <<<"$fonts" && fail "fontconfig still finds a Liberation font"
[ -n "$fonts" ] || fail "fontconfig finds no font at all"
on_this_machine=$program
on_the_bare_machine=$workdir/bare/$(basename "$program")

# Waits up to 10 seconds for a visible window named $1.
wait_for_window() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "no window '$1' (open: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | tr '\n' ','))"
}

# The control at left $2, top $3, width $4, height $5 ($1 names it): its
# frame's outermost pixels lie exactly on its edges, the face colour outside.
check_control() {
  local name=$1 left=$2 top=$3 width=$4 height=$5 row line
  mapfile -t row < <(pixel_run $((left - 1)) $((top + height / 2)) $((width + 2)))
  [ "${row[0]}" = "$face" ] && [ "${row[1]}" != "$face" ] || fail "$name: left edge not at x=$left"
  [ "${row[width]}" != "$face" ] && [ "${row[width + 1]}" = "$face" ] || fail "$name: right edge not at x=$((left + width - 1))"
  for line in $((top - 1)) $top $((top + height - 1)) $((top + height)); do
    row+=("$(pixel_run $((left + width / 2)) "$line" 1)")
  done
  [ "${row[-4]}" = "$face" ] && [ "${row[-3]}" != "$face" ] || fail "$name: top edge not at y=$top"
  [ "${row[-2]}" != "$face" ] && [ "${row[-1]}" = "$face" ] || fail "$name: bottom edge not at y=$((top + height - 1))"
}

# Types a paragraph into the left pane and saves the pane, whose display lines
# become the file's lines, to $1. Checks the save dialog's German title.
save_wrapped_paragraph() {
  click_at $((24 + 100)) $((48 + 100))
  xdotool type --delay 10 "Der Klartext steht links und der Geheimtext rechts, und eine lange Zeile bricht das Feld um wie jedes andere Textfeld, so dass sie als mehrere Zeilen gespeichert wird."
  click_at $((112 + 37)) $((440 + 12))          # "Speichern", left
  wait_for_window "Speichern unter"
  choose_file "Speichern unter" "$1"
  wait_for_file "$1"
  click_at $((552 + 37)) $((16 + 12))           # "Ende"
  wait_for_exit
  [ "$exit_code" = 0 ] || fail "exit code $exit_code"
}

program=$on_this_machine
start_program
save_wrapped_paragraph "$workdir/here.txt"
[ "$(wc -l <"$workdir/here.txt")" -ge 3 ] || fail "the paragraph was not wrapped: $(cat "$workdir/here.txt")"

program=$on_the_bare_machine
export FONTCONFIG_FILE=$workdir/fonts.conf
start_program --unbekannt -x datei.txt

size=$(xwininfo -id "$window" | awk '/^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w "x" h }')
[ "$size" = 652x508 ] || fail "client area $size, not 652x508"
class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "\(.*\)", "\(.*\)"$/\2/p')
[ "$class" = ririvavur ] || fail "window class '$class' is not the desktop entry's name ririvavur"

grab_window
face=$(pixel_run 2 2 1)
while read -r name left top width height; do
  check_control "$name" "$left" "$top" "$width" "$height"
done <<CONTROLS
Edit1 120 16 329 21
Memo1 24 48 289 377
Memo2 336 48 289 377
Button1 24 440 75 25
Button2 112 440 75 25
Button3 200 440 75 25
Button4 376 440 75 25
Button5 464 440 75 25
Button6 552 440 75 25
Button7 552 16 75 25
Button8 464 16 75 25
CONTROLS
# "Codewort" lies within the label's 81 pixels from x=24 (smoothing may
# spill into the next two).
mapfile -t row < <(pixel_run 20 $((16 + 12)) 100)
printf '%s\n' "${row[@]:0:4}" "${row[@]:87}" | grep -qvx "$face" && fail "Label1's text reaches beyond x=24..106"
printf '%s\n' "${row[@]:4:81}" | grep -qvx "$face" || fail "Label1 shows no text at x=24..104"

save_wrapped_paragraph "$workdir/bare.txt"
cmp "$workdir/here.txt" "$workdir/bare.txt" || fail "the panes wrap differently: $(cat -A "$workdir/bare.txt")"
echo "PASS: without Liberation fonts and Qt translations: 652x508, controls in place, same wrap points, German save dialog"
