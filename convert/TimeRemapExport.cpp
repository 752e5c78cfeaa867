#include "convert/TimeRemapExport.h"

#include "base/SideBySide.h"
#include "convert/RowLoop.h"
#include "convert/TextServices.h"
#include "convert/Thresholds.h"

#include <algorithm>
#include <charconv>

namespace {
template <class Char> constexpr AsciiLiteral<Char, sizeof "Time Remap"> kMarker{"Time Remap"};

// The export's sink: nothing to record; the first frame that cannot be converted ends it.
struct ExportSink
{
    void Skipped(qsizetype, int) noexcept {}
    template <class Char>
    [[noreturn]] void Failed(qsizetype line, Units<Char> field, FrameReading) const
    {
        ThrowUnreadableFrame(line, field);
    }
    template <class Frame, class Char>
    void Written(qsizetype, Frame, Units<Char>, Units<Char>) noexcept
    {}
};

} // namespace

template <class Char> void ThrowUnreadableFrame(qsizetype line, Units<Char> field)
{
    // A field may be 100 000 digits long.
    throw ConversionError(line, ToString(field.substr(0, 40)));
}
template void ThrowUnreadableFrame(qsizetype, Units<char16_t>);
template void ThrowUnreadableFrame(qsizetype, Units<char>);

ConversionError::ConversionError(qsizetype line, const QString& field)
    : std::runtime_error(QStringLiteral("Line %1: '%2' is not a frame number")
                             .arg(line + 1)
                             .arg(field)
                             .toStdString()),
      line_(line), field_(field)
{}

qint64 ReadStartOffset(const QString& startFrameText)
{
    if (Trim(startFrameText).isEmpty())
        return 0;
    return qint64(ReadStartFrame(startFrameText)) - 1;
}

template <class Char> qsizetype FindMarkerLine(const BasicTextLines<Char>& source)
{
    for (qsizetype i = 0; i < source.Count(); ++i) {
        if (SameTextIgnoreCase(source.Line(i), kMarker<Char>()))
            return i;
    }
    return -1;
}

template <class Char>
Units<Char> LookupViseme(Units<Char> value, const BasicTextLines<Char>& mapping)
{
    const size_t length = value.size();
    for (qsizetype i = 0; i < mapping.Count(); ++i) {
        const Units<Char> line = mapping.Line(i);
        if (line.size() > length && line[length] == '=' &&
            SameTextIgnoreCase(line.substr(0, length), value))
            return line.substr(length + 1);
    }
    return {};
}

template <class Char>
std::optional<qint64> ValueFrame(Units<Char> value, double fps, QChar decimalSeparator)
{
    const std::optional<double> seconds = ReadFrameNumber(value, decimalSeparator);
    return seconds ? RoundHalfEven(*seconds * fps) : std::nullopt;
}

template <class Char>
Units<Char> LookupValueViseme(Units<Char> value, const BasicTextLines<Char>& mapping,
                              std::optional<double> valueFps, QChar decimalSeparator)
{
    if (valueFps) {
        if (const std::optional<qint64> frame = ValueFrame(value, *valueFps, decimalSeparator)) {
            char digits[24];
            const char* const end = std::to_chars(digits, digits + sizeof digits, *frame).ptr;
            Char text[sizeof digits];
            const size_t length = size_t(end - digits);
            std::copy_n(digits, length, text);
            return LookupViseme(Units<Char>(text, length), mapping);
        }
    }
    return LookupViseme(value, mapping);
}

template <class Char> qsizetype FirstRowLine(const BasicTextLines<Char>& source)
{
    const qsizetype marker = FindMarkerLine(source);
    return marker < 0 ? 1 : marker + 2;
}

template <class Char>
void ConvertRows(const BasicTextLines<Char>& source, qsizetype first, qsizetype last,
                 qint64 startOffset, const BasicTextLines<Char>& mapping,
                 const ConversionOptions& options, BasicOutputLineList<Char>& output)
{
    VisemeCache<Char> visemes(mapping, options);
    ExportSink sink;
    VisitRows(source, first, last, startOffset, visemes, options, output, sink);
}

template <class Char>
BasicOutputLineList<Char> ConvertTimeRemap(const BasicTextLines<Char>& source, qint64 startOffset,
                                           const BasicTextLines<Char>& mapping,
                                           const ConversionOptions& options)
{
    BasicOutputLineList<Char> output = StartOutput<Char>(source.TextSize());
    const qsizetype firstRow = FirstRowLine(source);
    const qsizetype rows = source.Count() - firstRow;
    if (rows < kSideBySideRows) {
        ConvertRows(source, firstRow, source.Count(), startOffset, mapping, options, output);
        return output;
    }
    // A large paste: the second half of the rows on another processor.
    const qsizetype middle = firstRow + rows / 2;
    BasicOutputLineList<Char> second;
    RunSideBySide(
        [&] { ConvertRows(source, firstRow, middle, startOffset, mapping, options, output); },
        [&] {
            BasicOutputLineList<Char> own; // on the stack of the thread that fills it
            own.Reserve(source.TextSize() / 2);
            ConvertRows(source, middle, source.Count(), startOffset, mapping, options, own);
            second = std::move(own);
        });
    output.Append(second);
    return output;
}

template qsizetype FindMarkerLine(const TextLines&);
template qsizetype FindMarkerLine(const AsciiLines&);
template Units<char16_t> LookupViseme(Units<char16_t>, const TextLines&);
template Units<char> LookupViseme(Units<char>, const AsciiLines&);
template std::optional<qint64> ValueFrame(Units<char16_t>, double, QChar);
template std::optional<qint64> ValueFrame(Units<char>, double, QChar);
template Units<char16_t> LookupValueViseme(Units<char16_t>, const TextLines&, std::optional<double>,
                                           QChar);
template Units<char> LookupValueViseme(Units<char>, const AsciiLines&, std::optional<double>,
                                       QChar);
template qsizetype FirstRowLine(const TextLines&);
template qsizetype FirstRowLine(const AsciiLines&);
template void ConvertRows(const TextLines&, qsizetype, qsizetype, qint64, const TextLines&,
                          const ConversionOptions&, OutputLineList&);
template void ConvertRows(const AsciiLines&, qsizetype, qsizetype, qint64, const AsciiLines&,
                          const ConversionOptions&, ByteOutputLineList&);
template OutputLineList ConvertTimeRemap(const TextLines&, qint64, const TextLines&,
                                         const ConversionOptions&);
template ByteOutputLineList ConvertTimeRemap(const AsciiLines&, qint64, const AsciiLines&,
                                             const ConversionOptions&);
