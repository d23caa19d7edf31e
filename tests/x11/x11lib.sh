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
# True once no visible window is titled $1.
window_gone() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
# True once the program has ended.
program_ended() { ! kill -0 "$pid" 2>/dev/null; }

# Starts the program on the X display, whatever platform the caller's
# environment asks for, and waits for its main window; sets pid and window.
start_program() {
  (cd "$workdir" && QT_QPA_PLATFORM=xcb exec "$program" "$@") &
  pid=$!
  window=$(xdotool search --sync --onlyvisible --name '^Ririvavur$' | head -n 1)
  [ -n "$window" ] || fail "no window appeared"
  # Typed keys go to it wherever the pointer is.
  xdotool windowfocus "$window" 2>/dev/null || true
  wait_until "the window did not get the focus" has_focus "$window"
}

# Clicks at x,y of the window's client area.
click_at() {
  xdotool mousemove --window "$window" --sync "$1" "$2" click 1
}

# Waits for the program to end and sets exit_code. Runs in this shell, not in
# a $(...) subshell: only the shell that started the program can wait for it.
wait_for_exit() {
  wait_until "the program did not end" program_ended
  exit_code=0
  wait "$pid" || exit_code=$?
}

# Waits for the file dialog titled $1, types the path $2 and presses Return.
choose_file() {
  local dialog
  dialog=$(xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1)
  [ -n "$dialog" ] || fail "no dialog '$1'"
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  wait_until "the dialog '$1' did not get the focus" has_focus "$dialog"
  xdotool type --delay 30 "$2"
  # The name field shows no sign of what it holds, so the field's completion
  # is given a moment to settle before Return.
  sleep 0.3
  xdotool key Return
  wait_until "the dialog '$1' stayed open" window_gone "$1"
}

# Waits until the file $1 exists.
wait_for_file() {
  wait_until "$1 was not written" test -e "$1"
}

# The X clipboard's text.
clipboard() { xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null; }

# Copies the text of the focused control to the clipboard and echoes it, with
# every byte as two hex digits. A marker put there first tells when the copy
# has arrived.
copy_focused() {
  local marker="not copied yet $RANDOM"
  printf '%s' "$marker" | xclip -i -selection clipboard >/dev/null 2>&1
  wait_until "the marker did not reach the clipboard" clipboard_is "$marker"
  xdotool key ctrl+a ctrl+c
  wait_until "nothing was copied" clipboard_is_not "$marker"
  clipboard | od -An -tx1 | tr -d ' \n'
}
clipboard_is() { [ "$(clipboard)" = "$1" ]; }
clipboard_is_not() { [ "$(clipboard)" != "$1" ]; }
