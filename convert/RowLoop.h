#pragma once

// The loop over the rows of a Time Remap block, shared by the export and its check: one reading
// of the source, told to a sink line by line. The export's sink does nothing and stops at the
// first unreadable frame; the check's sink records every line and goes on.

#include "base/Compiler.h"
#include "convert/FrameNumber.h"
#include "convert/TextLines.h"
#include "convert/TextServices.h"
#include "convert/TimeRemapExport.h"

#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

// The one place where a value field becomes a viseme, for the export and its check.
// Rows repeat a few values, and a mapping may be long: remember recent answers, one per
// slot of a fixed table (a new value takes over its slot, so memory stays small however
// many values there are). Keys are compared exactly, so every answer is that of the scan
// from the top.
template <class Char> class VisemeCache
{
public:
    VisemeCache(const BasicTextLines<Char>& mapping, const ConversionOptions& options)
        : mapping_(mapping), valueFps_(options.valueFps),
          decimalSeparator_(options.decimalSeparator), slots_(kSlots)
    {}

    // LookupValueViseme's answer: a view with no data when the mapping lacks the value.
    Units<Char> Find(Units<Char> value)
    {
        const quint64 key = Key(value);
        Slot& slot = slots_[(key * 0x9E3779B97F4A7C15u) >> (64 - kSlotBits)];
        if (slot.key != key || (key == kLong && !SameText(slot.value, value)))
            slot =
                Slot{key, value, LookupValueViseme(value, mapping_, valueFps_, decimalSeparator_)};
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
        constexpr unsigned kBits = 8 * sizeof(Char);
        quint64 units = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&units, value.data(), sizeof units);
        } else {
            // The first unit must land in the lowest bits, which the mask below keeps.
            for (size_t i = 0; i < value.size(); ++i)
                units |= quint64(std::make_unsigned_t<Char>(value[i])) << (kBits * i);
        }
        const quint64 kept = (quint64(1) << (kBits * value.size())) - 1;
        return (units & kept) | quint64(value.size()) << (kBits * kKeyUnits);
    }

    static bool SameText(Units<Char> a, Units<Char> b) noexcept { return a == b; }

    const BasicTextLines<Char>& mapping_;
    const std::optional<double> valueFps_;
    const QChar decimalSeparator_;
    std::vector<Slot> slots_;
};

// What became of a frame field with the switch on.
enum class FrameReading {
    Frame,      // a frame in 32 bits
    NotANumber, // not a frame number
    OutOfRange, // rounded and offset, outside 32 bits
};

// The rounded frame field plus the start offset into frame. readable units may be read from
// the field's start.
template <class Char>
ORVALEN_ALWAYS_INLINE FrameReading ReadFrame(Units<Char> field, qsizetype readable,
                                             qint64 startOffset, FrameSeparator separator,
                                             qint32& frame) noexcept
{
    qint64 rounded = 0, sum = 0;
    if (!ReadRoundedPaddedFrameNumber(field, readable, separator, rounded))
        return FrameReading::NotANumber;
    if (AddOverflows(rounded, startOffset, sum) || sum < std::numeric_limits<qint32>::min() ||
        sum > std::numeric_limits<qint32>::max())
        return FrameReading::OutOfRange;
    frame = qint32(sum);
    return FrameReading::Frame;
}

// Goes through source's lines [first, last), adding to output one record line per row of two
// fields, and tells sink about every line:
//   sink.Skipped(line, fieldCount)        a line of other than two fields (3 for three or more)
//   sink.Failed(line, frameField, reading) a frame field the switch cannot convert; the record
//                                          is not added, and the loop goes on when Failed returns
//   sink.Written(line, frame, field, value, viseme) a record added; frame is the qint32 read from
//                                          the frame field with the switch on, the field otherwise
// Output has AddNumberRecord and AddPaddedRecord as BasicOutputLineList has. Inline: the export's
// sink and output must cost nothing beyond the record.
template <class Char, class Output, class Sink>
ORVALEN_ALWAYS_INLINE void VisitRows(const BasicTextLines<Char>& source, qsizetype first,
                                     qsizetype last, qint64 startOffset, VisemeCache<Char>& visemes,
                                     const ConversionOptions& options, Output& output, Sink& sink)
{
    // Fields lie in lines of the source, visemes in lines of the mapping: the read-ahead of text
    // lines covers what the frame reader and the output list read from their starts.
    static_assert(BasicTextLines<Char>::kReadAhead >= BasicOutputLineList<Char>::kPadding);
    // Taken once: writing the output could change the options as far as the compiler knows.
    const bool convertFrames = options.convertFrameNoToInt;
    const FrameSeparator separator(options.decimalSeparator);
    for (qsizetype i = first; i < last; ++i) {
        // Split's fields, but no list: only a row of exactly two is used.
        const Units<Char> line = source.Line(i);
        const Char* const readableEnd =
            line.data() + line.size() + BasicTextLines<Char>::kReadAhead;
        const auto fields = FirstTwoFields(line, readableEnd - line.data());
        if (fields.count != 2) {
            sink.Skipped(i, fields.count);
            continue;
        }
        const Units<Char> viseme = visemes.Find(fields.second);
        if (convertFrames) {
            qint32 frame = 0;
            const FrameReading reading = ReadFrame(fields.first, readableEnd - fields.first.data(),
                                                   startOffset, separator, frame);
            if (reading != FrameReading::Frame) [[unlikely]] {
                sink.Failed(i, fields.first, reading);
                continue;
            }
            output.AddNumberRecord(frame, viseme);
            sink.Written(i, frame, fields.first, fields.second, viseme);
        } else {
            output.AddPaddedRecord(fields.first, viseme);
            sink.Written(i, fields.first, fields.first, fields.second, viseme);
        }
    }
}
