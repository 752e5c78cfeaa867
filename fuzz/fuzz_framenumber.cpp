// The frame number reader against a plain model of its grammar and std::from_chars for the
// value; the rounded reader agrees with rounding the value halves to even, and the row
// loop's reader with the rounded reader.
#include "FuzzText.h"

#include "convert/FrameNumber.h"

#include <charconv>
#include <cstring>
#include <optional>
#include <string>

namespace {
// The row loop's reader on a field followed by the read-ahead of text lines, its answer as
// the general reader gives it.
template <class Char> std::optional<qint64> PaddedRead(Units<Char> field, QChar separator)
{
    qint64 rounded = 0;
    if (!ReadRoundedPaddedFrameNumber(field, qsizetype(field.size()) + kReadAheadUnits, separator,
                                      rounded))
        return std::nullopt;
    return rounded;
}

// Plain separators, and those whose meaning the order of the grammar's tests decides.
constexpr char16_t kSeparators[] = {u'.', u',', u'\u066B', u'-', u'+', u'e', u'5'};

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The field in the grammar, rewritten for from_chars: full stop as separator, no plus sign.
// Also the decimal exponent of its first non-zero digit (0.d x 10^e), saturated; empty
// when the field is outside the grammar.
struct Decimal
{
    std::string ascii;
    qint64 exponent = 0;
    bool zero = true;
};

std::optional<Decimal> Model(const QString& field, QChar separator)
{
    Decimal d;
    qsizetype i = 0;
    const qsizetype n = field.size();
    if (i < n && (field[i] == u'+' || field[i] == u'-')) {
        if (field[i] == u'-')
            d.ascii += '-';
        ++i;
    }
    qsizetype digits = 0;
    qsizetype integerDigits = 0; // significant digits before the separator
    qsizetype leadingFractionZeros = 0;
    for (; i < n && IsDigit(field[i]); ++i, ++digits) {
        d.ascii += char(field[i].unicode());
        if (field[i] != u'0' || !d.zero) {
            d.zero = false;
            ++integerDigits;
        }
    }
    if (i < n && field[i] == separator) {
        d.ascii += '.';
        for (++i; i < n && IsDigit(field[i]); ++i, ++digits) {
            d.ascii += char(field[i].unicode());
            if (d.zero && field[i] == u'0')
                ++leadingFractionZeros;
            else
                d.zero = false;
        }
    }
    if (digits == 0)
        return std::nullopt;
    qint64 exponent = 0;
    if (i < n && (field[i] == u'e' || field[i] == u'E')) {
        d.ascii += 'e';
        ++i;
        bool negative = false;
        if (i < n && (field[i] == u'+' || field[i] == u'-')) {
            negative = field[i] == u'-';
            d.ascii += char(field[i].unicode());
            ++i;
        }
        if (i == n || !IsDigit(field[i]))
            return std::nullopt;
        for (; i < n && IsDigit(field[i]); ++i) {
            d.ascii += char(field[i].unicode());
            exponent = std::min<qint64>(exponent * 10 + (field[i].unicode() - u'0'), 1LL << 40);
        }
        if (negative)
            exponent = -exponent;
    }
    if (i != n)
        return std::nullopt;
    d.exponent = (integerDigits > 0 ? integerDigits : -leadingFractionZeros) + exponent;
    return d;
}

bool SameDouble(double a, double b)
{
    return a == b; // -0 and 0 round alike
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QChar separator(kSeparators[data[0] % std::size(kSeparators)]);
    const QString field = fuzz::Text(data + 1, size - 1);
    const std::optional<double> value = ReadFrameNumber(field, separator);
    const std::optional<qint64> rounded = ReadRoundedFrameNumber(field, separator);
    const auto shown = [&] {
        return fuzz::Visible(field) + QStringLiteral(" separator ") + separator;
    };

    // The row loop's reader for fields in text lines, which may be read ahead, agrees.
    const QString padded = field + QString(16, QChar(u'\0'));
    const std::u16string_view units = UnitsOf(padded).substr(0, size_t(field.size()));
    FUZZ_CHECK(PaddedRead(units, separator) == rounded, shown());
    if (const QByteArray bytes = padded.toLatin1(); QString::fromLatin1(bytes) == padded) {
        const std::string_view byteUnits(bytes.data(), size_t(field.size()));
        FUZZ_CHECK(PaddedRead(byteUnits, separator) == rounded, shown());
    }

    const std::optional<Decimal> model = Model(field, separator);
    if (!model) {
        FUZZ_CHECK(!value && !rounded, shown());
        return 0;
    }
    double expected = 0;
    const char* const begin = model->ascii.data();
    const char* const end = begin + model->ascii.size();
    const auto [stop, error] = std::from_chars(begin, end, expected);
    FUZZ_CHECK(stop == end, shown());
    if (error == std::errc::result_out_of_range) {
        // Too large is rejected, too small reads as 0.
        FUZZ_CHECK(!model->zero, shown());
        if (model->exponent > 0)
            FUZZ_CHECK(!value, shown());
        else
            FUZZ_CHECK(value && *value == 0, shown());
    } else {
        FUZZ_CHECK(error == std::errc(), shown());
        FUZZ_CHECK(value && SameDouble(*value, expected), shown());
    }
    FUZZ_CHECK(rounded == (value ? RoundHalfEven(*value) : std::nullopt), shown());
    return 0;
}
