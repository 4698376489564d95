#!/usr/bin/env bash
# Release packages into out/packages/: `scripts/package.sh` makes the Debian package
# (qodelay_<version>_amd64.deb, from the Release build in build/) and the Windows installer and
# zip (QoDelay-<version>-win64-setup.exe, QoDelay-<version>-win64-vst3.zip, from the Windows build
# in build-win/); `scripts/package.sh deb` or `scripts/package.sh windows` makes one kind. A tree
# with uncommitted changes gives the version "<version>+dirty".
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

kinds="${1:-all}"
case "$kinds" in
    deb | windows | all) ;;
    *)
        echo "usage: scripts/package.sh [deb|windows|all]" >&2
        exit 2
        ;;
esac

qo_quiet package
qo_install_packages
"$QO_ROOT/tools/fonts/fetch-fonts.sh"
out="$QO_ROOT/out/packages"
mkdir -p "$out"

if [ "$kinds" != windows ]; then
    qo_configure
    qo_build build "$QO_BUILD" --target QoDelay_VST3 QoDelay_LV2 QoDelay_Standalone qodelay-render package-files
    echo "package: Debian package"
    rm -rf "$QO_BUILD/packages"
    qo_logged cpack --config "$QO_BUILD/CPackConfig.cmake" -B "$QO_BUILD/packages"
    deb="$(ls "$QO_BUILD/packages"/qodelay_*.deb)"
    rm -f "$out"/qodelay_*.deb
    cp "$deb" "$out/"
    deb="$out/$(basename "$deb")"
    echo "lintian: $(basename "$deb")"
    qo_logged lintian --allow-root --fail-on error "$deb"
fi

if [ "$kinds" != deb ]; then
    qo_configure_windows
    qo_build "build (Windows)" "$QO_WIN_BUILD" --target windows-packages
    rm -f "$out"/QoDelay-*-win64-*
    cp "$QO_WIN_BUILD/packages"/QoDelay-*-win64-* "$out/"
fi

echo
ls -1 "$out" | sed "s|^|${out#"$QO_ROOT"/}/|"
