#include "core/ChangeRelay.h"

namespace qo::core
{

ChangeRelay::ChangeRelay(std::function<void()> callback) : onChange(std::move(callback))
{
    doorbell.listen([this] { deliver(); });
}

ChangeRelay::~ChangeRelay()
{
    doorbell.listen({});
    cancelPendingUpdate();
}

void ChangeRelay::trigger() noexcept
{
    // Once marked, further triggers ring nothing until the call has run. The exchange also
    // orders the change before it with the call's reads when the mark was already there.
    if (pending.exchange(true, std::memory_order_acq_rel))
        return;
    if (doorbell.isAvailable())
        doorbell.ring();
    else
        triggerAsyncUpdate();
}

void ChangeRelay::flush()
{
    deliver();
}

void ChangeRelay::cancel()
{
    pending.store(false, std::memory_order_relaxed);
    cancelPendingUpdate();
}

void ChangeRelay::deliver()
{
    // Cleared before the call, so that a change made while it runs triggers the next one.
    if (pending.exchange(false, std::memory_order_acq_rel) && onChange)
        onChange();
}

} // namespace qo::core
