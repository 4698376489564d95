# How every source of the build computes in floating point, set here once for all targets: the
# product's library, its wrappers, the tests, the renderer and the benchmarks.
#
# QO_PORTABLE_VECTORS builds the vector types' portable branches (plain floats, as on processors
# without SSE2) on x86-64 too, and no AVX2 loop (core/Simd.h): scripts/test.sh runs the
# processor's tests in such a build.
#
# - Floating point as written (-ffp-contract=off). Where a function is built for FMA (the AVX2
#   loops, see core/Simd.h), gcc would otherwise fuse multiplies and adds on its own, and which
#   ones would depend on its inlining: the same source would round one way in the plug-in and
#   another in a test or the renderer. The vector types ask for their fused steps by name
#   (mulAdd), so the only fused steps are the ones written. No fast-math.
# - On Windows, gcc keeps the stack 16-byte aligned but spills 32-byte registers with aligned
#   moves; the assembler makes those moves unaligned ones, which cost nothing on aligned data.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-ffp-contract=off>)
endif()
if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-Wa,-muse-unaligned-vector-move>)
endif()

option(QO_PORTABLE_VECTORS "Build the audio path's vector types from plain floats, without SSE2 or AVX2" OFF)
if(QO_PORTABLE_VECTORS)
    add_compile_definitions(QO_SIMD_SSE2=0)
endif()
