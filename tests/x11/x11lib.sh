# Helpers for driving the program through X input events (sourced).
set -euo pipefail

program=$1
workdir=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$workdir"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts the program on the X display, whatever platform the caller's
# environment asks for, and waits for its main window; sets pid and window.
start_program() {
  (cd "$workdir" && QT_QPA_PLATFORM=xcb exec "$program" "$@") &
  pid=$!
  window=$(xdotool search --sync --onlyvisible --name '^Ririvavur$' | head -n 1)
  [ -n "$window" ] || fail "no window appeared"
  sleep 0.3
}

# Clicks at x,y of the window's client area.
click_at() {
  xdotool mousemove --window "$window" "$1" "$2" click 1
  sleep 0.2
}

# Waits for the program to end and sets exit_code. Runs in this shell, not in
# a $(...) subshell: only the shell that started the program can wait for it.
wait_for_exit() {
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end"
  exit_code=0
  wait "$pid" || exit_code=$?
}

# Waits for the file dialog titled $1, types the path $2 and presses Return.
choose_file() {
  local dialog
  dialog=$(xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1)
  [ -n "$dialog" ] || fail "no dialog '$1'"
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  sleep 0.5
  xdotool type --delay 30 "$2"
  sleep 0.3
  xdotool key Return
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "the dialog '$1' stayed open"
}

# Waits until the file $1 exists.
wait_for_file() {
  for _ in $(seq 50); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  fail "$1 was not written"
}

# The X clipboard's text, waiting until someone offers it.
clipboard() {
  for _ in $(seq 50); do
    xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null && return 0
    sleep 0.1
  done
  fail "nothing on the clipboard"
}

# Copies the text of the focused control to the clipboard and echoes it, with
# every byte as two hex digits.
copy_focused() {
  xdotool key ctrl+a ctrl+c
  sleep 0.3
  clipboard | od -An -tx1 | tr -d ' \n'
}
