/*
 * Decodes both photographs once, on a background thread or in the first caller of get, whichever
 * comes first. The mutex guards the state, the pictures and the thread handle, and the state moves
 * only forwards, from notStarted through decoding to ready.
 */
#include "gui/porzellan/PanelPhotographs.h"

#include <QoAssets.h>

namespace qo::gui::porzellan
{

namespace
{
juce::Image decodeResource(const char* resourceName)
{
    int size = 0;
    const auto* bytes = QoAssets::getNamedResource(resourceName, size);
    if (bytes == nullptr || size <= 4)
        return {};
    // The first image format that accepts the data (JPEG for these), as JUCE's image cache reads it.
    return juce::ImageFileFormat::loadFrom(bytes, (size_t)size);
}
} // namespace

JUCE_IMPLEMENT_SINGLETON(PanelPhotographs)

PanelPhotographs::~PanelPhotographs()
{
    // The thread writes to this object's members, so it must end before they are destroyed.
    joinDecoder();
    clearSingletonInstance();
}

PanelPhotographs& PanelPhotographs::instance()
{
    return *getInstance();
}

PanelPhotographs::Pictures PanelPhotographs::decode()
{
    return {decodeResource("plate0_jpg"), decodeResource("plate1_jpg")};
}

void PanelPhotographs::startDecoding()
{
    const std::lock_guard<std::mutex> hold(lock);
    if (state != State::notStarted)
        return;
    state = State::decoding;
    decoder = std::thread(
        [this]
        {
            auto result = decode();
            const std::lock_guard<std::mutex> done(lock);
            pictures = std::move(result);
            state = State::ready;
            decoded.notify_all();
        });
}

PanelPhotographs::Pictures PanelPhotographs::get()
{
    std::unique_lock<std::mutex> hold(lock);
    if (state == State::notStarted)
    {
        state = State::decoding;
        // Decoding runs unlocked; state already says decoding, so later callers wait below instead
        // of repeating the work.
        hold.unlock();
        auto result = decode();
        hold.lock();
        pictures = std::move(result);
        state = State::ready;
        decoded.notify_all();
    }
    decoded.wait(hold, [this] { return state == State::ready; });
    // Copying a juce::Image shares its pixels, so this is cheap.
    auto result = pictures;
    hold.unlock();
    // The thread has only its return left to do.
    joinDecoder();
    return result;
}

void PanelPhotographs::finishDecoding()
{
    if (auto* photographs = getInstanceWithoutCreating())
        photographs->joinDecoder();
}

void PanelPhotographs::joinDecoder()
{
    std::unique_lock<std::mutex> hold(lock);
    // Taking the handle under the lock lets just one caller join it. The join itself happens
    // unlocked, because the decoder needs the lock to publish its pictures.
    auto thread = std::move(decoder);
    hold.unlock();
    if (thread.joinable())
        thread.join();
}

} // namespace qo::gui::porzellan
