/*
 * Replaces the global allocation operators with versions that can count, then runs the processor
 * with constantly changing parameters, tempo and block sizes and expects a count of zero. Counting
 * happens only on a thread that has armed it, and only while a guard object is alive, so the
 * test's own setup is left out.
 */
#include "plugins/qodelay/Processor.h"
#include "tools/TempoPlayHead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Counts heap allocations made by the thread that armed the counter.
namespace
{
// Kept per thread so that allocations made by other threads in the meantime do not count.
thread_local bool counting = false;
std::atomic<int> allocations{0};

void* allocate(std::size_t size)
{
    if (counting)
        allocations.fetch_add(1);
    // malloc(0) may return null, which would look like a failure, so an empty request asks for one
    // byte.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// Must not be nested: the inner destructor would stop the counting for the outer scope too.
struct CountAllocations
{
    CountAllocations() { counting = true; }
    ~CountAllocations() { counting = false; }
};

} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
// Every delete form has to use free, because allocate() takes its memory from malloc.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
// The sized forms are declared by <new> only where the compiler enables sized deallocation.
#ifndef __cpp_sized_deallocation
void operator delete(void* p, std::size_t) noexcept;
void operator delete[](void* p, std::size_t) noexcept;
#endif
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

TEST(RealtimeSafety, ProcessBlockNeverAllocates)
{
    qo::plugins::qodelay::Processor processor;
    processor.setPlayConfigDetails(2, 2, 48000.0, 256);
    processor.prepareToPlay(48000.0, 256);
    qo::tools::TempoPlayHead playHead;
    processor.setPlayHead(&playHead);

    juce::AudioBuffer<float> buffer(2, 1000);
    juce::MidiBuffer midi;
    juce::Random random(1);
    const auto& parameters = processor.getParameters();

    int counted = 0;
    for (int block = 0; block < 400; ++block)
    {
        // Every parameter moves, bypass toggles, sync and tempo change between blocks.
        for (auto* parameter : parameters)
            parameter->setValue(random.nextFloat());
        playHead.bpm = (block % 5 == 0) ? 0.0 : 40.0 + random.nextFloat() * 200.0;
        // nextInt(999) yields 0 to 998, so n runs from 1 to 999 and fits the 1000 samples
        // allocated above.
        const int n = 1 + random.nextInt(999); // includes blocks larger than prepared
        buffer.setSize(2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample(c, i, random.nextFloat() - 0.5f);

        allocations = 0;
        {
            CountAllocations guard;
            processor.processBlock(buffer, midi);
            // The tail query is held to the same rule as the block.
            processor.getTailLengthSeconds();
        }
        counted += allocations.load();
    }
    processor.setPlayHead(nullptr);
    EXPECT_EQ(counted, 0);
}
