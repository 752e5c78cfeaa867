#pragma once

#include "convert/TextLines.h"
#include "convert/ValueTimes.h"
#include "switchfile/OutputLineList.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <stdexcept>

// Failure of the guarded conversion stage (an unreadable frame number); the window shows
// only "Error Source!". what() is "Line N: '<field>' is not a frame number".
class ConversionError : public std::runtime_error
{
public:
    // The frame field of line (counted from 0) that cannot be read, its first units only;
    // outOfRange when it is a number that, with the start frame, lies beyond 32 bits.
    ConversionError(qsizetype line, const QString& field, bool outOfRange = false);
    qsizetype Line() const noexcept { return line_; }
    const QString& Field() const noexcept { return field_; }
    bool OutOfRange() const noexcept { return outOfRange_; }
    // The same failure in a text that has lines more lines before this one.
    ConversionError After(qsizetype lines) const
    {
        return ConversionError(line_ + lines, field_, outOfRange_);
    }

private:
    qsizetype line_;
    QString field_;
    bool outOfRange_;
};

template <class Char> class ValueLookup; // VisemeLookup.h

// Throws the ConversionError of a frame field that cannot be read (outOfRange: it reads, but
// with the start frame lies beyond 32 bits).
template <class Char>
[[noreturn]] void ThrowUnreadableFrame(qsizetype line, Units<Char> field, bool outOfRange = false);

struct ConversionOptions
{
    // A constructor rather than an aggregate: {toInteger, separator} leaves valueFps empty
    // without a warning of a missing initializer.
    ConversionOptions(bool toInteger = true, QChar separator = u'.',
                      std::optional<ValueFps> fps = std::nullopt) noexcept
        : convertFrameNoToInt(toInteger), decimalSeparator(separator), valueFps(fps)
    {}

    bool convertFrameNoToInt = true;
    QChar decimalSeparator = u'.';
    // Set: the values are times in seconds at this many frames per second (from
    // kLeastValueFps to kMostValueFps), and each is looked up by the frame it stands for
    // (ValueFrame). Empty (the window's and the tool's default): each value is looked up as
    // it stands.
    std::optional<ValueFps> valueFps;
};

// Index of the first line that is "Time Remap" (case ignored, not trimmed), or -1.
template <class Char> qsizetype FindMarkerLine(const BasicTextLines<Char>& source);

// Index of the first row: the second line after the marker line, line 1 without one.
template <class Char> qsizetype FirstRowLine(const BasicTextLines<Char>& source);

// Adds to output one record line per row of two fields among source's lines [first, last);
// as ConvertTimeRemap, which see, the visemes from lookup (built once for the mapping and the
// options). Throws ConversionError at the first unreadable frame field. The loop itself is
// VisitRows (RowLoop.h), which the check of a block (Diagnostics.h) shares.
template <class Char>
void ConvertRows(const BasicTextLines<Char>& source, qsizetype first, qsizetype last,
                 qint64 startOffset, const ValueLookup<Char>& lookup,
                 const ConversionOptions& options, BasicOutputLineList<Char>& output);

// Builds the output line list: "MohoSwitch1", then one record line per row of two
// fields from the second line after the marker (or line 1) through the last line.
// With convertFrameNoToInt a frame is the rounded frame field plus startOffset and must
// lie in the 32-bit range; otherwise the frame field is copied and startOffset unused.
// Throws ConversionError at the first frame field that cannot be converted.
// Source and mapping are both UTF-16 or both ASCII bytes; the output is of the same kind.
template <class Char>
BasicOutputLineList<Char> ConvertTimeRemap(const BasicTextLines<Char>& source, qint64 startOffset,
                                           const BasicTextLines<Char>& mapping,
                                           const ConversionOptions& options);
