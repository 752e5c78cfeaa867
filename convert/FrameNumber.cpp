// ReadFrameNumber (declared in TextServices.h): the grammar is checked here, the value is
// computed exactly (one correctly rounded operation) or by std::from_chars, which accepts
// nothing that this grammar does not, and does not depend on the C locale.
#include "convert/TextServices.h"

#include <array>
#include <charconv>

namespace {
bool IsDigit(char16_t c) noexcept
{
    return c >= u'0' && c <= u'9';
}

// The digits of a field without its separator, numbered from 0.
struct DigitRun
{
    const char16_t* integer;
    qsizetype integerCount;
    const char16_t* fraction;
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
std::optional<double> Magnitude(const DigitRun& digits, qsizetype first, qsizetype last,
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
} // namespace

std::optional<double> ReadFrameNumber(QStringView field, QChar decimalSeparator)
{
    const char16_t* const text = field.utf16();
    const qsizetype size = field.size();
    qsizetype i = 0;

    bool negative = false;
    if (i < size && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';

    DigitRun digits{text + i, 0, text + i, 0};
    while (i < size && IsDigit(text[i]))
        ++i;
    digits.integerCount = i - (digits.integer - text);
    if (i < size && text[i] == decimalSeparator.unicode()) {
        digits.fraction = text + ++i;
        while (i < size && IsDigit(text[i]))
            ++i;
        digits.fractionCount = i - (digits.fraction - text);
    }
    if (digits.Count() == 0)
        return std::nullopt;

    qint64 exponent = 0;
    if (i < size && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < size && (text[i] == u'+' || text[i] == u'-'))
            negativeExponent = text[i++] == u'-';
        if (i == size || !IsDigit(text[i]))
            return std::nullopt;
        for (; i < size && IsDigit(text[i]); ++i) {
            if (exponent < kExponentLimit)
                exponent = exponent * 10 + (text[i] - u'0');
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
