#!/bin/sh
# Sourced: starts an Xvfb on a free display, exports DISPLAY and XVFB_PID. It does not reset
# when its last client leaves: a Wine program connecting then fails every window it makes.
xvfb_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$xvfb_file" >/dev/null 2>&1 &
XVFB_PID=$!
i=0
while [ ! -s "$xvfb_file" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
DISPLAY=":$(cat "$xvfb_file")"
rm -f "$xvfb_file"
export DISPLAY XVFB_PID
