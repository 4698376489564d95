#pragma once

#include "core/FadingDelayLine.h"
#include "core/FastTanh.h"
#include "core/Float4.h"
#include "core/Float4x2.h"
#include "core/Float8.h"
#include "core/Simd.h"
#include "core/StateVariableFilter.h"
#include "core/StereoFrame.h"
#include "plugins/qodelay/LoopParts.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace qo::plugins::qodelay
{

// A ramp at rest: stands in for a SmoothedValue that is not moving, without its countdown.
struct HeldValue
{
    float value;
    float getNextValue() const noexcept { return value; }
};

using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

// The line's full read, for the few samples of a glide or of a fade's start: a frame at a time,
// written before it is read.
struct ChangingLine
{
    core::StereoDelayLine& line;
    void write(core::StereoFrame x) noexcept { line.write(x); }
    core::StereoFrame read() noexcept { return line.read(); }
};

} // namespace qo::plugins::qodelay

// The loop itself, written once over the vector type and compiled twice: as it stands for every
// x86-64 processor (and the portable build), and inside a region built for AVX2 and FMA, where
// it runs on Float8. Both copies live in namespaces of their own, so that no inline function of
// the AVX2 copy can stand in for one of the other at link time. gcc and clang apply a region's
// target to every function defined in it, lambdas included; an attribute on the entry function
// alone would not reach the loop's lambdas and templates, which then could not inline the
// Float8 steps.
#define QO_FEEDBACK_LOOP_TARGET baseline
#include "plugins/qodelay/FeedbackLoopBody.h"
#undef QO_FEEDBACK_LOOP_TARGET

#if QO_SIMD_AVX2
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif
#define QO_FEEDBACK_LOOP_TARGET avx2
#include "plugins/qodelay/FeedbackLoopBody.h"
#undef QO_FEEDBACK_LOOP_TARGET
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
