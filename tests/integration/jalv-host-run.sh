#!/bin/sh
# The LV2 bundle in a real LV2 host: jalv, under a JACK server of this test's own with the dummy
# driver (no sound card, no realtime rights, runs as root too). jalv lists the plug-in's presets,
# applies one, processes for a couple of seconds and must exit cleanly when its input ends. Its
# controls are the plug-in's control ports: they show the plug-in's defaults from the start and
# a preset's values after it, and take a value set by symbol, the enable switch among them.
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

{ sleep 0.5; echo presets; sleep 0.5; echo "preset $uri:preset10"; sleep 0.5; echo "time = 1418";
    echo "enabled = 0"; sleep 0.5; echo controls; sleep 0.5; } |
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
# Default, then "Guitar - Dub Tape" (460 ms, feedback 68 %, tone 2.5 kHz, mix 35 %), then 1418 ms.
controls=$(grep -E '^(> )*(time|feedback|tone|mix) = ' "$work/jalv.log" | sed 's/^\(> \)*//' | tr '\n' ' ')
expected="time = 350.000000 feedback = 35.000000 tone = 8000.000000 mix = 25.000000 \
time = 460.000000 feedback = 68.000000 tone = 2500.000000 mix = 35.000000 time = 1418.000000 \
time = 1418.000000 feedback = 68.000000 tone = 2500.000000 mix = 35.000000 "
if [ "$controls" != "$expected" ]; then
    echo "FAILED: jalv's controls read"
    echo "  $controls"
    echo "instead of"
    echo "  $expected"
    exit 1
fi
if ! grep -q "enabled = 0.000000" "$work/jalv.log"; then
    echo "FAILED: jalv did not take the enable switch"
    exit 1
fi
