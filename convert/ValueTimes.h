#pragma once

// Value times: values that are times in seconds, each looked up as the frame it stands for.

#include "base/CodeUnits.h"
#include "convert/FrameNumber.h"

#include <QChar>
#include <QStringView>

#include <optional>

// The frame rates that value times take, in the window and on the command line.
inline constexpr double kLeastValueFps = 1;
inline constexpr double kMostValueFps = 1000;

// Frames per second of value times, exactly as the user gave them (29.97 is 2997 / 100), from
// kLeastValueFps to kMostValueFps: a value's frame is computed from decimals only.
class ValueFps
{
public:
    // A whole rate, which must lie in the range.
    explicit ValueFps(int fps) noexcept;
    // The number as a script writes it ("24", "29.97", "2.4e1"), blanks around it allowed,
    // whatever the locale. Empty when it is no number, lies outside the range or has more
    // than kExactFactorDigits significant digits.
    static std::optional<ValueFps> FromText(QStringView text);
    // The decimal that a spin box with this many decimals shows for its value.
    static ValueFps FromShown(double value, int decimals);

    ExactDecimal Exact() const noexcept { return exact_; }
    friend bool operator==(ValueFps, ValueFps) = default;

private:
    explicit ValueFps(ExactDecimal exact) noexcept : exact_(exact) {}
    ExactDecimal exact_;
};

// The frame that a value field stands for when values are times at fps frames per second:
// the field read as a frame field is (the same grammar and decimal separator), times fps,
// computed exactly and rounded halves to even. Empty when the field is no number or the frame
// does not fit in 64 bits; the mapping is then searched for the value as it stands. With a
// frame, the mapping is searched for the frame's plain decimal text ("1", "-3").
template <class Char>
std::optional<qint64> ValueFrame(Units<Char> value, ValueFps fps, QChar decimalSeparator) noexcept
{
    return ReadRoundedProduct(value, decimalSeparator, fps.Exact());
}
inline std::optional<qint64> ValueFrame(QStringView value, ValueFps fps,
                                        QChar decimalSeparator) noexcept
{
    return ValueFrame(UnitsOf(value), fps, decimalSeparator);
}
