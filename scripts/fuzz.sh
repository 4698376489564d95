#!/usr/bin/env bash
# libFuzzer over the state blob (in-process, and as a VST3 host hands it to the built bundle),
# preset files, parameter text and the renderer's command line: `scripts/fuzz.sh [seconds per
# target]` (default 60). The fuzzers live in the clang AddressSanitizer build (build-address/,
# shared with `scripts/sanitize.sh address`). Seeds are in tests/fuzz/corpus; what a run finds
# is kept in build-address/corpus, crashes in build-address/crashes. Inputs that once crashed
# (tests/fuzz/regressions) are replayed first.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

seconds="${1:-60}"
# A fixed seed (QO_FUZZ_SEED) makes a short run repeat what an earlier one on this machine
# tried; without it every run explores afresh.
seed=()
if [ -n "${QO_FUZZ_SEED:-}" ]; then
    seed=(-seed="$QO_FUZZ_SEED")
fi
targets=(state hosted preset text cli)
qo_quiet fuzz
qo_configure_sanitized address
qo_build "build (fuzzers)" "$QO_BUILD" --target "${targets[@]/#/fuzz-}"

export HOME="$(mktemp -d)"
log="$(mktemp)"
trap 'rm -rf "$HOME" "$log"' EXIT
mkdir -p "$QO_BUILD/crashes"
qo_figures_start fuzz
status=0
for target in "${targets[@]}"; do
    corpus="$QO_BUILD/corpus/$target"
    mkdir -p "$corpus"
    rm -f "$QO_BUILD/crashes/$target-"*
    known=("$QO_ROOT/tests/fuzz/regressions/$target-"*)
    if [ -e "${known[0]}" ] && ! "$QO_BUILD/fuzz/fuzz-$target" "${known[@]}" > "$log" 2>&1; then
        echo "fuzz-$target fails on an input that crashed it before:"
        tail -40 "$log"
        status=1
    fi
    echo "== fuzz-$target for ${seconds}s"
    "$QO_BUILD/fuzz/fuzz-$target" "${seed[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$QO_BUILD/crashes/$target-" -print_final_stats=1 \
        "$corpus" "$QO_ROOT/tests/fuzz/corpus/$target" > "$log" 2>&1 || true
    grep -E '^(#|==|stat::number_of_executed_units|stat::peak_rss|SUMMARY|ERROR)' "$log" | tail -6
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
    if ls "$QO_BUILD/crashes/$target-"* > /dev/null 2>&1; then
        echo "fuzz-$target found a crash: $(ls "$QO_BUILD/crashes/$target-"*)"
        qo_figure fuzz "libFuzzer fuzz-$target" "${runs:-?} inputs in ${seconds} s: CRASHED"
        status=1
    else
        qo_figure fuzz "libFuzzer fuzz-$target" "${runs:-?} inputs in ${seconds} s, no crash or hang"
    fi
done
exit $status
