#pragma once

#include "core/StateVariableFilter.h"

namespace qo::plugins::qodelay
{

// What the delay's feedback loop works on besides the line and the buffer: the two filters in
// series (their states and their cascade's weights), the saturator's settings and the saturated
// frame the next write feeds back.
struct LoopParts
{
    core::StateVariableFilter& tone;
    core::StateVariableFilter& lowCut;
    const core::StateVariableFilter::Cascade& cascade;
    const float& saturationDrive;
    const float& saturationBlend;
    float& lastLeft;
    float& lastRight;
};

} // namespace qo::plugins::qodelay
