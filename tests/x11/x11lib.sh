# Helpers for driving the program through X input events (sourced).
set -euo pipefail

program=$1
workdir=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$workdir"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts the program and waits for its main window; sets pid and window.
start_program() {
  (cd "$workdir" && exec "$program") &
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

# Waits for the program to end and echoes its exit code.
wait_for_exit() {
  local code=0
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end"
  wait "$pid" || code=$?
  echo "$code"
}
