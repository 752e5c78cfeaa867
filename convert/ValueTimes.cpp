/*
 * Builds exact decimal frame rates from a script's text or a spin box's shown value, and accepts
 * only rates from 1 to 1000, checked in integers.
 */
#include "convert/ValueTimes.h"

#include <cmath>

namespace {
bool InRange(ExactDecimal fps) noexcept
{
    // kLeastValueFps <= digits / 10^scale <= kMostValueFps, in integers.
    const quint64 one = kIntegerPowersOfTen[size_t(fps.scale)];
    static_assert(kLeastValueFps == 1 && kMostValueFps == 1000);
    // E.g. 29.97 (2997 at scale 2, one 100) passes; 1000.5 (10005 at scale 1, one 10) fails, since
    // 10005 / 1000 equals one but leaves a remainder of 5.
    return fps.digits >= one && fps.digits / 1000 <= one &&
           (fps.digits / 1000 < one || fps.digits % 1000 == 0);
}
} // namespace

ValueFps::ValueFps(int fps) noexcept : exact_{quint64(fps), 0}
{
    Q_ASSERT(fps >= kLeastValueFps && fps <= kMostValueFps);
}

std::optional<ValueFps> ValueFps::FromText(QStringView text)
{
    const std::optional<ExactDecimal> exact = ReadExactDecimal(UnitsOf(text.trimmed()), u'.');
    // Below 10^-16 a rate is less than 1 anyway.
    if (!exact || exact->scale > 16 || !InRange(*exact))
        return std::nullopt;
    return ValueFps(*exact);
}

ValueFps ValueFps::FromShown(double value, int decimals)
{
    Q_ASSERT(decimals >= 0 && decimals <= 12);
    ExactDecimal exact{quint64(std::llround(value * double(kIntegerPowersOfTen[size_t(decimals)]))),
                       decimals};
    // Drops trailing zeros: 24 shown with 2 decimals, which is 2400 at scale 2, becomes 24 at
    // scale 0, the same as ValueFps(24) holds.
    while (exact.scale > 0 && exact.digits % 10 == 0) {
        exact.digits /= 10;
        --exact.scale;
    }
    Q_ASSERT(InRange(exact));
    return ValueFps(exact);
}
