#!/usr/bin/env bash
# Kills ririvavur-cli while it saves over a file, at sampled system calls
# (strace's fault injection), written in place (the file has a hard link)
# and through a new file. After each kill the file holds its old or its new
# text whole or has a backup, every visible backup is complete, the README's recipe leaves
# the old or the new text whole, and the next save leaves no temporary file.
#
#   killed_saves.sh RIRIVAVUR-CLI
set -euo pipefail

cli=$1
command -v strace > /dev/null || { echo "killed_saves: strace is missing (scripts/install-deps test)" >&2; exit 1; }
export RIRIVAVUR_CODEWORT=Sonne

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# 200 KiB of plain text: the new text; 100 KiB of other text: the old one.
# (yes ends by SIGPIPE.)
yes 'Der schnelle braune Fuchs springt ueber den faulen Hund' | head -c 204800 > plain.txt || true
yes 'alter Inhalt' | head -c 102400 > old.txt || true
"$cli" verschluesseln plain.txt new.txt

failures=0
fail() {
  echo "killed_saves: $*" >&2
  failures=$((failures + 1))
}

# The folder of one run: out.txt with the old text, in place also linked as link.txt.
prepare() {
  rm -rf run && mkdir run && cp old.txt run/out.txt
  if [ "$1" = in-place ]; then ln run/out.txt run/link.txt; fi
}

save() {
  "$cli" verschluesseln plain.txt run/out.txt
}

old_or_new() {
  cmp -s "$1" old.txt || cmp -s "$1" new.txt
}

# The recipe of the README, as a user would follow it.
recover() {
  local b crc
  for b in run/.out.txt.*.bak; do
    [ -e "$b" ] || continue
    crc=${b%.bak}
    crc=${crc##*.}
    if [ "$(cksum < run/out.txt | cut -d' ' -f1)" != "$crc" ]; then cat "$b" > run/out.txt; fi && rm "$b"
  done
}

calls="write pwrite64 ftruncate fsync close linkat renameat2 rename unlink"
# How often a whole save makes each call.
declare -A count
for mode in in-place new-file; do
  prepare "$mode"
  strace -f -qq -o trace -e trace="${calls// /,}" "$cli" verschluesseln plain.txt run/out.txt
  for call in $calls; do
    count[$mode.$call]=$(grep -c "^[0-9]* *$call(" trace || true)
  done
done

runs=0
for mode in in-place new-file; do
  for call in $calls; do
    last=${count[$mode.$call]}
    [ "$last" -gt 0 ] || continue
    # The first calls, one in the middle and the last ones.
    for when in $(printf '%s\n' 1 2 $((last / 2)) $((last - 1)) "$last" | awk -v last="$last" '$1 >= 1 && $1 <= last' | sort -nu); do
      what="$mode, $call #$when of $last"
      prepare "$mode"
      status=0
      # In a subshell of its own, which reports the kill to /dev/null.
      (strace -f -qq -o /dev/null -e trace="$call" -e inject="$call":signal=KILL:when="$when" \
        "$cli" verschluesseln plain.txt run/out.txt || exit $?) 2> /dev/null || status=$?
      runs=$((runs + 1))
      [ "$status" -eq 137 ] || fail "$what: not killed (exit $status)"
      if [ "$mode" = in-place ]; then
        cmp -s run/out.txt run/link.txt || fail "$what: the hard link differs"
      fi
      backups=0
      for b in run/.out.txt.*.bak; do
        [ -e "$b" ] || continue
        backups=$((backups + 1))
        cmp -s "$b" old.txt || fail "$what: backup $b is incomplete"
      done
      # Half written in place is whole again only from its backup.
      old_or_new run/out.txt || [ "$backups" -gt 0 ] || fail "$what: the file holds neither text whole, no backup"
      recover
      old_or_new run/out.txt || fail "$what: after the recipe the file holds neither text whole"
      # Leftovers look abandoned only after a while.
      for t in run/.out.txt.*.tmp; do
        [ -e "$t" ] && touch -d '-5 minutes' "$t"
      done
      save || fail "$what: the next save failed"
      cmp -s run/out.txt new.txt || fail "$what: the next save did not save"
      expected="out.txt"
      [ "$mode" = in-place ] && expected="link.txt out.txt"
      left=$(cd run && ls -A | sort | tr '\n' ' ' | sed 's/ $//')
      [ "$left" = "$expected" ] || fail "$what: left behind: $left"
    done
  done
done

echo "killed_saves: $runs kills, $failures failures"
[ "$failures" -eq 0 ]
