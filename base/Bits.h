#pragma once

#include <bit>
#include <cstdint>

// The place of the lowest and the highest set bit of a word known not to be zero. The
// standard functions also answer for zero, which costs a test and a move at each of the
// row loop's many calls on processors without the newer bit instructions.
inline int LowestBit(std::uint64_t nonZero) noexcept
{
#if defined(__GNUC__)
    return __builtin_ctzll(nonZero);
#else
    return std::countr_zero(nonZero);
#endif
}

inline int HighestBit(std::uint64_t nonZero) noexcept
{
#if defined(__GNUC__)
    return 63 - __builtin_clzll(nonZero);
#else
    return 63 - std::countl_zero(nonZero);
#endif
}
