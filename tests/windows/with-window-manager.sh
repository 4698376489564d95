#!/bin/sh
# Runs a command on the display that xvfb-run opened, with openbox managing its windows (Wine
# maps real top-level windows only under a window manager), and returns the command's status.
# Openbox takes Alt with a mouse button for moving and resizing windows; the tests' Alt-clicks
# belong to the plug-in, so it runs with Debian's configuration less those bindings.
config="$(mktemp)"
sed '/<context name="Frame">/,/<\/context>/d' /etc/xdg/openbox/rc.xml >"$config"
openbox --config-file "$config" >/dev/null 2>&1 &
wm=$!
sleep 1
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
rm -f "$config"
exit "$status"
