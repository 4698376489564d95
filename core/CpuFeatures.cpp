#include "core/CpuFeatures.h"

#include "core/Simd.h"

#include <cstdlib>

namespace qo::core
{

bool hasWideVectors() noexcept
{
#if QO_SIMD_AVX2
    // The compiler's check also asks the system whether it saves the AVX registers.
    static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                             std::getenv("QODELAY_NO_AVX2") == nullptr;
    return wide;
#else
    return false;
#endif
}

} // namespace qo::core
