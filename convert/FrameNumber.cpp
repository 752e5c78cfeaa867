// The general frame number reader (FrameNumber.h): the grammar checked for any field and
// separator, the value computed exactly (one correctly rounded operation) or by
// std::from_chars, which accepts nothing that this grammar does not, and does not depend on
// the C locale.
#include "convert/FrameNumber.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {
template <class Char> bool IsDigit(Char c) noexcept
{
    return c >= '0' && c <= '9';
}

template <class Char> const Char* SkipDigits(const Char* p, const Char* end) noexcept
{
    while (p != end && IsDigit(*p))
        ++p;
    return p;
}

// Beyond this magnitude the exponent only decides "too large" or "too small".
constexpr qint64 kExponentLimit = 1'000'000'000'000'000;

// A field in the grammar: its digits without the separator, numbered from 0, and its
// exponent.
template <class Char> struct Decimal
{
    bool negative = false;
    const Char* integer = nullptr;
    qsizetype integerCount = 0;
    const Char* fraction = nullptr;
    qsizetype fractionCount = 0;
    qint64 exponent = 0; // kept within kExponentLimit

    qsizetype Count() const noexcept { return integerCount + fractionCount; }
    char At(qsizetype i) const noexcept
    {
        return char(i < integerCount ? integer[i] : fraction[i - integerCount]);
    }
};

// The grammar (FrameNumber.h), its tests in its order: false when the field has another form.
template <class Char>
bool ReadDecimal(Units<Char> field, char16_t separator, Decimal<Char>& decimal) noexcept
{
    const Char* p = field.data();
    const Char* const end = p + field.size();
    if (p != end && (*p == '+' || *p == '-'))
        decimal.negative = *p++ == '-';
    decimal.integer = p;
    p = SkipDigits(p, end);
    decimal.integerCount = p - decimal.integer;
    decimal.fraction = p;
    if (p != end && CharOf(*p) == separator) {
        decimal.fraction = ++p;
        p = SkipDigits(p, end);
        decimal.fractionCount = p - decimal.fraction;
    }
    if (decimal.Count() == 0)
        return false;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (p != end && (*p == '+' || *p == '-'))
            negative = *p++ == '-';
        if (p == end || !IsDigit(*p))
            return false;
        qint64 exponent = 0;
        for (; p != end && IsDigit(*p); ++p) {
            if (exponent < kExponentLimit)
                exponent = exponent * 10 + (*p - '0');
        }
        decimal.exponent = negative ? -exponent : exponent;
    }
    return p == end;
}

constexpr std::array<double, 23> kPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// 767 significant digits decide any double; one more digit stands for everything cut off.
constexpr qsizetype kKeptDigits = 800;

// The value 0.d1d2...dk x 10^exponent, d1 not zero, k = last - first + 1.
template <class Char>
std::optional<double> Magnitude(const Decimal<Char>& digits, qsizetype first, qsizetype last,
                                qint64 exponent)
{
    const qsizetype count = last - first + 1;
    const qint64 scale = exponent - count; // value = integer of the digits x 10^scale
    if (count <= 15 && scale >= -22 && scale <= 22) {
        // Both operands are exact doubles (10^15 < 2^53), so the one operation rounds
        // correctly.
        quint64 mantissa = 0;
        for (qsizetype i = first; i <= last; ++i)
            mantissa = mantissa * 10 + quint64(digits.At(i) - '0');
        const double m = double(mantissa);
        return scale >= 0 ? m * kPowersOfTen[size_t(scale)] : m / kPowersOfTen[size_t(-scale)];
    }
    if (exponent > 310)
        return std::nullopt;
    if (exponent < -330)
        return 0.0;

    std::array<char, kKeptDigits + 32> buffer;
    char* out = buffer.data();
    *out++ = '0';
    *out++ = '.';
    const qsizetype kept = std::min(count, kKeptDigits);
    for (qsizetype i = 0; i < kept; ++i)
        *out++ = digits.At(first + i);
    if (kept < count) // the cut-off part holds the last non-zero digit
        *out++ = '1';
    *out++ = 'e';
    out = std::to_chars(out, buffer.data() + buffer.size(), exponent).ptr;

    double value = 0;
    const auto [end, error] = std::from_chars(buffer.data(), out, value);
    if (error == std::errc::result_out_of_range)
        return exponent > 0 ? std::nullopt : std::optional<double>(0.0);
    if (error != std::errc() || end != out)
        return std::nullopt;
    return value;
}

// The nearest double, the exponent counted at its full value.
template <class Char> std::optional<double> ValueOf(const Decimal<Char>& decimal)
{
    qsizetype first = 0;
    while (first < decimal.Count() && decimal.At(first) == '0')
        ++first;
    std::optional<double> value = 0.0;
    if (first < decimal.Count()) {
        qsizetype last = decimal.Count() - 1;
        while (decimal.At(last) == '0')
            --last;
        value = Magnitude(decimal, first, last, decimal.integerCount - first + decimal.exponent);
    }
    if (value && decimal.negative)
        *value = -*value;
    return value;
}

} // namespace

template <class Char>
std::optional<double> ReadFrameNumber(Units<Char> field, QChar decimalSeparator)
{
    Decimal<Char> decimal;
    if (!ReadDecimal(field, decimalSeparator.unicode(), decimal))
        return std::nullopt;
    return ValueOf(decimal);
}
template std::optional<double> ReadFrameNumber(Units<char16_t>, QChar);
template std::optional<double> ReadFrameNumber(Units<char>, QChar);

template <class Char>
std::optional<FrameDigits> ReadFrameDigits(Units<Char> field, QChar decimalSeparator)
{
    Decimal<Char> decimal;
    if (!ReadDecimal(field, decimalSeparator.unicode(), decimal) || !ValueOf(decimal))
        return std::nullopt;
    FrameDigits number;
    qsizetype first = 0, last = decimal.Count();
    while (first < last && decimal.At(first) == '0')
        ++first;
    while (last > first && decimal.At(last - 1) == '0')
        --last;
    if (first == last)
        return number;
    number.negative = decimal.negative;
    number.digits.reserve(size_t(last - first));
    for (qsizetype i = first; i < last; ++i)
        number.digits += decimal.At(i);
    number.exponent = decimal.exponent + (decimal.integerCount - last); // the last digit's place
    return number;
}
template std::optional<FrameDigits> ReadFrameDigits(Units<char16_t>, QChar);
template std::optional<FrameDigits> ReadFrameDigits(Units<char>, QChar);

template <class Char>
bool ReadRoundedFrameNumber(Units<Char> field, char16_t separator, qint64& rounded) noexcept
{
    Decimal<Char> decimal;
    if (!ReadDecimal(field, separator, decimal))
        return false;
    quint64 magnitude = 0;
    if (decimal.Count() <= kExactDigits &&
        RoundExactly(DigitsValue(decimal.integer, decimal.integerCount),
                     DigitsValue(decimal.fraction, decimal.fractionCount),
                     int(decimal.fractionCount), decimal.exponent, magnitude)) {
        rounded = decimal.negative ? -qint64(magnitude) : qint64(magnitude);
        return true;
    }
    // More digits, or an integer above 2^53: the double decides.
    const std::optional<double> value = ValueOf(decimal);
    const std::optional<qint64> whole = value ? RoundHalfEven(*value) : std::nullopt;
    rounded = whole.value_or(0);
    return whole.has_value();
}
template bool ReadRoundedFrameNumber(Units<char16_t>, char16_t, qint64&) noexcept;
template bool ReadRoundedFrameNumber(Units<char>, char16_t, qint64&) noexcept;

template <class Char>
std::optional<qint64> ReadRoundedFrameNumber(Units<Char> field, QChar decimalSeparator)
{
    qint64 rounded = 0;
    if (!ReadRoundedFrameNumber(field, decimalSeparator.unicode(), rounded))
        return std::nullopt;
    return rounded;
}
template std::optional<qint64> ReadRoundedFrameNumber(Units<char16_t>, QChar);
template std::optional<qint64> ReadRoundedFrameNumber(Units<char>, QChar);

std::optional<qint64> RoundHalfEven(double value) noexcept
{
    // 2^63 is exact as a double; the range check also sends NaN away.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return std::nullopt;
    // Truncation and the remainder are exact here, so halves are seen exactly.
    const qint64 whole = qint64(value);
    const double rest = value - double(whole);
    if (rest > 0.5 || (rest == 0.5 && (whole & 1) != 0))
        return whole + 1;
    if (rest < -0.5 || (rest == -0.5 && (whole & 1) != 0))
        return whole - 1;
    return whole;
}
