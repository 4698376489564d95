/*
 * Leaves the doorbell without effect: ring does nothing and listen drops its callback.
 */
#include "core/AudioDoorbell.h"

namespace qo::core
{

AudioDoorbell::AudioDoorbell() = default;

AudioDoorbell::~AudioDoorbell() = default;

void AudioDoorbell::ring() noexcept {}

void AudioDoorbell::listen(std::function<void()>) {}

} // namespace qo::core
