#include "core/FastTanh.h"

namespace qo::core::detail
{

#if QO_STEREO_FRAME_SSE2
namespace
{
constexpr float twoOverLn2 = 2.0f / ln2High;
} // namespace

const PairTanhConstants pairTanhConstants = {{-0.0f, -0.0f, -0.0f, -0.0f},
                                             {limit, limit, limit, limit},
                                             {twoOverLn2, twoOverLn2, twoOverLn2, twoOverLn2},
                                             {roundingShift, roundingShift, roundingShift, roundingShift},
                                             {ln2High, ln2High, ln2High, ln2High},
                                             {ln2Low, ln2Low, ln2Low, ln2Low},
                                             {2.0f, 2.0f, 2.0f, 2.0f},
                                             {1.0f, 1.0f, 1.0f, 1.0f},
                                             {0.5f, 0.5f, 0.5f, 0.5f},
                                             {1.0f / 6, 1.0f / 6, 1.0f / 6, 1.0f / 6},
                                             {1.0f / 24, 1.0f / 24, 1.0f / 24, 1.0f / 24},
                                             {1.0f / 120, 1.0f / 120, 1.0f / 120, 1.0f / 120},
                                             {1.0f / 720, 1.0f / 720, 1.0f / 720, 1.0f / 720},
                                             {1.0f / 5040, 1.0f / 5040, 1.0f / 5040, 1.0f / 5040},
                                             {127 << 23, 127 << 23, 127 << 23, 127 << 23}};
#endif

} // namespace qo::core::detail
