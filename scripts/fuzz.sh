#!/usr/bin/env bash
# libFuzzer over the state blob, preset files, parameter text and the renderer's command
# line: `scripts/fuzz.sh [seconds per target]` (default 60). Seeds are in tests/fuzz/corpus;
# what a run finds is kept in build-fuzz/corpus, crashes in build-fuzz/crashes.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

seconds="${1:-60}"
QO_BUILD="$QO_ROOT/build-fuzz"
qo_install_packages clang-14 libclang-rt-14-dev
CC=clang-14 CXX=clang++-14 cmake -S "$QO_ROOT" -B "$QO_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQO_SANITIZE=fuzzer
cmake --build "$QO_BUILD" --parallel "$(qo_jobs)" --target fuzz-state fuzz-preset fuzz-text fuzz-cli

export HOME="$(mktemp -d)"
trap 'rm -rf "$HOME"' EXIT
mkdir -p "$QO_BUILD/crashes"
status=0
for target in state preset text cli; do
    corpus="$QO_BUILD/corpus/$target"
    mkdir -p "$corpus"
    echo "== fuzz-$target for ${seconds}s"
    "$QO_BUILD/fuzz/fuzz-$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$QO_BUILD/crashes/$target-" -print_final_stats=1 \
        "$corpus" "$QO_ROOT/tests/fuzz/corpus/$target" 2>&1 | grep -E '^(#|==|stat::number_of_executed_units|stat::peak_rss|SUMMARY|ERROR)' | tail -6 \
        || true
    if ls "$QO_BUILD/crashes/$target-"* > /dev/null 2>&1; then
        echo "fuzz-$target found a crash: $(ls "$QO_BUILD/crashes/$target-"*)"
        status=1
    fi
done
exit $status
