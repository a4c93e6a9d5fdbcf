#!/usr/bin/env bash
# The real program in a real X window, driven as a person would: type a
# phrase, tick a second kind, press Return; keep a phrase in the saved
# searches and take it back; close warning boxes with Return; close with the
# toolbar's button. The program is started with Qt options that it must not
# obey.
# Usage: e2e_window.sh /path/to/quellbrook
set -euo pipefail
bin="$(realpath "$1")"
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 0; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/bin" "$work/calls"
cat > "$work/bin/xdg-open" <<OPENER
#!/bin/sh
n=\$(ls "$work/calls" | wc -l)
printf '%s' "\$*" > "$work/calls/\$(printf '%04d' "\$n")"
OPENER
chmod +x "$work/bin/xdg-open"

cat > "$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -euo pipefail
bin="$1"; work="$2"
fail() { echo "FAIL: $*"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; exit 1; }
waitfor() {  # waitfor NAME -> window id
  for _ in $(seq 1 600); do
    id="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
origin() {  # origin ID -> "X Y" of the window's client area
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y"
}
click() {  # click X Y (screen)
  xdotool mousemove --sync "$1" "$2" click 1
  sleep 0.3
}
calls() { ls "$work/calls" | wc -l; }

# The program reads no arguments, and Qt must not read any either: with
# these the window would go off the screen and be laid out mirrored.
HOME="$work/home" PATH="$work/bin:$PATH" "$bin" -platform offscreen -reverse &
pid=$!
main="$(waitfor 'Quellbrook - v2.0.0.7')" || fail "main window did not appear"
sleep 1
read -r mx my < <(origin "$main")

# The phrase field sits below the 50-point toolbar at 18,26 (247 x 30).
click $((mx + 18 + 100)) $((my + 50 + 26 + 15))
xdotool type --delay 30 "red shoes"
# "Posts" is the second item of the left column of the result kinds.
click $((mx + 26 + 20)) $((my + 50 + 139 + 16 + 26 + 8))
click $((mx + 18 + 100)) $((my + 50 + 26 + 15))
xdotool key Return
for _ in $(seq 1 300); do [ "$(calls)" -ge 2 ] && break; sleep 0.1; done
[ "$(calls)" -eq 2 ] || fail "expected 2 addresses, got $(calls)"
[ "$(cat "$work/calls/0000")" = "https://www.facebook.com/search/top/?q=red+shoes" ] || fail "first address: $(cat "$work/calls/0000")"
[ "$(cat "$work/calls/0001")" = "https://www.facebook.com/search/posts/?q=red+shoes" ] || fail "second address: $(cat "$work/calls/0001")"

# The list button beside the phrase field opens the saved searches.
click $((mx + 269 + 15)) $((my + 50 + 26 + 15))
saved="$(waitfor 'Saved Searches')" || fail "saved-searches window did not appear"
sleep 0.5
read -r sx sy < <(origin "$saved")
click $((sx + 8 + 80)) $((sy + 19 + 12))            # group field
xdotool type --delay 30 "footwear"
click $((sx + 189 + 100)) $((sy + 19 + 12))         # phrase field, holds "red shoes"
xdotool key ctrl+a
xdotool type --delay 30 "blue boots"
click $((sx + 421 + 35)) $((sy + 20 + 11))          # Add
click $((sx + 349 + 35)) $((sy + 500 - 22 - 38 + 11 + 11))  # Ok
# Ok writes the data file and then closes the window.
for _ in $(seq 1 300); do xdotool search --onlyvisible --name '^Saved Searches$' >/dev/null 2>&1 || break; sleep 0.1; done
data="$work/home/Harrowfen/Quellbrook/searchesdata.qbrd"
[ -f "$data" ] || fail "no data file"
text="$(iconv -f UTF-16 -t UTF-8 "$data")" || fail "data file is not UTF-16"
grep -qx '0,[0-9]*,footwear' <<<"$text" || fail "data file does not hold the new group"
grep -qx '1,[0-9]*,blue boots' <<<"$text" || fail "data file does not hold the new phrase"

# The phrase is back in the main window's field: Return searches for it.
click $((mx + 18 + 100)) $((my + 50 + 26 + 15))
xdotool key Return
for _ in $(seq 1 300); do [ "$(calls)" -ge 4 ] && break; sleep 0.1; done
[ "$(cat "$work/calls/0002")" = "https://www.facebook.com/search/top/?q=blue+boots" ] || fail "phrase not handed back: $(cat "$work/calls/0002" 2>/dev/null)"

# A warning box closed with Return stays closed: the key's release, which
# comes to the field below the box, is not a Return typed in the field. The
# key goes down and up apart, as a person's does: the box closes on the press.
boxes() {  # the shown windows without a title of their own
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = quellbrook ] && echo "$w"
  done | wc -l
}
returnclosesbox() {  # returnclosesbox WHAT: Return in the focused field warns
  xdotool key Return
  for _ in $(seq 1 300); do [ "$(boxes)" -ge 1 ] && break; sleep 0.1; done
  [ "$(boxes)" -eq 1 ] || fail "$1: no warning box"
  sleep 0.5
  xdotool keydown Return
  sleep 0.3
  xdotool keyup Return
  sleep 1.5
  [ "$(boxes)" -eq 0 ] || fail "$1: the warning box came back after Return closed it"
}
click $((mx + 269 + 15)) $((my + 50 + 26 + 15))      # list button; the phrase field holds "blue boots"
saved="$(waitfor 'Saved Searches')" || fail "saved-searches window did not appear again"
sleep 0.5
click $((sx + 189 + 100)) $((sy + 19 + 12))          # phrase field
returnclosesbox "phrase already saved"
xdotool key ctrl+a BackSpace
returnclosesbox "saved searches, blank phrase"
click $((sx + 422 + 35)) $((sy + 500 - 22 - 38 + 11 + 11))  # Cancel
for _ in $(seq 1 300); do xdotool search --onlyvisible --name '^Saved Searches$' >/dev/null 2>&1 || break; sleep 0.1; done

before="$(calls)"
click $((mx + 18 + 100)) $((my + 50 + 26 + 15))      # phrase field
xdotool key ctrl+a BackSpace
returnclosesbox "main window, blank phrase"
[ "$(calls)" -eq "$before" ] || fail "a search ran with both fields blank"

# The toolbar's first button closes the program.
click $((mx + 25)) $((my + 25))
for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "program still running after close"
wait "$pid" && status=0 || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
echo "PASS: searched, saved, handed back, warned once per Return and closed"
DRIVE
chmod +x "$work/drive.sh"
# An X server on a display number it picks itself (no race with other
# servers that tests start at the same time).
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -noreset 5>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
DISPLAY=":$(head -1 "$work/display")" "$work/drive.sh" "$bin" "$work"
