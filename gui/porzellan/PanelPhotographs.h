#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qo::gui::porzellan
{

// The two embedded panel photographs, decoded once per process. A plug-in starts the decoding
// on a thread of its own as it loads, so that opening the editor finds the pictures ready
// instead of spending the first hundred milliseconds on them; whoever asks before then waits for
// that decoding, and whoever asks without it decodes on the spot. The pictures stay for every
// editor opened until JUCE shuts down (with the plug-in's last instance).
class PanelPhotographs : private juce::DeletedAtShutdown
{
public:
    struct Pictures
    {
        juce::Image unlit, lit;
    };

    ~PanelPhotographs() override;

    // The one object, made on first use.
    static PanelPhotographs& instance();

    // Starts the decoding in the background, unless it has started already.
    void startDecoding();
    // The photographs (null images for missing resources), decoded by now.
    Pictures get();
    // Waits for a background decoding to end, if one was started; a module about to be unloaded
    // must not leave it running.
    static void finishDecoding();

    JUCE_DECLARE_SINGLETON(PanelPhotographs, false)

private:
    PanelPhotographs() = default;
    void joinDecoder();
    static Pictures decode();

    std::mutex lock;
    std::condition_variable decoded;
    enum class State
    {
        notStarted,
        decoding,
        ready
    } state = State::notStarted;
    Pictures pictures;
    std::thread decoder;
};

} // namespace qo::gui::porzellan
