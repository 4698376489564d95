# Shared by the README's commands. Sourced, not run.
set -euo pipefail

QO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QO_BUILD="${QO_BUILD:-$QO_ROOT/build}"
# Clones in other folders share one compiler cache: paths relative to the clone, and the
# working folder left out of the hash of builds with debug information (the sanitizer and
# fuzzer builds). Those builds are many, so the cache may grow past ccache's default 5 GB.
export CCACHE_BASEDIR="$QO_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"

# Debian packages the build, the tests and the tools need.
QO_PACKAGES=(
    build-essential cmake ninja-build pkg-config ccache git patch
    juce-modules-source juce-tools
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev
    libxcursor-dev libxext-dev libxtst-dev libgl-dev
    libflac-dev libjpeg-dev libpng-dev zlib1g-dev libjack-jackd2-dev
    lv2-dev liblilv-dev lilv-utils jalv jackd2
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth openbox
    g++-mingw-w64-x86-64-posix wine64 dpkg-dev
)
# A real DAW for the tests: Ardour renders sessions with the built plug-ins headless.
QO_PACKAGES+=(ardour)
# The release packages (scripts/package.sh): the Debian package's man page and checks, and
# the Windows installer.
QO_PACKAGES+=(help2man lintian nsis)

qo_sudo() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs whatever of QO_PACKAGES (and any extra names given) is missing.
qo_install_packages() {
    local wanted=("${QO_PACKAGES[@]}" "$@") missing=()
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -eq 0 ]; then
        echo "packages: all installed"
        return
    fi
    echo "packages: installing ${missing[*]}"
    qo_logged qo_sudo apt-get update -qq
    qo_logged qo_sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
}

# The README's commands print one line per stage and keep what the tools print (apt, CMake,
# the compiler) in a log that a failed stage names. `qo_quiet NAME` starts out/logs/NAME.log;
# without it, as in an interactive shell, everything is shown as it comes.
qo_quiet() {
    QO_LOG="$QO_ROOT/out/logs/$1.log"
    mkdir -p "$(dirname "$QO_LOG")"
    : > "$QO_LOG"
}

qo_failed() {
    {
        echo "FAILED: $1"
        if [ -n "${QO_LOG:-}" ]; then
            echo "The full output is in $QO_LOG; its last lines:"
            tail -n 30 "$QO_LOG" | sed 's/^/    /'
        fi
    } >&2
    exit 1
}

# Runs one command; in a quiet script its output goes to the log. A shell function given here
# must be a single command: errexit does not hold inside a function run as part of `||`.
qo_logged() {
    if [ -z "${QO_LOG:-}" ]; then
        "$@"
        return
    fi
    "$@" >> "$QO_LOG" 2>&1 || qo_failed "$*"
}

# qo_build WHAT FOLDER [cmake --build arguments]: builds with a count of the build's steps,
# in place on a terminal and a line per tenth elsewhere (CI logs).
qo_build() {
    local what="$1" folder="$2"
    shift 2
    local command=(cmake --build "$folder" --parallel "$(qo_jobs)" "$@")
    if [ -z "${QO_LOG:-}" ]; then
        "${command[@]}"
        return
    fi
    "${command[@]}" 2>&1 | tee -a "$QO_LOG" | qo_progress "$what" || qo_failed "$what"
}

qo_progress() {
    local line done total tenth last=-1 shown="" warnings=0
    while IFS= read -r line; do
        if [[ $line == *": warning: "* ]]; then
            warnings=$((warnings + 1))
            continue
        fi
        if [ "$line" = "ninja: no work to do." ]; then
            echo "$1: up to date"
            continue
        fi
        # "[0/n]" is ninja checking its own inputs, not a step of the build.
        [[ $line =~ ^\[([1-9][0-9]*)/([0-9]+)\] ]] || continue
        done="${BASH_REMATCH[1]}" total="${BASH_REMATCH[2]}"
        if [ -t 1 ]; then
            printf '\r%s: %d/%d' "$1" "$done" "$total"
            shown=1
        else
            tenth=$((done * 10 / total))
            if [ "$tenth" -ne "$last" ]; then
                echo "$1: $done/$total"
                last="$tenth"
            fi
        fi
    done
    if [ -n "$shown" ]; then
        echo
    fi
    if [ "$warnings" -gt 0 ]; then
        echo "$1: $warnings compiler warnings, in ${QO_LOG#"$QO_ROOT"/}"
    fi
}

qo_configure() {
    echo "configure: ${QO_BUILD#"$QO_ROOT"/} (${QO_BUILD_TYPE:-Release})"
    qo_logged cmake -S "$QO_ROOT" -B "$QO_BUILD" -G Ninja -DCMAKE_BUILD_TYPE="${QO_BUILD_TYPE:-Release}" "$@"
}

# The Windows build (mingw-w64), in QO_WIN_BUILD, with the codecs from windows-deps.sh.
QO_WIN_BUILD="${QO_WIN_BUILD:-$QO_ROOT/build-win}"
qo_configure_windows() {
    local deps
    deps="$("$QO_ROOT/scripts/windows-deps.sh")"
    echo "configure: ${QO_WIN_BUILD#"$QO_ROOT"/} (Windows, mingw-w64)"
    qo_logged cmake -S "$QO_ROOT" -B "$QO_WIN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$QO_ROOT/cmake/toolchains/mingw-w64-x86_64.cmake" -DQO_WINDOWS_DEPS="$deps" "$@"
}

# Runs a Windows program under Wine in a prefix of the Windows build's own, on a virtual display
# (JUCE's message machinery wants one) that stays until the prefix's processes have ended.
qo_wine() {
    WINEPREFIX="$QO_WIN_BUILD/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
        xvfb-run -a sh -c '/usr/lib/wine/wine64 "$@"; status=$?; /usr/lib/wine/wineserver -w; exit $status' \
        wine "$@"
}

# A sanitizer build (address or thread) in build-<kind>/. The address build uses clang, whose
# build also holds the fuzz targets.
qo_configure_sanitized() {
    local kind="$1"
    QO_BUILD="$QO_ROOT/build-$kind"
    if [ "$kind" = address ]; then
        qo_install_packages clang-14 libclang-rt-14-dev
        export CC=clang-14 CXX=clang++-14
    else
        qo_install_packages
    fi
    "$QO_ROOT/tools/fonts/fetch-fonts.sh"
    echo "configure: ${QO_BUILD#"$QO_ROOT"/} (RelWithDebInfo, $kind sanitizer)"
    qo_logged cmake -S "$QO_ROOT" -B "$QO_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQO_SANITIZE="$kind"
}

qo_jobs() { nproc 2>/dev/null || echo 2; }

# Figures of each tool's last run, one file per tool; scripts/figures.sh puts them in the
# table in docs/testing.md.
QO_FIGURES="${QO_FIGURES:-$QO_ROOT/out/figures}"

qo_figures_start() {
    mkdir -p "$QO_FIGURES"
    : > "$QO_FIGURES/$1.tsv"
}

# qo_figure TOOL WHAT FIGURE
qo_figure() {
    printf '%s\t%s\t%s\n' "$2" "$3" "$(date -u +%Y-%m-%d)" >> "$QO_FIGURES/$1.tsv"
}
