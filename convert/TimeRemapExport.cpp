#include "convert/TimeRemapExport.h"

#include "convert/TextServices.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <vector>

namespace {
constexpr QStringView kMarker = u"Time Remap";
constexpr QStringView kHeader = u"MohoSwitch1";

// Rows repeat a few values, and a mapping may be long: remember recent answers, one per
// slot of a fixed table (a new value takes over its slot, so memory stays small however
// many values there are). Keys are compared exactly, so every answer is that of the scan
// from the top.
class VisemeCache
{
public:
    explicit VisemeCache(const TextLines& mapping) : mapping_(mapping), slots_(kSlots) {}

    QStringView Find(QStringView value)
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
    static constexpr quint64 kLong = ~quint64(0); // a value of more than three characters
    static constexpr quint64 kNone = kLong - 1;   // an unused slot; no value has this key

    struct Slot
    {
        quint64 key = kNone;
        QStringView value;
        QStringView viseme;
    };

    // The usual value, a few digits, as a number: its length and characters side by side.
    // The value lies in a TextLines line, so four characters may be read whatever its size;
    // taking them at once spares a loop whose end would mispredict.
    static quint64 Key(QStringView value) noexcept
    {
        if (value.size() > 3)
            return kLong;
        quint64 characters = 0;
        std::memcpy(&characters, value.utf16(), sizeof characters);
        const quint64 kept = (quint64(1) << (16 * value.size())) - 1;
        return (characters & kept) | quint64(value.size()) << 48;
    }

    static bool SameText(QStringView a, QStringView b) noexcept
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

    const TextLines& mapping_;
    std::vector<Slot> slots_;
};

[[noreturn]] void ThrowUnreadableFrame(qsizetype line, QStringView field)
{
    // Never shown to the user; a field may be 100 000 digits long.
    throw ConversionError(QStringLiteral("Line %1: '%2' is not a frame number")
                              .arg(line + 1)
                              .arg(field.left(40))
                              .toStdString());
}

// The rounded frame field plus the start offset, or an error when the field is not a
// number or the frame falls outside 32 bits.
qint32 ConvertFrame(QStringView field, qint64 startOffset, QChar decimalSeparator, qsizetype line)
{
    const std::optional<qint64> rounded = ReadRoundedFrameNumber(field, decimalSeparator);
    qint64 frame = 0;
    if (!rounded || __builtin_add_overflow(*rounded, startOffset, &frame) ||
        frame < std::numeric_limits<qint32>::min() || frame > std::numeric_limits<qint32>::max())
        ThrowUnreadableFrame(line, field);
    return qint32(frame);
}

// Writes a frame in plain decimal into buffer (12 characters); returns the text.
QStringView FormatFrame(qint32 frame, char16_t* buffer) noexcept
{
    // "00" to "99": two digits a step, one division instead of two, one store for both.
    static constexpr std::array<char16_t, 200> kPairs = [] {
        std::array<char16_t, 200> pairs{};
        for (int i = 0; i < 100; ++i) {
            pairs[size_t(2 * i)] = char16_t(u'0' + i / 10);
            pairs[size_t(2 * i + 1)] = char16_t(u'0' + i % 10);
        }
        return pairs;
    }();
    char16_t* const end = buffer + 12;
    char16_t* p = end;
    quint32 magnitude = frame < 0 ? 0u - quint32(frame) : quint32(frame);
    while (magnitude >= 100) {
        const quint32 pair = magnitude % 100;
        magnitude /= 100;
        p -= 2;
        std::memcpy(p, &kPairs[2 * pair], 2 * sizeof(char16_t));
    }
    if (magnitude >= 10) {
        p -= 2;
        std::memcpy(p, &kPairs[2 * magnitude], 2 * sizeof(char16_t));
    } else {
        *--p = char16_t(u'0' + magnitude);
    }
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

    VisemeCache visemes(mapping);
    char16_t frameBuffer[12];
    for (qsizetype i = firstRow; i < source.Count(); ++i) {
        // Split's fields, but no list: only a row of exactly two is used.
        const QStringView line = source[i];
        const LeadingFields fields = FirstTwoFields(line, line.size() + TextLines::kReadAhead);
        if (fields.count != 2)
            continue;
        const QStringView frameField = fields.first;
        const QStringView valueField = fields.second;
        QStringView frameText = frameField;
        if (options.convertFrameNoToInt) {
            frameText = FormatFrame(
                ConvertFrame(frameField, startOffset, options.decimalSeparator, i), frameBuffer);
        }
        output.AddRecord(frameText, visemes.Find(valueField));
    }
    return output;
}
