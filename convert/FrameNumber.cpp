// ReadFrameNumber and ReadRoundedFrameNumber (declared in TextServices.h): the grammar is checked
// here, the value is computed exactly (one correctly rounded operation) or by std::from_chars,
// which accepts nothing that this grammar does not, and does not depend on the C locale.
#include "base/DecimalPowers.h"
#include "convert/TextServices.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {
template <class Char> bool IsDigit(Char c) noexcept
{
    return c >= '0' && c <= '9';
}

// The digits of a field without its separator, numbered from 0.
template <class Char> struct DigitRun
{
    const Char* integer;
    qsizetype integerCount;
    const Char* fraction;
    qsizetype fractionCount;

    qsizetype Count() const noexcept { return integerCount + fractionCount; }
    char At(qsizetype i) const noexcept
    {
        return char(i < integerCount ? integer[i] : fraction[i - integerCount]);
    }
};

constexpr std::array<double, 23> kPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Beyond this magnitude the exponent only decides "too large" or "too small".
constexpr qint64 kExponentLimit = 1'000'000'000'000'000;

// 767 significant digits decide any double; one more digit stands for everything cut off.
constexpr qsizetype kKeptDigits = 800;

// The value 0.d1d2...dk x 10^exponent, d1 not zero, k = last - first + 1.
template <class Char>
std::optional<double> Magnitude(const DigitRun<Char>& digits, qsizetype first, qsizetype last,
                                qint64 exponent)
{
    const qsizetype count = last - first + 1;
    const qint64 scale = exponent - count; // value = integer of the digits x 10^scale
    if (count <= 15 && scale >= -22 && scale <= 22) {
        // Both operands are exact doubles, so the one operation rounds correctly.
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

// The usual frame field: at most 15 digits, an exponent of at most 3 digits. Its value is
// mantissa x 10^-scale, the mantissa below 10^15 < 2^52.
struct ShortDecimal
{
    bool negative = false;
    quint64 mantissa = 0;
    int scale = 0;
};

// The field read as a ShortDecimal, or empty to leave it to ReadAnyDecimal (which also
// rejects what is no number at all).
template <class Char>
inline std::optional<ShortDecimal> ReadShortDecimal(Units<Char> field, char16_t separator) noexcept
{
    const Char* p = field.data();
    const Char* const end = p + field.size();
    ShortDecimal number;
    if (p != end && (*p == '+' || *p == '-'))
        number.negative = *p++ == '-';
    const Char* const integer = p;
    while (p != end && IsDigit(*p))
        number.mantissa = number.mantissa * 10 + quint64(*p++ - '0');
    qsizetype digits = p - integer;
    if (p != end && CharOf(*p) == separator) {
        const Char* const fraction = ++p;
        while (p != end && IsDigit(*p))
            number.mantissa = number.mantissa * 10 + quint64(*p++ - '0');
        digits += p - fraction;
        number.scale = int(std::min<qsizetype>(p - fraction, 16));
    }
    if (digits == 0 || digits > 15)
        return std::nullopt;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p != end && (*p == '+' || *p == '-'))
            negativeExponent = *p++ == '-';
        const Char* const exponentDigits = p;
        int exponent = 0;
        while (p != end && IsDigit(*p) && p - exponentDigits < 3)
            exponent = exponent * 10 + (*p++ - '0');
        if (p == exponentDigits)
            return std::nullopt;
        number.scale += negativeExponent ? exponent : -exponent;
    }
    if (p != end || number.scale < -22 || number.scale > 22)
        return std::nullopt;
    return number;
}

double ValueOf(const ShortDecimal& number) noexcept
{
    // Both operands are exact doubles, so the one operation rounds correctly.
    const double mantissa = double(number.mantissa);
    const double value = number.scale >= 0 ? mantissa / kPowersOfTen[size_t(number.scale)]
                                           : mantissa * kPowersOfTen[size_t(-number.scale)];
    return number.negative ? -value : value;
}

// Rounding the exact decimal, halves to even. It agrees with rounding the double: with a
// mantissa below 2^52 the double lands on a half-way point only when the decimal is one.
// Empty when the value is an integer above 2^53, where the double may differ from it.
std::optional<qint64> RoundedValueOf(const ShortDecimal& number) noexcept
{
    quint64 rounded = 0;
    if (number.scale <= 0) {
        const quint64 factor = kIntegerPowersOfTen[size_t(std::min(-number.scale, 16))];
        if (-number.scale > 15 || number.mantissa > kLargestExactMantissa[size_t(-number.scale)])
            return std::nullopt;
        rounded = number.mantissa * factor;
    } else if (number.scale <= 15) {
        const quint64 divisor = kIntegerPowersOfTen[size_t(number.scale)];
        rounded = number.mantissa;
        for (int i = 0; i < number.scale; ++i) // by constants: no slow division
            rounded /= 10;
        const quint64 rest = number.mantissa - rounded * divisor;
        const quint64 half = divisor / 2;
        if (rest > half || (rest == half && (rounded & 1) != 0))
            ++rounded;
    } // else below 0.1
    return number.negative ? -qint64(rounded) : qint64(rounded);
}

// Any field of the grammar, the exponent counted at its full value.
template <class Char>
std::optional<double> ReadAnyDecimal(Units<Char> field, QChar decimalSeparator)
{
    const Char* const text = field.data();
    const qsizetype size = qsizetype(field.size());
    qsizetype i = 0;

    bool negative = false;
    if (i < size && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';

    DigitRun<Char> digits{text + i, 0, text + i, 0};
    while (i < size && IsDigit(text[i]))
        ++i;
    digits.integerCount = i - (digits.integer - text);
    if (i < size && CharOf(text[i]) == decimalSeparator.unicode()) {
        digits.fraction = text + ++i;
        while (i < size && IsDigit(text[i]))
            ++i;
        digits.fractionCount = i - (digits.fraction - text);
    }
    if (digits.Count() == 0)
        return std::nullopt;

    qint64 exponent = 0;
    if (i < size && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < size && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        if (i == size || !IsDigit(text[i]))
            return std::nullopt;
        for (; i < size && IsDigit(text[i]); ++i) {
            if (exponent < kExponentLimit)
                exponent = exponent * 10 + (text[i] - '0');
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != size)
        return std::nullopt;

    qsizetype first = 0;
    while (first < digits.Count() && digits.At(first) == '0')
        ++first;
    std::optional<double> value = 0.0;
    if (first < digits.Count()) {
        qsizetype last = digits.Count() - 1;
        while (digits.At(last) == '0')
            --last;
        value = Magnitude(digits, first, last, digits.integerCount - first + exponent);
    }
    if (value && negative)
        *value = -*value;
    return value;
}

} // namespace

std::optional<double> ReadFrameNumber(QStringView field, QChar decimalSeparator)
{
    const std::u16string_view units = UnitsOf(field);
    if (const auto number = ReadShortDecimal(units, decimalSeparator.unicode()))
        return ValueOf(*number);
    return ReadAnyDecimal(units, decimalSeparator);
}

template <class Char>
std::optional<qint64> ReadRoundedFrameNumber(Units<Char> field, QChar decimalSeparator)
{
    const auto number = ReadShortDecimal(field, decimalSeparator.unicode());
    if (const auto rounded = number ? RoundedValueOf(*number) : std::nullopt)
        return rounded;
    const std::optional<double> value =
        number ? ValueOf(*number) : ReadAnyDecimal(field, decimalSeparator);
    return value ? RoundHalfEven(*value) : std::nullopt;
}
template std::optional<qint64> ReadRoundedFrameNumber(Units<char16_t>, QChar);
template std::optional<qint64> ReadRoundedFrameNumber(Units<char>, QChar);
