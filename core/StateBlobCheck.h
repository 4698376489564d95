#pragma once

#include <cstddef>

namespace qo::core
{

// Walks a binary value-tree stream the way juce::ValueTree::readFromStream reads it, before
// that reader sees it. JUCE trusts the counts inside the stream: a damaged project can ask it
// for gigabytes of children, bytes or array elements, or nest deep enough to exhaust the
// stack, and a host dies of it. A stream passes when every count fits in the bytes that are
// left and nothing nests deeper than a state ever does; what JUCE then reads stays in bounds.
class StateBlobCheck
{
public:
    static bool isReadable(const void* data, std::size_t size) noexcept;

    static constexpr int maxDepth = 32;
};

} // namespace qo::core
