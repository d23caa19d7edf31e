#!/usr/bin/env bash
# SIGINT, SIGTERM and SIGHUP while ririvavur-cli saves a file in place (the
# target has a second hard link): the target and its other link hold the old
# or the new content whole, no backup is left behind, and the program ends
# with the signal's status. strace slows every positioned write, so that the
# signal comes while the backup or the new content is being written.
set -u
cli=$1
command -v strace >/dev/null || { echo "skipped: strace is needed (Debian: strace)"; exit 77; }
set -m # background jobs as from a terminal: SIGINT not ignored, as it would be otherwise
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

export RIRIVAVUR_CODEWORT=SONNE
# 2 MiB: 32 writes of 64 KiB for the backup, 32 for the new content.
yes 'Ein Satz, der verschluesselt wird.' | head -c $((2 << 20)) > "$work/klar.txt"
yes 'ALTER INHALT' | head -c $((2 << 20)) > "$work/alt.txt"
"$cli" verschluesseln "$work/klar.txt" "$work/neu.txt" || fail "the save without a signal failed"
cmp -s "$work/alt.txt" "$work/neu.txt" && fail "old and new content are the same"

for signal in INT TERM HUP; do
    cp "$work/alt.txt" "$work/ziel.txt"
    ln -f "$work/ziel.txt" "$work/link.txt"
    strace -f -qq -o /dev/null -e trace=pwrite64 -e inject=pwrite64:delay_enter=50000 \
        "$cli" verschluesseln "$work/klar.txt" "$work/ziel.txt" &
    tracer=$!
    backup=
    for _ in $(seq 600); do
        backup=$(find "$work" -name '.ziel.txt.*.bak' | head -n 1)
        [ -n "$backup" ] && break
        sleep 0.05
    done
    [ -n "$backup" ] || fail "SIG$signal: no backup appeared, the save did not get to writing in place"
    kill -s "$signal" "$(pgrep -P "$tracer")"
    wait "$tracer"
    status=$?
    expected=$((128 + $(kill -l "$signal")))
    [ "$status" = "$expected" ] || fail "SIG$signal: status $status, expected $expected"
    if cmp -s "$work/ziel.txt" "$work/alt.txt"; then
        outcome=old
    elif cmp -s "$work/ziel.txt" "$work/neu.txt"; then
        outcome=new
    else
        fail "SIG$signal: the target is neither the old nor the new content"
    fi
    cmp -s "$work/ziel.txt" "$work/link.txt" || fail "SIG$signal: the other link differs from the target"
    left=$(find "$work" -mindepth 1 ! -name klar.txt ! -name alt.txt ! -name neu.txt ! -name ziel.txt ! -name link.txt)
    [ -z "$left" ] || fail "SIG$signal: left behind: $left"
    echo "SIG$signal: status $status, the $outcome content whole, nothing left behind"
done
echo "PASS"
