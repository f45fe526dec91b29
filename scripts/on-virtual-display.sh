#!/usr/bin/env bash
# Runs the command on a virtual X display of its own. Xvfb picks a free
# display number itself and says which (-displayfd), so suites starting
# their displays at the same moment never reach for the same one (xvfb-run's
# own search can hand two of them one number, and then one finds no display).
# -noreset: a server that resets when its last client leaves refuses the
# connections made while it does, so a window opened right after a probe of
# the display would find none.
# VIRTUAL_SCREEN sets the screen (default 1280x1024x24).
set -u
number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 "${VIRTUAL_SCREEN:-1280x1024x24}" -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$number_file"' EXIT
for _ in $(seq 100); do
  [ -s "$number_file" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$number_file" ]; then
  echo "on-virtual-display: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(tr -d '[:space:]' < "$number_file")"
"$@"
