#include "core/FastTanh.h"

namespace qo::core::detail
{

#if QO_STEREO_FRAME_SSE2
const PairTanhConstants pairTanhConstants = {{-0.0f, -0.0f, -0.0f, -0.0f},
                                             {9.1f, 9.1f, 9.1f, 9.1f},
                                             {32.0 / ln2, 32.0 / ln2},
                                             {roundingShift, roundingShift},
                                             {ln2 / 32.0, ln2 / 32.0},
                                             {1.0 / 120, 1.0 / 120},
                                             {1.0 / 24, 1.0 / 24},
                                             {1.0 / 6, 1.0 / 6},
                                             {1.0 / 2, 1.0 / 2},
                                             {1.0, 1.0},
                                             {2.0, 2.0},
                                             {0xfff, 0xfff},
                                             {1023, 1023}};
#endif

} // namespace qo::core::detail
