#pragma once

#include <QtGlobal>

#include <array>
#include <cstddef>

// 10^k for k = 0 to 16.
inline constexpr std::array<quint64, 17> kIntegerPowersOfTen = [] {
    std::array<quint64, 17> powers{};
    quint64 power = 1;
    for (quint64& entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}();

// 2^53 / 10^k for k = 0 to 15: the largest integer that k more zeros leave exact as a double.
inline constexpr std::array<quint64, 16> kLargestExactMantissa = [] {
    std::array<quint64, 16> largest{};
    for (std::size_t k = 0; k < largest.size(); ++k)
        largest[k] = (quint64(1) << 53) / kIntegerPowersOfTen[k];
    return largest;
}();
