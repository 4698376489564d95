#!/usr/bin/env bash
# Fetches the embedded fallback typefaces (SIL Open Font License) from npm into assets/.
# CoFo Sans cannot be redistributed, so the typeface cache falls back to Hanken Grotesk
# (display) and Inter (body); both are looked up by these exact file names.
# Files already in assets/ are kept, so the build never needs npm once they are committed.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/common.sh"

# Pinned so that a fresh checkout fetches byte-identical files.
HANKEN_PACKAGE="@expo-google-fonts/hanken-grotesk@0.4.3"
INTER_PACKAGE="@expo-google-fonts/inter@0.4.2"

assets="$QO_ROOT/assets"
wanted=(HankenGrotesk.ttf HankenGrotesk-OFL.txt Inter.ttf Inter-OFL.txt)

missing=0
for f in "${wanted[@]}"; do [ -s "$assets/$f" ] || missing=1; done
if [ "$missing" -eq 0 ]; then
    echo "fonts: all present in assets/"
    exit 0
fi

command -v npm >/dev/null || { echo "fonts: npm is needed (apt-get install npm)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
npm install --prefix "$work" --no-save --ignore-scripts --no-audit --no-fund --loglevel=error \
    "$HANKEN_PACKAGE" "$INTER_PACKAGE"

pkgs="$work/node_modules/@expo-google-fonts"
copy_if_missing() {
    if [ ! -s "$assets/$2" ]; then
        cp "$1" "$assets/$2"
        echo "fonts: added assets/$2"
    fi
}
copy_if_missing "$pkgs/hanken-grotesk/400Regular/HankenGrotesk_400Regular.ttf" HankenGrotesk.ttf
copy_if_missing "$pkgs/hanken-grotesk/LICENSE_FONT" HankenGrotesk-OFL.txt
copy_if_missing "$pkgs/inter/400Regular/Inter_400Regular.ttf" Inter.ttf
copy_if_missing "$pkgs/inter/LICENSE_FONT" Inter-OFL.txt
