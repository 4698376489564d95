#!/usr/bin/env bash
# The unit suite under sanitizers: `scripts/sanitize.sh address` (ASan + UBSan + LSan) or
# `scripts/sanitize.sh thread` (TSan). Builds into build-<kind>/ next to the normal build.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

kind="${1:-address}"
QO_BUILD="$QO_ROOT/build-$kind"
qo_install_packages
cmake -S "$QO_ROOT" -B "$QO_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQO_SANITIZE="$kind"
cmake --build "$QO_BUILD" --parallel "$(qo_jobs)" --target qodelay-tests qodelay-render

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1"
"$QO_BUILD/qodelay-tests"
