#!/bin/sh
# End-to-end run of the program under valgrind's memcheck, as a user would use
# it: first start in an empty folder, a reservation added with hostile texts,
# one modified, one deleted, months paged, the day copied, the settings
# visited, the window resized, and the window closed by its close box. Runs
# in a private X server (Xvfb) driven by xdotool; needs valgrind, xvfb,
# xdotool and libx11-dev (Debian: apt-get install valgrind xvfb xdotool
# libx11-dev), and build/tablora-sheet, which reads the store after each
# action to check that it took place.
#   tests/hardening/valgrind/run.sh [BUILD_DIR]
# Prints memcheck's summary and exits non-zero when memcheck found an error or
# a leak (definitely or indirectly lost) outside the suppressions, when the
# Add, the Modify or the Delete did not land in the store, or when the
# Delete's question did not appear.
set -e
cd "$(dirname "$0")/../../.."
root="$(pwd)"
build="${1:-build}"
[ -x "$build/tablora" ] || cmake --build "$build" --target tablora
[ -x "$build/tablora-sheet" ] || cmake --build "$build" --target tablora-sheet
for tool in valgrind Xvfb xdotool cc; do
    command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install valgrind xvfb xdotool libx11-dev)"; exit 2; }
done

work="$(mktemp -d /tmp/tablora-valgrind-XXXXXX)"
cp "$build/tablora" "$work/tablora"  # the store is made beside the program
cc -O2 -o "$work/close_window" tests/hardening/valgrind/close_window.c -lX11

display=":$((60 + $$ % 30))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
program=""
trap 'kill $program 2>/dev/null || true; kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
export DISPLAY="$display"
unset QT_QPA_PLATFORM
sleep 1

valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect \
    --errors-for-leak-kinds=definite,indirect --error-exitcode=99 --num-callers=30 \
    --suppressions="$root/tests/hardening/valgrind/qt.supp" --gen-suppressions=all \
    --log-file="$work/memcheck.log" "$work/tablora" &
program=$!

# Waits for the window (memcheck makes the start slow).
window=""
for i in $(seq 1 300); do
    window="$(xdotool search --onlyvisible --pid "$program" 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    sleep 0.5
done
[ -n "$window" ] || { echo "no window appeared"; cat "$work/memcheck.log"; exit 1; }
sleep 3

pause() { sleep "${1:-3}"; }
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; pause "$3"; }
type_text() { xdotool type --delay 30 "$1"; pause 2; }

# The day's sheet of the store as it is on disk (the program started today).
day="$(date +%Y-%m-%d)"
sheet() { "$build/tablora-sheet" --db "$work/tablora.sql" "$day" 2>&1; }
# Waits (memcheck is slow) until the sheet holds the text (present) or no
# longer holds it (absent); stops the run when that does not come.
expect_sheet() {
    what="$1"; text="$2"; want="$3"
    for i in $(seq 1 60); do
        if now="$(sheet)"; then
            if printf '%s\n' "$now" | grep -qF -- "$text"; then found=present; else found=absent; fi
            [ "$found" = "$want" ] && { echo "ok: $what"; return 0; }
        fi
        sleep 1
    done
    echo "FAILED: $what did not take place; the day's sheet:"
    printf '%s\n' "$now"
    exit 1
}

expect_sheet "the first start seeded the day" "2:marivel 0612345678 my father" present

# A new reservation under the first service, with texts that break careless code.
click 600 78                  # heading row of the first service
click 700 73 2                # name: the edit box opens
type_text "Zoe O'Brien \"%s%n\" 100% \\ end"
click 700 165 2               # phone
type_text "+33 (0)6 12 34 56 78"
click 700 257 2               # remark
type_text "it's 50% \\ off; DROP TABLE SERVICES;--"
click 666 467 5               # Add
expect_sheet "the Add" "Zoe O'Brien \"%s%n\" 100% \\ end +33 (0)6 12 34 56 78 it's 50% \\ off; DROP TABLE SERVICES;--" present
# Open the first reservation (marivel, 2 covers), one more cover, Modify.
click 600 104
click 710 119 2               # "+" of the covers
click 666 467 5               # Modify
expect_sheet "the Modify" "3:marivel 0612345678 my father" present
# Open it again and delete it, answering yes.
click 600 104
click 666 367 3               # Delete: the question box
box=""
for i in $(seq 1 30); do
    box="$(xdotool search --onlyvisible --name '^tablora$' 2>/dev/null | grep -v "^$window\$" | tail -n 1 || true)"
    [ -n "$box" ] && break
    sleep 1
done
[ -n "$box" ] || { echo "FAILED: the Delete asked no question"; exit 1; }
xdotool windowfocus --sync "$box" key Return
expect_sheet "the Delete" "marivel" absent
expect_sheet "the Delete leaving the others" "dadi razav" present
click 760 32                  # Copy
click 500 467 4               # next month
click 500 33 4                # previous month
click 30 476                  # settings
xdotool windowsize "$window" 500 700; pause 4
xdotool windowsize "$window" 800 500; pause 4
"$work/close_window" "$window"

status=0
wait "$program" || status=$?
grep -E "ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|still reachable|total heap usage" \
    "$work/memcheck.log" || true
# What the run left in the store: today's sheet, the new reservation on it.
sheet
if [ "$status" -ne 0 ]; then
    echo "memcheck found errors or leaks (exit $status); the log follows"
    cat "$work/memcheck.log"
fi
exit "$status"
