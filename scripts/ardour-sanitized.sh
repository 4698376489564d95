#!/usr/bin/env bash
# The sanitizer build's VST3 (ASan + UBSan, build-address/, as scripts/sanitize.sh builds it)
# rendered in Ardour: the VST3 sessions of qodelay-ardour-tests, with the sanitizers' run-time
# preloaded into Ardour's scanner, Lua host and exporter; then its editor opened and closed in
# Ardour's GUI under Xvfb (qodelay-ardour-gui-tests). Any sanitizer report fails the run.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

qo_quiet ardour-sanitized
normal="$QO_BUILD"
qo_configure
qo_build "build" "$normal" --target qodelay-ardour-tests qodelay-ardour-gui-tests
qo_configure_sanitized address
qo_build "build (address sanitizer)" "$QO_BUILD" --target QoDelay_VST3

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cc -shared -fPIC -o "$work/no-text-domain.so" "$QO_ROOT/tests/support/NoTextDomain.c"
export QO_ARDOUR_PRELOAD="$(clang-14 -print-file-name=libclang_rt.asan-x86_64.so) $work/no-text-domain.so"
export QO_ARDOUR_VST3_BUNDLE="$QO_BUILD/QoDelay_artefacts/RelWithDebInfo/VST3/QoDelay.vst3"
# Ardour's own allocations live as long as the process: leaks are not looked for.
export ASAN_OPTIONS="detect_leaks=0:alloc_dealloc_mismatch=0:log_path=$work/report"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$work/report"
export HOME="$work"
status=0
"$normal/qodelay-ardour-tests" --gtest_filter='*vst3*' || status=1
xvfb-run -a -s "-screen 0 1600x1200x24" "$QO_ROOT/tests/windows/with-window-manager.sh" \
    "$normal/qodelay-ardour-gui-tests" --gtest_filter='*vst3*' || status=1
if ls "$work"/report* > /dev/null 2>&1; then
    cat "$work"/report*
    echo "FAILED: sanitizer reports from Ardour with the sanitizer build's VST3"
    status=1
fi
[ "$status" -eq 0 ] && echo "ardour-sanitized: the VST3 sessions rendered, and its editor opened and closed, in Ardour with ASan + UBSan, no report"
exit $status
