#pragma once

// What the compiler and the processor offer, decided once for the whole program. Every fast
// path asks here; each has a plain branch that a portable build (the CMake option
// ORVALEN_NO_SIMD, which defines ORVALEN_NO_SIMD for the core) compiles and the tests run.

#include <cstdint>
#include <limits>

// SSE2: every x86-64 processor has it; 32-bit x86 only when the compiler is told so.
#if !defined(ORVALEN_NO_SIMD) &&                                                                   \
    (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define ORVALEN_SSE2 1
#include <emmintrin.h>
#endif

// For the few functions that run once per keyframe row, where a call costs a sixth of the work.
#if defined(__GNUC__)
#define ORVALEN_ALWAYS_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define ORVALEN_ALWAYS_INLINE __forceinline
#else
#define ORVALEN_ALWAYS_INLINE inline
#endif

// sum = a + b; true, with sum unspecified, when the sum does not fit in Int.
template <class Int> inline bool AddOverflows(Int a, Int b, Int& sum) noexcept
{
    static_assert(std::numeric_limits<Int>::is_integer && std::numeric_limits<Int>::is_signed);
#if defined(__GNUC__)
    return __builtin_add_overflow(a, b, &sum);
#else
    using Limits = std::numeric_limits<Int>;
    if ((b > 0 && a > Limits::max() - b) || (b < 0 && a < Limits::min() - b))
        return true;
    sum = a + b;
    return false;
#endif
}

// Units that may be read from any place in a line of text lines onwards, past its end too, and
// that the output list copies from each text it is given, whatever its size: text lines end
// their buffer with this many NULs so that short lines are read and copied as whole vectors.
inline constexpr std::ptrdiff_t kReadAheadUnits = 16;
