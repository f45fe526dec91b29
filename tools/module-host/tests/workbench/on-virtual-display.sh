#!/usr/bin/env bash
# Runs the command on a virtual X display of its own (xvfb-run), searching
# for a free display number from a random start, so that suites starting
# their displays at the same moment (the Windows suites use :99 on) do not
# reach for the same one.
exec xvfb-run -a -n $((200 + RANDOM % 600)) -s "-screen 0 1280x1024x24" "$@"
