#!/bin/sh
# The LV2 bundle in a real LV2 host: jalv, under a JACK server of this test's own with the dummy
# driver (no sound card, no realtime rights, runs as root too). jalv lists the plug-in's presets,
# applies one, processes for a couple of seconds and must exit cleanly when its input ends.
# Usage: jalv-host-run.sh <folder holding QoDelay.lv2> <plug-in URI>
set -u
folder=$1
uri=$2
work=$(mktemp -d)
export JACK_DEFAULT_SERVER="qodelay-test-$$" JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1

jackd --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jack=$!
trap 'kill "$jack" 2>/dev/null; wait "$jack" 2>/dev/null; rm -rf "$work"' EXIT
if ! jack_wait --wait --timeout 10 >/dev/null; then
    echo "jackd did not start:"
    cat "$work/jackd.log"
    exit 1
fi

{ sleep 0.5; echo presets; sleep 0.5; echo "preset $uri:preset10"; sleep 1.5; } |
    LV2_PATH="$folder" timeout 30 jalv -n qodelay-test "$uri" >"$work/jalv.log" 2>&1
status=$?
cat "$work/jalv.log"
if [ "$status" -ne 0 ]; then
    echo "FAILED: jalv exited with status $status"
    exit 1
fi
presets=$(grep -c "$uri:preset[0-9][0-9] (" "$work/jalv.log")
if [ "$presets" -ne 19 ] || ! grep -q "$uri:preset01 (Default)" "$work/jalv.log"; then
    echo "FAILED: jalv lists $presets presets, not the 19 factory presets with Default"
    exit 1
fi
