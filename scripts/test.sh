#!/usr/bin/env bash
# The tests: set-up, build, the whole suite through CTest; then the suite again under
# AddressSanitizer, a minute of each fuzzer, and the figures of the run (kept in out/figures/:
# the run changes no file of the clone).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

qo_quiet test
# What git sees of the clone, to check at the end that the run left it as it found it.
clone_state() { git -C "$QO_ROOT" status --porcelain --untracked-files=all 2>/dev/null || true; }
before="$(clone_state)"
qo_install_packages
"$QO_ROOT/tools/fonts/fetch-fonts.sh"
qo_configure
qo_build build "$QO_BUILD"
echo "tests: CTest in ${QO_BUILD#"$QO_ROOT"/}"
(cd "$QO_BUILD" && ctest --output-on-failure --timeout 900 -j "$(qo_jobs)")

# The vector types' portable branches (plain floats, for processors without SSE2), built apart
# (only the unit tests) and run through the audio path's tests.
portable="$QO_ROOT/build-portable"
echo "configure: ${portable#"$QO_ROOT"/} (Release, portable vectors)"
qo_logged cmake -S "$QO_ROOT" -B "$portable" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQO_PORTABLE_VECTORS=ON
qo_build "build (portable vectors)" "$portable" --target qodelay-tests
echo "tests: the audio path in ${portable#"$QO_ROOT"/}"
(cd "$portable" && ctest --output-on-failure --timeout 900 -j "$(qo_jobs)" \
    -R '^(FastPath|ReferenceRender|ProcessorTest|RealtimeSafety|LevelMeter|StateVariableFilter|FadingDelayLine|FadingDelayLineTest|StereoDelayLine|FastTanh|BypassFaderTest)\.')

"$QO_ROOT/scripts/sanitize.sh" address
QO_FUZZ_SEED="${QO_FUZZ_SEED:-1}" "$QO_ROOT/scripts/fuzz.sh" "${QO_FUZZ_SECONDS:-60}"
"$QO_ROOT/scripts/figures.sh"

after="$(clone_state)"
if [ "$after" != "$before" ]; then
    echo "FAILED: the test run changed files of the clone:" >&2
    diff <(echo "$before") <(echo "$after") | sed -n 's/^[<>] /    /p' >&2
    exit 1
fi
