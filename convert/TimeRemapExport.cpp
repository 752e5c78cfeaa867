#include "convert/TimeRemapExport.h"

#include "base/SideBySide.h"
#include "convert/PaddedFrameNumber.h"
#include "convert/TextServices.h"
#include "convert/Thresholds.h"

#include <cstring>
#include <limits>
#include <vector>

namespace {
template <class Char> constexpr AsciiLiteral<Char, sizeof "Time Remap"> kMarker{"Time Remap"};

// Rows repeat a few values, and a mapping may be long: remember recent answers, one per
// slot of a fixed table (a new value takes over its slot, so memory stays small however
// many values there are). Keys are compared exactly, so every answer is that of the scan
// from the top.
template <class Char> class VisemeCache
{
public:
    explicit VisemeCache(const BasicTextLines<Char>& mapping) : mapping_(mapping), slots_(kSlots) {}

    Units<Char> Find(Units<Char> value)
    {
        const quint64 key = Key(value);
        Slot& slot = slots_[(key * 0x9E3779B97F4A7C15u) >> (64 - kSlotBits)];
        if (slot.key != key || (key == kLong && !SameText(slot.value, value)))
            slot = Slot{key, value, LookupViseme(value, mapping_)};
        return slot.viseme;
    }

private:
    static constexpr int kSlotBits = 10;
    static constexpr size_t kSlots = size_t(1) << kSlotBits;
    // Units of a value that fit in a key beside its length: 3 in UTF-16, 7 as bytes.
    static constexpr size_t kKeyUnits = 8 / sizeof(Char) - 1;
    static constexpr quint64 kLong = ~quint64(0); // a value of more units
    static constexpr quint64 kNone = kLong - 1;   // an unused slot; no value has this key

    struct Slot
    {
        quint64 key = kNone;
        Units<Char> value;
        Units<Char> viseme;
    };

    // The usual value, a few digits, as a number: its length and units side by side.
    // The value lies in a line of text lines, so eight bytes may be read whatever its size;
    // taking them at once spares a loop whose end would mispredict.
    static quint64 Key(Units<Char> value) noexcept
    {
        static_assert(BasicTextLines<Char>::kReadAhead * qsizetype(sizeof(Char)) >= 8);
        if (value.size() > kKeyUnits)
            return kLong;
        quint64 units = 0;
        std::memcpy(&units, value.data(), sizeof units);
        constexpr unsigned kBits = 8 * sizeof(Char);
        const quint64 kept = (quint64(1) << (kBits * value.size())) - 1;
        return (units & kept) | quint64(value.size()) << (kBits * kKeyUnits);
    }

    static bool SameText(Units<Char> a, Units<Char> b) noexcept { return a == b; }

    const BasicTextLines<Char>& mapping_;
    std::vector<Slot> slots_;
};

template <class Char> [[noreturn]] void ThrowUnreadableFrame(qsizetype line, Units<Char> field)
{
    // Never shown to the user; a field may be 100 000 digits long.
    throw ConversionError(QStringLiteral("Line %1: '%2' is not a frame number")
                              .arg(line + 1)
                              .arg(ToString(field.substr(0, 40)))
                              .toStdString());
}

// The rounded frame field plus the start offset, or an error when the field is not a
// number or the frame falls outside 32 bits.
template <class Char>
qint32 ConvertFrame(Units<Char> field, qint64 startOffset, QChar decimalSeparator, qsizetype line)
{
    // The field lies in a line of the source, which may be read ahead.
    qint64 rounded = 0, frame = 0;
    if (!ReadRoundedPaddedFrameNumber(field, decimalSeparator, rounded) ||
        AddOverflows(rounded, startOffset, frame) || frame < std::numeric_limits<qint32>::min() ||
        frame > std::numeric_limits<qint32>::max())
        ThrowUnreadableFrame(line, field);
    return qint32(frame);
}

} // namespace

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
    // Fields lie in lines of the source, visemes in lines of the mapping: the read-ahead of text
    // lines covers what the frame reader and the output list read from their starts.
    static_assert(BasicTextLines<Char>::kReadAhead >= BasicOutputLineList<Char>::kPadding);
    VisemeCache<Char> visemes(mapping);
    for (qsizetype i = first; i < last; ++i) {
        // Split's fields, but no list: only a row of exactly two is used.
        const Units<Char> line = source.Line(i);
        const auto fields =
            FirstTwoFields(line, qsizetype(line.size()) + BasicTextLines<Char>::kReadAhead);
        if (fields.count != 2)
            continue;
        // The frame field lies in a line of the source, the viseme in a line of the mapping.
        const Units<Char> viseme = visemes.Find(fields.second);
        if (options.convertFrameNoToInt)
            output.AddNumberRecord(
                ConvertFrame(fields.first, startOffset, options.decimalSeparator, i), viseme);
        else
            output.AddPaddedRecord(fields.first, viseme);
    }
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
