#!/usr/bin/env bash
# Under Wine on a virtual display: textfile's save button is pressed (by
# show's steps, or with mode panel by a click on its "press" in the window's
# pin panel), the system's save dialog opens, and a person (xdotool) types the
# file's name and Return; the file holds the text and the module pulsed its
# save-done pin. With Escape instead (cancel), nothing is written and nothing
# pulsed. In mode panel the window is closed as a person closes it (Alt+F4).
# Usage: save-through-dialog.sh WINE MODULE_HOST TEXTFILE_DLL FOLDER save|cancel|panel
set -uo pipefail
wine=$1 host=$2 module=$3 folder=$4 mode=$5
command -v xdotool >/dev/null || { echo "xdotool is not installed (scripts/install-deps.sh xdotool)"; exit 1; }
mkdir -p "$folder"
# The pointer waits in the screen's far corner, off where the tests' windows
# open, so no window of a later test hears it move.
park_pointer() {
  read -r width height < <(xdotool getdisplaygeometry)
  xdotool mousemove $((width - 1)) $((height - 1))
}
target="$folder/through-dialog-$mode.txt"
rm -f "$target"
windows_target=$("$wine" winepath -w "$target" 2>/dev/null)
[ -n "$windows_target" ] || { echo "winepath gave no Windows path for $target"; exit 1; }
if [ "$mode" = panel ]; then
  "$wine" "$host" show "$module" --class "Orvik-Text File" --trace send 0 text "saved through the system's dialog" \
    > "$folder/dialog-$mode.out" 2> "$folder/dialog-$mode.err" &
  pid=$!
  for _ in $(seq 1 300); do grep -q "client area is at" "$folder/dialog-$mode.err" && break; sleep 0.2; done
  where=$(grep -o "client area is at [0-9-]*,[0-9-]*" "$folder/dialog-$mode.err" | grep -o "[0-9-]*,[0-9-]*")
  [ -n "$where" ] || { echo "the window never said where it is"; kill "$pid"; exit 1; }
  # The "press" of pin 3 (saveButton): the fourth row of the panel.
  sleep 1
  xdotool mousemove $(( ${where%,*} + 225 )) $(( ${where#*,} + 205 )) click 1
else
  "$wine" "$host" show "$module" --class "Orvik-Text File" send 0 text "saved through the system's dialog" \
    send 3 bool true send 3 bool false --screenshot "$("$wine" winepath -w "$folder/dialog-$mode.png")" \
    > "$folder/dialog-$mode.out" 2>&1 &
  pid=$!
fi
window=$(timeout 120 xdotool search --sync --name '^Save File$' | head -1)
[ -n "$window" ] || { echo "no save dialog appeared"; park_pointer; kill "$pid"; exit 1; }
# Typed again while the dialog stays open: a slow start may lose the first keys.
for attempt in 1 2 3; do
  xdotool search --name '^Save File$' >/dev/null 2>&1 || break
  sleep "$attempt"
  timeout 10 xdotool windowfocus --sync "$window" 2>/dev/null
  if [ "$mode" != cancel ]; then
    xdotool type --delay 30 "$windows_target"
    sleep 0.5
    xdotool key Return
  else
    xdotool key Escape
  fi
  sleep 2
done
if [ "$mode" = panel ]; then
  frame=$(xdotool search --name '^module-host show$' | head -1)
  timeout 10 xdotool windowfocus --sync "$frame" 2>/dev/null
  xdotool key alt+F4
  # The pointer goes back to a corner, off where the next tests' windows open.
  park_pointer
fi
# The show ends by itself (after its screenshot, or Alt+F4) within a minute.
for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$pid" 2>/dev/null; then
  kill "$pid"
  echo "module-host show did not end"
fi
wait "$pid"
status=$?
cat "$folder/dialog-$mode.out"
[ "$mode" != panel ] || grep -v "^call: " "$folder/dialog-$mode.err" | tail -20
[ "$status" -eq 0 ] || { echo "module-host show ended with $status"; exit 1; }
if [ "$mode" != cancel ]; then
  [ "$(cat "$target" 2>/dev/null)" = "saved through the system's dialog" ] || { echo "the file was not written"; exit 1; }
  grep -qE "pin 4 pinSaveDone bool true" "$folder/dialog-$mode.out" || { echo "no save-done pulse"; exit 1; }
else
  [ ! -e "$target" ] || { echo "a cancelled dialog wrote the file"; exit 1; }
  ! grep -qE "pin 4 pinSaveDone bool true" "$folder/dialog-$mode.out" || { echo "a save-done pulse after a cancel"; exit 1; }
fi
echo "the $mode went as a person made it go"
