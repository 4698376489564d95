#!/usr/bin/env bash
# Benchmarks: our processing in-process, then our plug-ins against Debian's open-source delays,
# what a host spends with our plug-ins idle in it, then the in-process figures of the Windows build
# under Wine next to the native ones.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The peers: Calf Vintage Delay, ZamDelay (LV2 and VST3), ACE Delay (Ardour's LV2 set).
qo_install_packages calf-plugins zam-plugins ardour-lv2-plugins
qo_configure
cmake --build "$QO_BUILD" --parallel "$(qo_jobs)" --target qodelay-bench qodelay-hosted-bench qodelay-panel-bench \
    qodelay-idle-bench
native="$("$QO_BUILD/qodelay-bench")"
echo "$native"
"$QO_BUILD/qodelay-hosted-bench"
echo
echo "The same with our SSE2 loop (QODELAY_NO_AVX2=1)"
QODELAY_NO_AVX2=1 "$QO_BUILD/qodelay-hosted-bench"

# Instructions per block of the wrappers' entries and our processBlock, counted by callgrind.
echo
"$QO_ROOT/scripts/block-cost.sh"
echo
xvfb-run -a -s "-screen 0 1600x1200x24" "$QO_ROOT/tests/windows/with-window-manager.sh" "$QO_BUILD/qodelay-panel-bench"

# The knob of the photographed panel: paint times, mask renders, a drag's CPU share.
cmake --build "$QO_BUILD" --parallel "$(qo_jobs)" --target qodelay-knob-bench
echo
"$QO_BUILD/qodelay-knob-bench"

# The open editor's cost, in a real window on a virtual display with a window manager.
cmake --build "$QO_BUILD" --parallel "$(qo_jobs)" --target qodelay-editor-bench
echo
xvfb-run -a -s "-screen 0 1600x1200x24" "$QO_ROOT/tests/windows/with-window-manager.sh" \
    "$QO_BUILD/qodelay-editor-bench"

# A host idling with our plug-ins in it; the editor needs a display, and a window manager to
# map its window as a desktop does.
echo
xvfb-run -a "$QO_ROOT/tests/windows/with-window-manager.sh" "$QO_BUILD/qodelay-idle-bench"

# The same benchmark as a Windows program under Wine, and its time over the native one's.
qo_configure_windows >/dev/null
cmake --build "$QO_WIN_BUILD" --parallel "$(qo_jobs)" --target qodelay-bench >/dev/null
windows="$(qo_wine "$QO_WIN_BUILD/qodelay-bench.exe" | tr -d '\r')"
echo
echo "Windows build under Wine"
echo "$windows"
echo
printf '%-34s %10s %10s %8s\n' "scenario" "native" "Wine" "ratio"
# Rows of "<scenario> <ns>" in the same order in both; the header lines carry no figures.
paste -d '\t' <(echo "$native" | tail -n +3) <(echo "$windows" | tail -n +3) |
    awk -F '\t' '{ n = split($1, a, " "); m = split($2, b, " "); name = $1; sub(/ +[0-9.]+$/, "", name);
                   printf "%-34s %10.2f %10.2f %7.2fx\n", name, a[n], b[m], b[m] / a[n] }'
