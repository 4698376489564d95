#pragma once

// Which vector instructions the audio code is built for, and the attributes its small steps
// need. Included by each vector type (StereoFrame, Float4, Float8) and the code that uses them.
//
// QO_SIMD_SSE2: the x86-64 baseline (SSE2) carries StereoFrame and Float4; elsewhere, or with
// the build's QO_PORTABLE_VECTORS option, they are plain floats (the portable branches).
// QO_SIMD_AVX2: Float8 and the AVX2 loops exist (gcc and clang on x86-64). Their functions are
// built for AVX2 and FMA one by one (QO_AVX2_FUNCTION) and only run after the processor has been
// asked (core::hasWideVectors); the rest of the program stays SSE2 and runs everywhere.
#ifndef QO_SIMD_SSE2
#if defined(__x86_64__) || defined(_M_X64)
#define QO_SIMD_SSE2 1
#else
#define QO_SIMD_SSE2 0
#endif
#endif

#if QO_SIMD_SSE2 && (defined(__GNUC__) || defined(__clang__))
#define QO_SIMD_AVX2 1
#else
#define QO_SIMD_AVX2 0
#endif

// For the small steps of the audio loops, which the compiler would otherwise leave as calls
// once a loop grows large: a call costs more than the step and spills the loop's registers.
// QO_ALWAYS_INLINE_LAMBDA goes after a lambda's parameter list.
#if defined(__GNUC__) || defined(__clang__)
#define QO_ALWAYS_INLINE inline __attribute__((always_inline))
#define QO_ALWAYS_INLINE_LAMBDA __attribute__((always_inline))
#elif defined(_MSC_VER)
#define QO_ALWAYS_INLINE __forceinline
#define QO_ALWAYS_INLINE_LAMBDA
#else
#define QO_ALWAYS_INLINE inline
#define QO_ALWAYS_INLINE_LAMBDA
#endif

#if QO_SIMD_AVX2
#define QO_AVX2_FUNCTION __attribute__((target("avx2,fma")))
#define QO_AVX2_INLINE inline __attribute__((target("avx2,fma"), always_inline))
// After a lambda's parameter list: a lambda does not take on the target of its function.
#define QO_AVX2_LAMBDA __attribute__((target("avx2,fma"), always_inline))
#endif

namespace qo::core
{

// at, returned through an empty asm statement that the compiler cannot see through. gcc 12
// (Debian 12's) otherwise hoists the loads of a constant table read through it (the filters'
// weights, the tanh constants) out of the delay's loop, finds no registers left to keep them in
// and copies them to the stack ahead of every block, where reading them from the table costs the
// same: 56 instructions of set-up a block for nothing. Read through this, they stay memory
// operands of the steps that use them.
template <typename T>
QO_ALWAYS_INLINE const T* loadedWhereUsed(const T* at) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    asm volatile("" : "+r"(at));
#endif
    return at;
}

} // namespace qo::core
