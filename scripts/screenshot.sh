#!/usr/bin/env bash
# The README's picture of the editor: the built VST3's editor in a real window on a virtual
# display, hosted as a DAW hosts it, a factory preset chosen and plucks playing through it, read
# back from the screen by the editor window test and copied to docs/editor.png.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

qo_install_packages
qo_configure >/dev/null
cmake --build "$QO_BUILD" --parallel "$(qo_jobs)" --target qodelay-editor-window-tests >/dev/null
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
HOME="$home" xvfb-run -a -s "-screen 0 1600x1200x24" "$QO_ROOT/tests/windows/with-window-manager.sh" \
    "$QO_BUILD/qodelay-editor-window-tests" --gtest_filter=EditorLiveWindows.AFactoryPresetPlayingShowsItsEchoesAndMovingMeters \
    >/dev/null
cp "$QO_BUILD/editor-window-shots/in-use.png" "$QO_ROOT/docs/editor.png"
echo "screenshot: docs/editor.png"
