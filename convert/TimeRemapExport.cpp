#include "convert/TimeRemapExport.h"

#include "convert/TextServices.h"

#include <QHash>

#include <limits>

namespace {
constexpr QStringView kMarker = u"Time Remap";
constexpr QStringView kHeader = u"MohoSwitch1";

// Rows repeat a few values, and a mapping may be long: remember each value's answer.
// Keys are compared exactly, so every answer is that of the scan from the top.
class VisemeCache
{
public:
    explicit VisemeCache(const TextLines& mapping) : mapping_(mapping) {}

    QStringView Find(QStringView value)
    {
        if (value == lastValue_ && !lastValue_.isNull())
            return lastViseme_;
        auto it = known_.constFind(value);
        if (it == known_.cend())
            it = known_.insert(value, LookupViseme(value, mapping_));
        lastValue_ = value;
        lastViseme_ = *it;
        return lastViseme_;
    }

private:
    const TextLines& mapping_;
    QHash<QStringView, QStringView> known_;
    QStringView lastValue_;
    QStringView lastViseme_;
};

bool IsPlainDigits(QStringView text) noexcept
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

[[noreturn]] void ThrowUnreadableFrame(qsizetype line, QStringView field)
{
    throw ConversionError(QStringLiteral("Line %1: '%2' is not a frame number")
                              .arg(line + 1)
                              .arg(field)
                              .toStdString());
}

// The rounded frame field plus the start offset, or an error when the field is not a
// number or the frame falls outside 32 bits.
qint32 ConvertFrame(QStringView field, qint64 startOffset, QChar decimalSeparator, qsizetype line)
{
    qint64 rounded = 0;
    if (field.size() <= 9 && IsPlainDigits(field)) {
        for (const QChar c : field)
            rounded = rounded * 10 + (c.unicode() - u'0');
    } else {
        const std::optional<double> value = ReadFrameNumber(field, decimalSeparator);
        const std::optional<qint64> integer = value ? RoundHalfEven(*value) : std::nullopt;
        if (!integer)
            ThrowUnreadableFrame(line, field);
        rounded = *integer;
    }
    qint64 frame = 0;
    if (__builtin_add_overflow(rounded, startOffset, &frame) ||
        frame < std::numeric_limits<qint32>::min() || frame > std::numeric_limits<qint32>::max())
        ThrowUnreadableFrame(line, field);
    return qint32(frame);
}

// Writes a frame in plain decimal into buffer (12 characters); returns the text.
QStringView FormatFrame(qint32 frame, char16_t* buffer) noexcept
{
    char16_t* const end = buffer + 12;
    char16_t* p = end;
    quint32 magnitude = frame < 0 ? 0u - quint32(frame) : quint32(frame);
    do {
        *--p = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (frame < 0)
        *--p = u'-';
    return QStringView(p, end - p);
}
} // namespace

qint64 ReadStartOffset(const QString& startFrameText)
{
    if (Trim(startFrameText).isEmpty())
        return 0;
    return qint64(ReadStartFrame(startFrameText)) - 1;
}

qsizetype FindMarkerLine(const TextLines& source)
{
    for (qsizetype i = 0; i < source.Count(); ++i) {
        if (SameTextIgnoreCase(source[i], kMarker))
            return i;
    }
    return -1;
}

QStringView LookupViseme(QStringView value, const TextLines& mapping)
{
    const qsizetype length = value.size();
    for (qsizetype i = 0; i < mapping.Count(); ++i) {
        const QStringView line = mapping[i];
        if (line.size() > length && line[length] == u'=' &&
            SameTextIgnoreCase(line.first(length), value))
            return line.sliced(length + 1);
    }
    return {};
}

OutputLineList ConvertTimeRemap(const TextLines& source, qint64 startOffset,
                                const TextLines& mapping, const ConversionOptions& options)
{
    OutputLineList output;
    output.Reserve(source.TextSize() + kHeader.size() + 2);
    output.Add(kHeader);

    const qsizetype marker = FindMarkerLine(source);
    const qsizetype firstRow = marker < 0 ? 1 : marker + 2;

    FieldList fields;
    fields.reserve(8);
    VisemeCache visemes(mapping);
    char16_t frameBuffer[12];
    for (qsizetype i = firstRow; i < source.Count(); ++i) {
        if (Split(Trim(source[i]), fields) != 2)
            continue;
        QStringView frameText = fields[0];
        if (options.convertFrameNoToInt) {
            frameText = FormatFrame(
                ConvertFrame(fields[0], startOffset, options.decimalSeparator, i), frameBuffer);
        }
        output.AddRecord(frameText, visemes.Find(fields[1]));
    }
    return output;
}
