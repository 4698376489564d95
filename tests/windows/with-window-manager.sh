#!/bin/sh
# Runs a command on the display that xvfb-run opened, with openbox managing its windows (Wine
# maps real top-level windows only under a window manager), and returns the command's status.
openbox >/dev/null 2>&1 &
wm=$!
sleep 1
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit "$status"
