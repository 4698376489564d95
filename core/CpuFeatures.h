#pragma once

namespace qo::core
{

// True when this processor runs the code built for AVX2 and FMA (see Simd.h) and the
// environment variable QODELAY_NO_AVX2 is not set: with it, the SSE2 code runs instead, for
// comparing the two or ruling the wide code out when a problem is chased. Read once.
bool hasWideVectors() noexcept;

} // namespace qo::core
