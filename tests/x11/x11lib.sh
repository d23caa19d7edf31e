# Helpers for driving the program through X input events (sourced).
set -euo pipefail

program=$1
workdir=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$workdir"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs the command $2... every tenth of a second until it succeeds; fails
# with "$1" after 30 seconds, which a slow, loaded machine needs at most.
wait_until() {
  local what=$1
  shift
  for _ in $(seq 300); do
    "$@" && return 0
    sleep 0.1
  done
  fail "$what"
}

# True while the window $1 has the keyboard focus.
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
# True once the window $1 no longer exists.
window_destroyed() { ! xwininfo -id "$1" >/dev/null 2>&1; }
# True once the program has ended.
program_ended() { ! kill -0 "$pid" 2>/dev/null; }

# True while the main window takes input: it is the program's only visible
# window (no file dialog, error box or popup of the program is left, each of
# which takes the clicks meant for it) and it has the keyboard focus again,
# which the program gives it back once a modal window has ended. A click
# sent before that may land in a window that is on its way out.
main_window_takes_input() {
  [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null)" = "$window" ] && has_focus "$window"
}
wait_for_main_window() {
  wait_until "the main window did not take input again (visible: $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tr '\n' ' '))" \
    main_window_takes_input
}

# Waits for a visible window titled $1 and echoes its id; xdotool's own
# --sync would wait without end.
visible_window() {
  local found=""
  for _ in $(seq 300); do
    found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
    [ -n "$found" ] && break
    sleep 0.1
  done
  [ -n "$found" ] || fail "no window '$1' appeared"
  echo "$found"
}

# Starts the program on the X display, whatever platform the caller's
# environment asks for, and waits for its main window; sets pid and window.
start_program() {
  # No key repeats: on a loaded machine xdotool's release of a key can come
  # later than the X server's repeat delay, and a typed letter came twice.
  xset r off
  (cd "$workdir" && QT_QPA_PLATFORM=xcb exec "$program" "$@") &
  pid=$!
  window=$(visible_window "Ririvavur")
  # Typed keys go to it wherever the pointer is.
  xdotool windowfocus "$window" 2>/dev/null || true
  wait_until "the window did not get the focus" has_focus "$window"
}

# Clicks at x,y of the window's client area, once the window takes input.
click_at() {
  wait_for_main_window
  xdotool mousemove --window "$window" --sync "$1" "$2" click 1
}

# Takes a picture of the main window for pixel_run.
grab_window() {
  shot=$workdir/shot.xwd
  xwd -id "$window" -silent >"$shot"
  local header
  read -ra header <<<"$(od -An -v -tu4 --endian=big -w100 -N100 "$shot")"
  # header_size [0], byte_order [7], bits_per_pixel [11], bytes_per_line [12], ncolours [19]
  [ "${header[7]}" = 0 ] && [ "${header[11]}" = 32 ] || fail "unexpected picture format: ${header[*]}"
  shot_stride=${header[12]}
  shot_data=$((header[0] + header[19] * 12))
}

# The colours (RRGGBB) of $3 pixels from x=$1, y=$2 to the right.
pixel_run() {
  od -An -v -tx4 -w4 --endian=little -N $(($3 * 4)) -j $((shot_data + $2 * shot_stride + $1 * 4)) "$shot" | cut -c4-
}

# True while the button at left $1, top $2, width $3, height $4 is enabled:
# its caption is drawn in black, a disabled one's in grey (no darker than
# #bfbfbf).
button_enabled() {
  local y
  grab_window
  for ((y = $2 + 4; y < $2 + $4 - 4; y++)); do
    pixel_run $(($1 + 4)) "$y" $(($3 - 8))
  done | grep -E '^[0-5].[0-5].[0-5].$' >/dev/null # reads all: an early end would fail the pipe
}

# Waits for the program to end and sets exit_code. Runs in this shell, not in
# a $(...) subshell: only the shell that started the program can wait for it.
wait_for_exit() {
  wait_until "the program did not end" program_ended
  exit_code=0
  wait "$pid" || exit_code=$?
}

# Waits for the file dialog titled $1, types the path $2 into its name field,
# checks that the field holds it and presses Return; then waits until the
# dialog is gone (click_at then waits for the main window).
choose_file() {
  local dialog
  dialog=$(visible_window "$1")
  xdotool windowfocus "$dialog" 2>/dev/null || true
  wait_until "the dialog '$1' did not get the focus" has_focus "$dialog"
  xdotool type --delay 30 "$2"
  # The field holds every key typed before the copy: they come in order.
  local held
  held=$(copy_focused)
  [ "$held" = "$(printf '%s' "$2" | od -An -tx1 | tr -d ' \n')" ] ||
    fail "the name field of '$1' holds the bytes $held, not $2"
  xdotool key Return
  wait_until "the dialog '$1' stayed open" window_destroyed "$dialog"
}

# Waits until the file $1 holds exactly the bytes of the file $2: a save is
# complete only then, whenever the file appears.
wait_for_content() {
  (wait_until "" cmp -s "$1" "$2") 2>/dev/null ||
    fail "$1 did not come to hold what $2 holds; it holds: $(od -An -c "$1" 2>/dev/null | head -c 600)"
}

# Waits until the file $1 exists.
wait_for_file() {
  wait_until "$1 was not written" test -e "$1"
}

# The X clipboard's text, or what it holds in the format $1.
clipboard() { xclip -o -selection clipboard -t "${1:-UTF8_STRING}" 2>/dev/null; }
# The same with every byte as two hex digits.
clipboard_hex() { clipboard "$@" | od -An -tx1 | tr -d ' \n'; }
# The bytes of $1 (printf's format) as two hex digits each.
hex_of() { printf "$1" | od -An -tx1 | tr -d ' \n'; }

# Copies the text of the focused control to the clipboard and echoes it, with
# every byte as two hex digits.
copy_focused() { copy_by_keys ctrl+a ctrl+c; }

# Sends the keys $@, which select from a fixed place and end in a copy, and
# echoes what the clipboard then holds, with every byte as two hex digits. A
# marker put there first tells when the copy has arrived. Selecting again and
# copying again changes nothing, so the keys go once more when a copy has not
# arrived after ten seconds: under heavy load (stress-ng) a chord of
# synthetic keys was seen to vanish.
copy_by_keys() {
  local marker="not copied yet $RANDOM" attempt
  printf '%s' "$marker" | xclip -i -selection clipboard >/dev/null 2>&1
  wait_until "the marker did not reach the clipboard" clipboard_is "$marker"
  for attempt in 1 2 3; do
    xdotool key "$@"
    for _ in $(seq 100); do
      clipboard_is_not "$marker" && { clipboard_hex; return 0; }
      sleep 0.1
    done
  done
  fail "nothing was copied"
}
clipboard_is() { [ "$(clipboard)" = "$1" ]; }
clipboard_is_not() { [ "$(clipboard)" != "$1" ]; }

# The windows titled like the application: the main window and any error box.
titled_windows() { xdotool search --onlyvisible --name '^Ririvavur$' 2>/dev/null | wc -l; }
error_box_shown() { [ "$(titled_windows)" -ge 2 ]; }
error_box_gone() { [ "$(titled_windows)" -eq 1 ]; }

# Waits for the program's error box instead of a frozen window, presses its
# OK and waits until it has gone.
dismiss_error_box() {
  wait_until "no error box: the window froze" error_box_shown
  local box
  box=$(xdotool search --onlyvisible --name '^Ririvavur$' | grep -vx "$window" | head -n 1)
  wait_until "the error box did not get the focus" has_focus "$box"
  xdotool key Return                          # OK
  wait_until "the error box stayed open" error_box_gone
}
