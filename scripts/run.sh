#!/usr/bin/env bash
# The main job: set-up, Release build, install the plug-ins, render a demo.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

qo_quiet run
qo_install_packages
"$QO_ROOT/tools/fonts/fetch-fonts.sh"
qo_configure
qo_build build "$QO_BUILD" --target QoDelay_VST3 QoDelay_LV2 QoDelay_Standalone qodelay-render

echo "install: ~/.vst3/QoDelay.vst3, ~/.lv2/QoDelay.lv2"
artefacts="$QO_BUILD/QoDelay_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/QoDelay.vst3" "$HOME/.lv2/QoDelay.lv2"
cp -r "$artefacts/VST3/QoDelay.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/QoDelay.lv2" "$HOME/.lv2/"

demo="$QO_ROOT/out/qodelay-demo.wav"
echo "demo: ${demo#"$QO_ROOT"/}"
mkdir -p "$(dirname "$demo")"
qo_logged "$QO_BUILD/qodelay-render" --tail "$demo"

echo
echo "VST3 installed:       $HOME/.vst3/QoDelay.vst3"
echo "LV2 installed:        $HOME/.lv2/QoDelay.lv2"
echo "Standalone:           $artefacts/Standalone/QoDelay"
echo "Renderer:             $QO_BUILD/qodelay-render"
echo "Demo (default delay): $demo"
