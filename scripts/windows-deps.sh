#!/usr/bin/env bash
# The codecs that Debian's JUCE leaves to the system (zlib, libpng, libjpeg), built as static
# Windows libraries from Debian's own source packages with the mingw-w64 toolchain. Prints the
# install prefix (include/, lib/, lib/pkgconfig/) as the only line on stdout; everything else
# goes to stderr. The result is cached outside the clone, keyed by the source package versions
# and this script, so an unchanged set is built once per machine. The prefix's path stays the
# same when the key changes, so the compiler cache still serves the files that do not use them.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

exec 3>&1 1>&2

PACKAGES=(zlib libpng1.6 libjpeg-turbo)
TOOLCHAIN="$QO_ROOT/cmake/toolchains/mingw-w64-x86_64.cmake"
CACHE_ROOT="${XDG_CACHE_HOME:-$HOME/.cache}/qodelay"
SOURCE_LIST=/etc/apt/sources.list.d/qodelay-deb-src.sources

qo_install_packages

# Source entries for the Debian mirror the machine already uses (the first entry of its
# sources, the main archive; the security archive keeps no sources there), in a file of our own.
add_source_entries() {
    local system=/etc/apt/sources.list.d/debian.sources
    [ -f "$system" ] || { echo "no $system to derive source entries from"; exit 1; }
    echo "Adding deb-src entries: $SOURCE_LIST"
    awk 'NF == 0 { exit } { sub(/^Types:.*/, "Types: deb-src"); print }' "$system" |
        qo_sudo tee "$SOURCE_LIST" >/dev/null
    qo_sudo apt-get update -qq
}

# The newest version of a source package on the mirror, by Debian's own ordering.
newest_version() {
    local best="" v
    for v in $(apt-cache showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/ { print $2 }'); do
        if [ -z "$best" ] || dpkg --compare-versions "$v" gt "$best"; then
            best="$v"
        fi
    done
    echo "$best"
}

[ -f "$SOURCE_LIST" ] || add_source_entries
versions=()
for p in "${PACKAGES[@]}"; do
    v="$(newest_version "$p")"
    if [ -z "$v" ]; then
        qo_sudo apt-get update -qq
        v="$(newest_version "$p")"
    fi
    [ -n "$v" ] || { echo "no source package $p on the mirror"; exit 1; }
    versions+=("$p=$v")
done

key="$(printf '%s\n' "${versions[@]}" | cat - "${BASH_SOURCE[0]}" "$TOOLCHAIN" | sha256sum | cut -c1-16)"
prefix="$CACHE_ROOT/windows-deps"
mkdir -p "$CACHE_ROOT"
# One builder at a time; the others wait and then find the result.
exec 9>"$CACHE_ROOT/windows-deps.lock"
flock 9
if [ "$(cat "$prefix/.key" 2>/dev/null)" = "$key" ]; then
    echo "Windows libraries cached: $prefix"
    echo "$prefix" >&3
    exit 0
fi

echo "Building Windows libraries (${versions[*]}) into $prefix"
work="$(mktemp -d "$CACHE_ROOT/work.XXXXXX")"
log="$work/build.log"
# The tools' output goes to a log that is shown only when a step fails.
trap 'status=$?; [ $status -eq 0 ] || tail -n 40 "$log"; rm -rf "$work"' EXIT
rm -rf "$prefix"
mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"

cd "$work"
for v in "${versions[@]}"; do
    apt-get source -qq --only-source "$v" >>"$log" 2>&1
done
source_dir() { find "$work" -maxdepth 1 -type d -name "$1-*" | head -n 1; }

cmake_build() { # source folder, build folder, extra arguments...
    local src="$1" bin="$2"
    shift 2
    cmake -Wno-dev -S "$src" -B "$bin" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=ON "$@" >>"$log" 2>&1
}
cmake_target() { # build folder, target
    cmake --build "$1" --target "$2" --parallel 2 >>"$log" 2>&1
}

# zlib: the static target only; the DLL target needs a resource file that Debian's source
# leaves out. The library is installed as libz.a, the name JUCE links.
zlib_src="$(source_dir zlib)"
cmake_build "$zlib_src" "$work/zlib-build"
cmake_target "$work/zlib-build" zlibstatic
cp "$zlib_src/zlib.h" "$work/zlib-build/zconf.h" "$prefix/include/"
cp "$work/zlib-build/libzlibstatic.a" "$prefix/lib/libz.a"
zlib_version="$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$zlib_src/zlib.h")"
cat >"$prefix/lib/pkgconfig/zlib.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: zlib
Description: zlib compression library
Version: $zlib_version
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
EOF

# libpng against that zlib, static only.
cmake_build "$(source_dir libpng1.6)" "$work/png-build" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a"
cmake_target "$work/png-build" install

# libjpeg-turbo without its SIMD code (that needs nasm), static only.
jpeg_src="$(source_dir libjpeg-turbo)"
cmake_build "$jpeg_src" "$work/jpeg-build" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=0 \
    -DWITH_TURBOJPEG=0 -DWITH_JAVA=0
cmake_target "$work/jpeg-build" install
# JUCE reads the decoder's internals (it defines JPEG_INTERNALS), so it needs jpegint.h.
cp "$jpeg_src/jpegint.h" "$prefix/include/"
# jconfig.h leaves out its `boolean` typedef once the Windows headers have defined one. JUCE
# includes the library inside a namespace of its own and, with gcc, names that namespace's
# `boolean`, so the typedef must always be there; it is the same unsigned char either way.
sed -i 's|^#ifndef __RPCNDR_H__ .*|#if 1 /* always: JUCE names its own boolean with gcc */|' \
    "$prefix/include/jconfig.h"
grep -q "always: JUCE names its own boolean" "$prefix/include/jconfig.h" ||
    { echo "jconfig.h changed: check its boolean typedef"; exit 1; }

# Static libraries only: a DLL import library must never be picked up instead.
find "$prefix" -name '*.dll.a' -delete
rm -rf "$prefix/bin" "$prefix/share" "$prefix/lib/cmake"
printf '%s\n' "${versions[@]}" >"$prefix/versions"
echo "$key" >"$prefix/.key"
echo "Windows libraries built: $prefix"
echo "$prefix" >&3
