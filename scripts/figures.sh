#!/usr/bin/env bash
# Runs the hour-long audio soak and the host stress tests on the build in build/, records their
# figures in out/figures/ next to those of scripts/sanitize.sh and scripts/fuzz.sh, and prints
# the table of every tool's last run (out/figures/table.md). scripts/test.sh ends with it, and
# it leaves the clone's files as they were.
#
# `--table-only` prints the table from what is recorded without running anything;
# `--docs` writes that table into docs/testing.md (the one step that changes a tracked file,
# run by hand before committing new figures).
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

case "${1:-}" in
    "")
        soak
        stress
        ;;
    --table-only | --docs) ;;
    *)
        echo "usage: scripts/figures.sh [--table-only | --docs]" >&2
        exit 2
        ;;
esac

mkdir -p "$QO_FIGURES"
table="$QO_FIGURES/table.md"
{
    echo "| What | Last run | Date |"
    echo "|---|---|---|"
    for tool in sanitize-address sanitize-thread fuzz soak stress ardour; do
        if [ -f "$QO_FIGURES/$tool.tsv" ]; then
            awk -F'\t' '{ printf "| %s | %s | %s |\n", $1, $2, $3 }' "$QO_FIGURES/$tool.tsv"
        fi
    done
} > "$table"

if [ "${1:-}" = --docs ]; then
    page="$QO_ROOT/docs/testing.md"
    awk -v table="$table" '
        /<!-- figures:begin -->/ { print; while ((getline line < table) > 0) print line; skip = 1; next }
        /<!-- figures:end -->/ { skip = 0 }
        !skip { print }
    ' "$page" > "$page.new" && mv "$page.new" "$page"
    echo "figures: written into docs/testing.md"
fi
cat "$table"
