#!/usr/bin/env bash
# The Windows VST3 and the Windows renderer, cross-built with mingw-w64 into build-win/ (set
# QO_WIN_BUILD to change it). Needs no Windows machine; scripts/test.sh proves both under Wine.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

qo_quiet windows
qo_install_packages
qo_configure_windows
qo_build build "$QO_WIN_BUILD" --target QoDelay_VST3 qodelay-render

echo
echo "VST3 (copy the whole folder): $QO_WIN_BUILD/QoDelay_artefacts/Release/VST3/QoDelay.vst3"
echo "Renderer:                     $QO_WIN_BUILD/qodelay-render.exe"
