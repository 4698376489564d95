#!/usr/bin/env bash
# QoDelay in a real DAW under load: sessions of 16 stereo tracks in Debian's Ardour 7, headless,
# each track with one QoDelay (VST3, then LV2), one of Ardour's own a-Delay, or no plug-in. For
# each session it prints the DSP load Ardour reports while the 16 tracks record 10 s on the
# dummy backend (48 kHz, 1024-frame cycles; a share of the cycle's time, so it grows with
# whatever else the machine runs), then the time ardour7-export takes to render those 10 s,
# wall clock and CPU (user + system) of the whole exporter process.
# `scripts/bench-ardour.sh [tracks] [seconds]` (default 16 and 10).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

tracks="${1:-16}"
seconds="${2:-10}"
qo_install_packages
qo_configure
cmake --build "$QO_BUILD" --parallel "$(qo_jobs)" --target QoDelay_VST3 QoDelay_LV2

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME/.vst3"
vst3="$QO_BUILD/QoDelay_artefacts/Release/VST3/QoDelay.vst3"
lv2="$QO_BUILD/QoDelay_artefacts/Release/LV2"
ln -s "$vst3" "$HOME/.vst3/QoDelay.vst3"
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$HOME/.vst3/QoDelay.vst3"
export LV2_PATH="$lv2:/usr/lib/lv2"

# Ardour 7.3's exporter sometimes aborts or hangs on its own (see docs/testing.md): up to three tries.
render() {
    local dir="$1" name="$2" try times
    for try in 1 2 3; do
        rm -f "$work/out.wav"
        TIMEFORMAT="%R %U %S"
        if times="$( { time timeout -k 5 120 ardour7-export -b float -o "$work/out.wav" "$dir" "$name" \
            > "$work/export.log" 2>&1; } 2>&1)" && ! grep -q "bad transition" "$work/export.log"; then
            awk '{ printf "%.2f s wall, %.2f s CPU", $1, $2 + $3 }' <<< "$times"
            return
        fi
        echo "(export try $try failed: $(tail -c 200 "$work/export.log" | tr '\r\n' '  ' | tail -c 80)) " >&2
    done
    echo "no render"
}

printf '%-22s | %-34s | %s\n' "$tracks tracks with" "Ardour's DSP load while recording" "ardour7-export of ${seconds} s"
for setup in "none -" "vst3 QoDelay" "lv2 https://qosound.com/plugins/qodelay" "lv2 urn:ardour:a-delay"; do
    read -r format id <<< "$setup"
    label="$format $id"
    case "$id" in
        QoDelay) label="QoDelay VST3" ;;
        https://*) label="QoDelay LV2" ;;
        urn:ardour:a-delay) label="a-Delay (Ardour, LV2)" ;;
        -) label="no plug-in" ;;
    esac
    name="bench_${format}_$RANDOM"
    # Ardour's Lua host may crash as it closes the session; the figure is printed before that.
    load="$( (timeout 300 ardour7-lua "$QO_ROOT/bench/ardour-dsp-load.lua" "$work/$name" "$name" "$format" "$id" \
        "$tracks" "$seconds" 2>&1 || true) | sed -n 's/^dsp-load //p')"
    printf '%-22s | %-34s | %s\n' "$label" "${load:-failed}" "$(render "$work/$name" "$name")"
done
