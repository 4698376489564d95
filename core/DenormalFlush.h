#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#else
#include <juce_audio_basics/juce_audio_basics.h>
#endif

namespace qo::core
{

// Flushes denormals to zero for its scope and puts the floating-point control register back
// after. Many hosts (Ardour among them) run their audio threads flushing already. Writing the
// register holds up the processor's floating-point work around it, so it is only written when
// a flag is missing; reading it costs next to nothing.
class DenormalFlush
{
public:
#if defined(__SSE2__) || defined(_M_X64)
    // Flush to zero (results) and denormals are zero (inputs).
    static constexpr unsigned int flushFlags = 0x8040;

    DenormalFlush() noexcept : saved(_mm_getcsr())
    {
        if (!alreadyFlushing())
            _mm_setcsr(saved | flushFlags);
    }

    ~DenormalFlush()
    {
        if (!alreadyFlushing())
            _mm_setcsr(saved);
    }

    DenormalFlush(const DenormalFlush&) = delete;
    DenormalFlush& operator=(const DenormalFlush&) = delete;

private:
    bool alreadyFlushing() const noexcept
    {
        return (saved & flushFlags) == flushFlags;
    }

    unsigned int saved;
#else
private:
    juce::ScopedNoDenormals flush;
#endif
};

} // namespace qo::core
