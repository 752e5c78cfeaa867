#pragma once

// The loop over the rows of a Time Remap block, shared by the export and its check: one reading
// of the source, told to a sink line by line. The export's sink does nothing and stops at the
// first unreadable frame; the check's sink records every line and goes on.

#include "base/Compiler.h"
#include "convert/Fields.h"
#include "convert/FrameNumber.h"
#include "convert/TextLines.h"
#include "convert/TimeRemapExport.h"
#include "convert/VisemeLookup.h"

#include <limits>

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
    // lines is what the frame reader and the output list read from their starts.
    // Taken once: writing the output could change the options as far as the compiler knows.
    const bool convertFrames = options.convertFrameNoToInt;
    const FrameSeparator separator(options.decimalSeparator);
    for (qsizetype i = first; i < last; ++i) {
        // Split's fields, but no list: only a row of exactly two is used.
        const Units<Char> line = source.Line(i);
        const Char* const readableEnd = line.data() + line.size() + kReadAheadUnits;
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
