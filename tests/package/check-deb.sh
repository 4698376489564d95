#!/usr/bin/env bash
# The Debian package as a musician meets it. Made by CPack from this build: its name and
# version ("+dirty" from a tree with uncommitted changes), control data, files, lintian's
# verdict and apt's view of its dependencies; then installed by dpkg into a root of its own,
# where the renderer and its man page work, lv2ls lists the LV2 plug-in and JUCE's VST3
# hosting finds the VST3 by scanning /usr/lib/vst3, and removing it leaves nothing behind.
# check-deb.sh BUILD_DIR PACKAGE_TESTS LV2_URI VERSION
set -euo pipefail
build="$1" package_tests="$2" uri="$3" version="$4"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# A tree of its own to judge clean or dirty, so the answer does not depend on this checkout.
tree="$work/tree"
git init -q "$tree"
touch "$tree/file"
git -C "$tree" add file
git -C "$tree" -c user.name=test -c user.email=test@example.invalid commit -qm tree

# package NAME [cpack -D settings]: the .deb CPack makes from this build, into $work/NAME.
package() {
    local out="$work/$1"
    shift
    (cd "$build" && cpack -G DEB -B "$out" -D "CPACK_QO_SOURCE_DIR=$tree" "$@") > "$work/cpack.log" 2>&1 ||
        { cat "$work/cpack.log"; fail "cpack"; }
    ls "$out"/*.deb
}

echo "$tree" > "$tree/uncommitted"
dirty="$(package dirty -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip)"
[ "$(basename "$dirty")" = "qodelay_${version}+dirty_amd64.deb" ] || fail "from a dirty tree: $(basename "$dirty")"
rm "$tree/uncommitted"
deb="$(package clean)"
[ "$(basename "$deb")" = "qodelay_${version}_amd64.deb" ] || fail "from a clean tree: $(basename "$deb")"

# Control data. Depends comes from the binaries (dpkg-shlibdeps): the C++ run-time, ALSA and
# the libraries JUCE's Debian build draws on.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = qodelay ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = sound ] || fail "Section: $(field Section)"
depends="$(field Depends)"
for library in libc6 libstdc++6 libgcc-s1 libasound2 libfreetype6 libflac12 libjpeg62-turbo libpng16-16 zlib1g; do
    [[ ", $depends," == *", $library "* || ", $depends," == *", $library,"* ]] || fail "Depends lacks $library: $depends"
done

# Nothing runs on install or removal, so removing the package takes exactly the files it lists.
control="$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sort | tr '\n' ' ')"
[ "$control" = "./control ./md5sums " ] || fail "control archive holds more than control and md5sums: $control"

files="$(dpkg-deb -c "$deb" | awk '{ print $1 " " $6 }')"
for expected in \
    "-rw-r--r-- ./usr/lib/vst3/QoDelay.vst3/Contents/x86_64-linux/QoDelay.so" \
    "-rw-r--r-- ./usr/lib/lv2/QoDelay.lv2/libQoDelay.so" \
    "-rw-r--r-- ./usr/lib/lv2/QoDelay.lv2/manifest.ttl" \
    "-rwxr-xr-x ./usr/bin/qodelay" \
    "-rwxr-xr-x ./usr/bin/qodelay-render" \
    "-rw-r--r-- ./usr/share/applications/qodelay.desktop" \
    "-rw-r--r-- ./usr/share/icons/hicolor/48x48/apps/qodelay.png" \
    "-rw-r--r-- ./usr/share/icons/hicolor/128x128/apps/qodelay.png" \
    "-rw-r--r-- ./usr/share/icons/hicolor/256x256/apps/qodelay.png" \
    "-rw-r--r-- ./usr/share/man/man1/qodelay-render.1.gz" \
    "-rw-r--r-- ./usr/share/man/man1/qodelay.1.gz" \
    "-rw-r--r-- ./usr/share/doc/qodelay/copyright" \
    "-rw-r--r-- ./usr/share/doc/qodelay/changelog.gz"; do
    grep -qxF -- "$expected" <<< "$files" || fail "the package lacks $expected"
done
stray="$(grep -v '^d' <<< "$files" | grep -vE ' \./usr/(bin|lib/vst3|lib/lv2|share/(applications|icons|man|doc))/' || true)"
[ -z "$stray" ] || fail "files outside the expected folders: $stray"

lintian --allow-root --fail-on error "$deb" > "$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log"; fail "lintian reports errors"; }
grep -E '^[EW]:' "$work/lintian.log" || true

# apt resolves every dependency on this Debian release.
apt-get install --simulate -o Debug::NoLocking=1 "$deb" > "$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt cannot install the package"; }

# Installed by dpkg into a root of its own (its dependencies are this machine's, so they are not
# asked for there).
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg_root() { dpkg --root="$root" --force-not-root --log=/dev/null "$@" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg $*"; }; }
dpkg_root --force-depends --install "$deb"
[ "$("$root/usr/bin/qodelay-render" --version)" = "qodelay-render $version" ] || fail "qodelay-render --version"
manual="$(MANWIDTH=100 man -l -P cat "$root/usr/share/man/man1/qodelay-render.1.gz" 2>/dev/null)"
for text in "qodelay-render - render audio through the QoDelay stereo delay" --preset --list-presets --tempo; do
    grep -qF -- "$text" <<< "$manual" || fail "the man page lacks '$text'"
done
for size in 48 128 256; do
    # A PNG's width and height are the big-endian words at bytes 16 and 20.
    read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$root/usr/share/icons/hicolor/${size}x${size}/apps/qodelay.png")
    [ $(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))x$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4)) = "${size}x${size}" ] ||
        fail "the ${size}x${size} icon has another size"
done

LV2_PATH="$root/usr/lib/lv2" lv2ls | grep -qxF "$uri" || fail "lv2ls does not list $uri in the package's /usr/lib/lv2"
QO_VST3_FOLDER="$root/usr/lib/vst3" "$package_tests"

dpkg_root --purge qodelay
left="$(find "$root" -mindepth 1 -not -path "$root/var" -not -path "$root/var/lib" -not -path "$root/var/lib/dpkg*")"
[ -z "$left" ] || fail "removing the package left $left"
echo "package-deb: $(basename "$deb") passed"
