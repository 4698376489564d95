#!/usr/bin/env bash
# Instructions per block of our VST3 and LV2, counted by callgrind while JUCE's hosting drives
# them (48 kHz, stereo noise, default settings): what a block of 1 frame costs, and the fixed
# cost of a block before its frames (2 x I(8) - I(16), as the frames cost the same in both),
# at the wrapper's entry (VST3 JuceVST3Component::process, LV2 run) and in our processBlock.
# Each count is the difference of a run of 2N and of N blocks, so loading and the first
# calls' set-up drop out. Prints "<format> <entry> <frames> <instructions per block>" rows
# when given --rows, else a table.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

qo_install_packages valgrind >&2
qo_configure >/dev/null
cmake --build "$QO_BUILD" --parallel "$(qo_jobs)" --target qodelay-block-cost >/dev/null

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch"

# Inclusive instructions of the functions whose names start with $3, over $2 blocks of $1.
inclusive() {
    local format="$1" frames="$2" blocks="$3" out="$scratch/callgrind.out"
    valgrind --tool=callgrind --callgrind-out-file="$out" "$QO_BUILD/qodelay-block-cost" \
        "$format" "$frames" "$blocks" >/dev/null 2>&1
    callgrind_annotate --inclusive=yes --threshold=100 "$out" 2>/dev/null
}

# Instructions per block of one function, from the runs of N and 2N blocks.
declare -A counts
measure() {
    local format="$1" frames="$2" n=400
    local once twice
    once="$(inclusive "$format" "$frames" "$n")"
    twice="$(inclusive "$format" "$frames" $((2 * n)))"
    for entry in wrapper ours; do
        local name
        if [[ $entry == ours ]]; then
            name='qo::core::ProcessorBase::processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&)'
        elif [[ $format == VST3 ]]; then
            name='juce::JuceVST3Component::process(Steinberg::Vst::ProcessData&)'
        else
            name='juce::lv2_client::LV2PluginInstance::run(unsigned int)'
        fi
        local a b
        a="$(grep -F ":$name" <<<"$once" | grep -v thunk | awk '{ gsub(",", "", $1); print $1; exit }')"
        b="$(grep -F ":$name" <<<"$twice" | grep -v thunk | awk '{ gsub(",", "", $1); print $1; exit }')"
        counts[$format,$entry,$frames]=$(((${b:-0} - ${a:-0}) / n))
    done
}

for format in VST3 LV2; do
    for frames in 1 8 16; do
        measure "$format" "$frames"
    done
done

if [[ ${1:-} == --rows ]]; then
    for key in "${!counts[@]}"; do
        IFS=, read -r format entry frames <<<"$key"
        echo "$format $entry $frames ${counts[$key]}"
    done | sort
    exit 0
fi

# Compare with a run of the build before a change (git history holds the figures of the past).
printf '%-34s %10s %10s\n' "instructions per block" "1 frame" "fixed"
row() {
    local label="$1" format="$2" entry="$3"
    local one="${counts[$format,$entry,1]}" eight="${counts[$format,$entry,8]}" sixteen="${counts[$format,$entry,16]}"
    printf '%-34s %10d %10d\n' "$label" "$one" $((2 * eight - sixteen))
}
row "processBlock (in-process)" VST3 ours
row "VST3: JuceVST3Component::process" VST3 wrapper
row "LV2: run" LV2 wrapper
