#!/usr/bin/env bash
# The test suite under sanitizers: `scripts/sanitize.sh address` (ASan + UBSan + LSan, built
# with clang: the whole CTest suite but the Windows builds) or `scripts/sanitize.sh thread`
# (TSan: the unit suite, with the concurrency tests). Builds into build-<kind>/ next to the
# normal build.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

kind="${1:-address}"
qo_quiet "sanitize-$kind"
qo_configure_sanitized "$kind"

# handle_sigill: a failed JUCE assertion stops on a trap; the report then gives its stack.
# alloc_dealloc_mismatch: clang 14's ASan does not intercept the nothrow operator delete with
# which libstdc++ gives back std::stable_sort's scratch buffer (JUCE's focus order sorts with
# it), and reports the pair as new against free.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:handle_sigill=1:alloc_dealloc_mismatch=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1"
export LSAN_OPTIONS="suppressions=$QO_ROOT/tests/support/lsan-third-party.supp"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
qo_figures_start "sanitize-$kind"

if [ "$kind" = address ]; then
    qo_build "build ($kind sanitizer)" "$QO_BUILD"
    keep="$QO_BUILD/keep-modules-loaded.so"
    cc -shared -fPIC -o "$keep" "$QO_ROOT/tests/support/KeepModulesLoaded.c"
    (cd "$QO_BUILD" && LD_PRELOAD="$keep" ctest --output-on-failure --timeout 1800 -j "$(qo_jobs)" -E 'windows') |
        tee "$log"
    tests="$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$log")"
    qo_figure "sanitize-$kind" "Whole suite under ASan + UBSan + LSan" "$tests CTest tests passed, 0 reports"
else
    qo_build "build ($kind sanitizer)" "$QO_BUILD" --target qodelay-tests
    "$QO_BUILD/qodelay-tests" | tee "$log"
    tests="$(sed -n 's/.*PASSED.* \([0-9]*\) tests\?\..*/\1/p' "$log")"
    qo_figure "sanitize-$kind" "Unit and concurrency suite under TSan" "$tests tests passed, 0 reports"
fi
