// The frame number reader against the plain model of its grammar and value (tests/support); the
// rounded reader agrees with rounding the value halves to even, and the row loop's reader with the
// rounded reader; a value time's frame is the model's exact product.
#include "FuzzText.h"
#include "ReferenceExport.h"

#include "convert/FrameNumber.h"
#include "convert/ValueTimes.h"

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

    // Value times: the field times a rate, exactly, as the plain model multiplies digits.
    constexpr const char16_t* kRates[] = {u"24", u"25", u"29.97", u"12.5", u"1", u"1000"};
    const std::u16string rate = kRates[(data[0] / std::size(kSeparators)) % std::size(kRates)];
    const std::optional<qint64> frame =
        ValueFrame(QStringView(field), *ValueFps::FromText(QStringView(rate)), separator);
    const std::optional<std::int64_t> modelFrame =
        reference::ValueFrame(field.toStdU16String(), rate, separator.unicode());
    FUZZ_CHECK(frame.has_value() == modelFrame.has_value() && (!frame || *frame == *modelFrame),
               shown());

    // The plain model of the grammar and the value (tests/support).
    const std::optional<reference::FrameNumber> model =
        reference::ParseFrameNumber(field.toStdU16String(), separator.unicode());
    if (!model) {
        FUZZ_CHECK(!value && !rounded, shown());
        return 0;
    }
    const std::optional<double> expected = reference::ValueOf(*model);
    FUZZ_CHECK(value.has_value() == expected.has_value(), shown());
    FUZZ_CHECK(!value || SameDouble(*value, *expected), shown());
    FUZZ_CHECK(rounded == (value ? RoundHalfEven(*value) : std::nullopt), shown());
    return 0;
}
