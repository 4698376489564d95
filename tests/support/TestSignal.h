#pragma once

// The stereo signal the tests play through the built plug-ins in hosts and compare with
// qodelay-render, and the float WAV files it travels in.

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>
#include <random>

namespace qo::test
{

// Impulses on each side and together, then a short burst of noise, all within `peak`, with
// silence before and after them (a host's region fades at either end meet no signal).
inline juce::AudioBuffer<float> testSignal(int length, double rate, float peak)
{
    juce::AudioBuffer<float> signal(2, length);
    signal.clear();
    signal.setSample(0, (int)(0.20 * rate), peak);
    signal.setSample(1, (int)(0.45 * rate), -peak);
    signal.setSample(0, (int)(0.70 * rate), peak);
    signal.setSample(1, (int)(0.70 * rate), peak);
    std::mt19937 random(25);
    std::uniform_real_distribution<float> noise(-peak, peak);
    for (int i = (int)(1.0 * rate); i < (int)(1.03 * rate); ++i)
        for (int c = 0; c < 2; ++c)
            signal.setSample(c, i, noise(random));
    return signal;
}

// Writes `channels` of the audio from `firstChannel` on as a 32-bit float WAV, in place of
// whatever the file held.
inline bool writeFloatWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double rate,
                          int firstChannel, int channels)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(file.createOutputStream().release(), rate, (unsigned)channels, 32, {}, 0));
    return writer != nullptr && writer->writeFromFloatArrays(audio.getArrayOfReadPointers() + firstChannel,
                                                             channels, audio.getNumSamples());
}

inline std::optional<juce::AudioBuffer<float>> readWav(const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr)
        return std::nullopt;
    juce::AudioBuffer<float> audio((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

} // namespace qo::test
