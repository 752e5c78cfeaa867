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
bool ReadGeneralRoundedFrameNumber(Units<Char> field, char16_t separator, qint64& rounded) noexcept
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
template bool ReadGeneralRoundedFrameNumber(Units<char16_t>, char16_t, qint64&) noexcept;
template bool ReadGeneralRoundedFrameNumber(Units<char>, char16_t, qint64&) noexcept;

template <class Char>
std::optional<qint64> ReadRoundedFrameNumber(Units<Char> field, QChar decimalSeparator)
{
    qint64 rounded = 0;
    if (!ReadGeneralRoundedFrameNumber(field, decimalSeparator.unicode(), rounded))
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

template <class Char>
std::optional<ExactDecimal> ReadExactDecimal(Units<Char> field, QChar decimalSeparator)
{
    Decimal<Char> decimal;
    if (!ReadDecimal(field, decimalSeparator.unicode(), decimal))
        return std::nullopt;
    qsizetype first = 0, last = decimal.Count() - 1;
    while (first <= last && decimal.At(first) == '0')
        ++first;
    if (first > last)
        return ExactDecimal{};
    if (decimal.negative)
        return std::nullopt;
    while (decimal.At(last) == '0')
        --last;
    // value = the digits first..last x 10^power
    qint64 power = decimal.integerCount - 1 - last + decimal.exponent;
    const qsizetype count = last - first + 1;
    if (count + std::max<qint64>(power, 0) > kExactFactorDigits || -power > kExactFactorDigits)
        return std::nullopt;
    ExactDecimal exact;
    for (qsizetype i = first; i <= last; ++i)
        exact.digits = exact.digits * 10 + quint64(decimal.At(i) - '0');
    for (; power > 0; --power)
        exact.digits *= 10;
    exact.scale = int(-power);
    return exact;
}
template std::optional<ExactDecimal> ReadExactDecimal(Units<char16_t>, QChar);
template std::optional<ExactDecimal> ReadExactDecimal(Units<char>, QChar);

template <class Char>
std::optional<qint64> ReadRoundedProduct(Units<Char> field, QChar decimalSeparator,
                                         ExactDecimal factor) noexcept
{
    Q_ASSERT(factor.digits < kIntegerPowersOfTen[16] * 100); // 10^kExactFactorDigits
    Decimal<Char> decimal;
    if (!ReadDecimal(field, decimalSeparator.unicode(), decimal))
        return std::nullopt;
    // The product's digits from the lowest up, each digit of the field times the factor plus
    // the carry: what lies below the tenths only decides whether a half is more than half.
    constexpr quint64 kLimit = quint64(1) << 63; // the magnitude of the least qint64
    quint64 whole = 0;
    quint64 tenths = 0;
    bool belowTenths = false;
    const auto put = [&](quint64 digit, qint64 power) noexcept {
        if (power < -1) {
            belowTenths |= digit != 0;
        } else if (power == -1) {
            tenths = digit;
        } else if (digit != 0) {
            if (power > 18)
                return false;
            quint64 add = digit;
            for (qint64 i = 0; i < power; ++i)
                add *= 10;
            if (add > kLimit - whole)
                return false;
            whole += add;
        }
        return true;
    };
    // The power of ten of the field's last digit in the product.
    qint64 power = qint64(decimal.integerCount) - decimal.Count() + decimal.exponent - factor.scale;
    quint64 carry = 0;
    for (qsizetype i = decimal.Count(); i-- > 0; ++power) {
        const quint64 step = quint64(decimal.At(i) - '0') * factor.digits + carry;
        if (!put(step % 10, power))
            return std::nullopt;
        carry = step / 10;
    }
    for (; carry != 0; carry /= 10, ++power) {
        if (!put(carry % 10, power))
            return std::nullopt;
    }
    if (tenths > 5 || (tenths == 5 && (belowTenths || (whole & 1) != 0)))
        ++whole;
    if (whole > kLimit - (decimal.negative ? 0 : 1))
        return std::nullopt;
    return decimal.negative ? qint64(0 - whole) : qint64(whole);
}
template std::optional<qint64> ReadRoundedProduct(Units<char16_t>, QChar, ExactDecimal) noexcept;
template std::optional<qint64> ReadRoundedProduct(Units<char>, QChar, ExactDecimal) noexcept;
