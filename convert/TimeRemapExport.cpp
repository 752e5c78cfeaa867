/*
 * Turns a time-remap text into switch-file output lines. FirstRowLine finds where the rows start,
 * after an optional "Time Remap" marker. ConvertRows runs the shared VisitRows loop over one row
 * range, with its own VisemeCache and a sink that throws ConversionError at the first unreadable
 * frame. ConvertTimeRemap converts 65 536 rows or more in two halves side by side. Both halves
 * only read the one ValueLookup, which is built once.
 */
#include "convert/TimeRemapExport.h"

#include "base/SideBySide.h"
#include "convert/RowLoop.h"
#include "convert/Thresholds.h"
#include "convert/VisemeLookup.h"

namespace {
// The marker text is available as either unit type, so FindMarkerLine compares UTF-16 lines and
// byte lines alike.
template <class Char> constexpr AsciiLiteral<Char, sizeof "Time Remap"> kMarker{"Time Remap"};

// The export's sink: nothing to record; the first frame that cannot be converted ends it.
struct ExportSink
{
    // Skipped rows and written records need no bookkeeping here, because VisitRows is handed the
    // output list itself.
    void Skipped(qsizetype, int) noexcept {}
    template <class Char>
    [[noreturn]] void Failed(qsizetype line, Units<Char> field, FrameReading reading) const
    {
        // Only an OutOfRange reading sets the error's outOfRange flag; every other failed reading
        // is reported as "not a frame number".
        ThrowUnreadableFrame(line, field, reading == FrameReading::OutOfRange);
    }
    template <class Frame, class Char>
    void Written(qsizetype, Frame, Units<Char>, Units<Char>, Units<Char>) noexcept
    {}
};

} // namespace

template <class Char> void ThrowUnreadableFrame(qsizetype line, Units<Char> field, bool outOfRange)
{
    // A field may be 100 000 digits long; a cut never splits a character in two.
    constexpr size_t kMost = 40;
    size_t kept = std::min(field.size(), kMost);
    if constexpr (sizeof(Char) == 2) {
        // The cut happens only when the field is longer than 40 units, so kept is then 40.
        // Example: a 100-unit UTF-16 field whose unit 39 is a high surrogate keeps 39 units, so
        // the pair that starts there is dropped whole.
        if (kept < field.size() && QChar::isHighSurrogate(field[kept - 1]))
            --kept;
    }
    throw ConversionError(line, ToString(field.substr(0, kept)), outOfRange);
}
template void ThrowUnreadableFrame(qsizetype, Units<char16_t>, bool);
template void ThrowUnreadableFrame(qsizetype, Units<char>, bool);

ConversionError::ConversionError(qsizetype line, const QString& field, bool outOfRange)
    : std::runtime_error((outOfRange ? QStringLiteral("Line %1: frame '%2' with the start frame "
                                                      "lies beyond the 32-bit range")
                                     : QStringLiteral("Line %1: '%2' is not a frame number"))
                             .arg(line + 1)
                             .arg(field)
                             .toStdString()),
      line_(line), field_(field), outOfRange_(outOfRange)
{}

template <class Char> qsizetype FindMarkerLine(const BasicTextLines<Char>& source)
{
    for (qsizetype i = 0; i < source.Count(); ++i) {
        if (SameTextIgnoreCase(source.Line(i), kMarker<Char>()))
            return i;
    }
    return -1;
}

template <class Char> qsizetype FirstRowLine(const BasicTextLines<Char>& source)
{
    const qsizetype marker = FindMarkerLine(source);
    return marker < 0 ? 1 : marker + 2;
}

template <class Char>
void ConvertRows(const BasicTextLines<Char>& source, qsizetype first, qsizetype last,
                 qint64 startOffset, const ValueLookup<Char>& lookup,
                 const ConversionOptions& options, BasicOutputLineList<Char>& output)
{
    // A fresh cache per call, so each half of ConvertTimeRemap owns one while both share the
    // read-only lookup.
    VisemeCache<Char> visemes(lookup);
    ExportSink sink;
    VisitRows(source, first, last, startOffset, visemes, options, output, sink);
}

template <class Char>
BasicOutputLineList<Char> ConvertTimeRemap(const BasicTextLines<Char>& source, qint64 startOffset,
                                           const BasicTextLines<Char>& mapping,
                                           const ConversionOptions& options)
{
    BasicOutputLineList<Char> output = StartOutput<Char>(source.TextSize());
    const ValueLookup<Char> lookup(mapping, options);
    const qsizetype firstRow = FirstRowLine(source);
    const qsizetype rows = source.Count() - firstRow;
    if (rows < kSideBySideRows) {
        ConvertRows(source, firstRow, source.Count(), startOffset, lookup, options, output);
        return output;
    }
    // A large paste: the second half of the rows on another processor.
    const qsizetype middle = firstRow + rows / 2;
    BasicOutputLineList<Char> second;
    RunSideBySide(
        [&] { ConvertRows(source, firstRow, middle, startOffset, lookup, options, output); },
        [&] {
            BasicOutputLineList<Char> own; // on the stack of the thread that fills it
            own.Reserve(source.TextSize() / 2);
            ConvertRows(source, middle, source.Count(), startOffset, lookup, options, own);
            second = std::move(own);
        });
    // Appending the second half after the first keeps the records in row order.
    output.Append(second);
    return output;
}

template qsizetype FindMarkerLine(const TextLines&);
template qsizetype FindMarkerLine(const AsciiLines&);
template qsizetype FirstRowLine(const TextLines&);
template qsizetype FirstRowLine(const AsciiLines&);
template void ConvertRows(const TextLines&, qsizetype, qsizetype, qint64,
                          const ValueLookup<char16_t>&, const ConversionOptions&, OutputLineList&);
template void ConvertRows(const AsciiLines&, qsizetype, qsizetype, qint64, const ValueLookup<char>&,
                          const ConversionOptions&, ByteOutputLineList&);
template OutputLineList ConvertTimeRemap(const TextLines&, qint64, const TextLines&,
                                         const ConversionOptions&);
template ByteOutputLineList ConvertTimeRemap(const AsciiLines&, qint64, const AsciiLines&,
                                             const ConversionOptions&);
