#!/usr/bin/env bash
# Runs the hour-long audio soak and the host stress tests on the build in build/, then writes
# the figures of every tool's last run (these two, scripts/sanitize.sh and scripts/fuzz.sh)
# into the table of README.md's testing section and prints it. Run after scripts/test.sh;
# `--table-only` rewrites the table from what is recorded without running anything.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

log="$(mktemp)"
export HOME="$(mktemp -d)"
trap 'rm -rf "$log" "$HOME"' EXIT

soak() {
    qo_figures_start soak
    "$QO_BUILD/qodelay-soak" --hours 1 --seed "$(date +%s)" | tee "$log"
    field() { sed -n "s/^$1: *//p" "$log"; }
    qo_figure soak "Audio soak, random rates, blocks, parameters and input" \
        "$(field 'hours of audio') h of audio ($(field 'frames processed') frames) in $(field 'wall time'); peak output $(field 'max |output| for finite input'); $(field 'non-finite output samples for finite input') non-finite samples"
}

stress() {
    qo_figures_start stress
    "$QO_BUILD/qodelay-bundle-tests" --gtest_filter='HostStress.*' | tee "$log"
    sed -n 's/^\[ figures  \] //p' "$log" | while read -r line; do
        qo_figure stress "VST3 bundle in JUCE's VST3 hosting" "$line"
    done
}

if [ "${1:-}" != --table-only ]; then
    soak
    stress
fi

table="$(mktemp)"
{
    echo "| What | Last run | Date |"
    echo "|---|---|---|"
    for tool in sanitize-address sanitize-thread fuzz soak stress; do
        if [ -f "$QO_FIGURES/$tool.tsv" ]; then
            awk -F'\t' '{ printf "| %s | %s | %s |\n", $1, $2, $3 }' "$QO_FIGURES/$tool.tsv"
        fi
    done
} > "$table"

readme="$QO_ROOT/README.md"
awk -v table="$table" '
    /<!-- figures:begin -->/ { print; while ((getline line < table) > 0) print line; skip = 1; next }
    /<!-- figures:end -->/ { skip = 0 }
    !skip { print }
' "$readme" > "$readme.new" && mv "$readme.new" "$readme"
cat "$table"
rm -f "$table"
