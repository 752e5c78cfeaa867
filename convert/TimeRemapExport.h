#pragma once

#include "convert/TextLines.h"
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
    // The frame field of line (counted from 0) that cannot be read, its first units only.
    ConversionError(qsizetype line, const QString& field);
    qsizetype Line() const noexcept { return line_; }
    const QString& Field() const noexcept { return field_; }
    // The same failure in a text that has lines more lines before this one.
    ConversionError After(qsizetype lines) const { return ConversionError(line_ + lines, field_); }

private:
    qsizetype line_;
    QString field_;
};

// Throws the ConversionError of a frame field that cannot be read.
template <class Char> [[noreturn]] void ThrowUnreadableFrame(qsizetype line, Units<Char> field);

struct ConversionOptions
{
    // A constructor rather than an aggregate: {toInteger, separator} leaves valueFps empty
    // without a warning of a missing initializer.
    ConversionOptions(bool toInteger = true, QChar separator = u'.',
                      std::optional<double> fps = std::nullopt) noexcept
        : convertFrameNoToInt(toInteger), decimalSeparator(separator), valueFps(fps)
    {}

    bool convertFrameNoToInt = true;
    QChar decimalSeparator = u'.';
    // Set: the values are times in seconds at this many frames per second (from
    // kLeastValueFps to kMostValueFps), and each is looked up by the frame it stands for
    // (ValueFrame). Empty (the
    // window's and the tool's default): each value is looked up as it stands.
    std::optional<double> valueFps;
};

// The frame rates that value times take, in the window and on the command line.
inline constexpr double kLeastValueFps = 1;
inline constexpr double kMostValueFps = 1000;

// The frame that a value field stands for when values are times at fps frames per second:
// the field read as a frame field is (the same reader and decimal separator), times fps,
// rounded halves to even. Empty when the field is no number or the frame does not fit in
// 64 bits; the mapping is then searched for the value as it stands. With a frame, the
// mapping is searched for the frame's plain decimal text ("1", "-3").
template <class Char>
std::optional<qint64> ValueFrame(Units<Char> value, double fps, QChar decimalSeparator);
inline std::optional<qint64> ValueFrame(QStringView value, double fps, QChar decimalSeparator)
{
    return ValueFrame(UnitsOf(value), fps, decimalSeparator);
}

// The start offset from the Start Frame text: 0 when the trimmed text is empty, the
// frame minus one otherwise (in 64 bits, so it never wraps). Throws std::runtime_error
// with the rejection message of ReadStartFrame.
qint64 ReadStartOffset(const QString& startFrameText);

// Index of the first line that is "Time Remap" (case ignored, not trimmed), or -1.
template <class Char> qsizetype FindMarkerLine(const BasicTextLines<Char>& source);

// The viseme name the mapping gives a value field: everything after the "=" of the first
// line that starts with the value (case ignored) followed by "="; empty when none does, and
// then without data (data() is null), which tells it from the empty viseme of a line "value=".
template <class Char>
Units<Char> LookupViseme(Units<Char> value, const BasicTextLines<Char>& mapping);
inline QStringView LookupViseme(QStringView value, const TextLines& mapping)
{
    return ViewOf(LookupViseme(UnitsOf(value), mapping));
}

// The viseme of a value field: LookupViseme of the value, or with valueFps (value times) of
// the plain decimal text of its frame (ValueFrame) when it is a number. Out of line: the row
// loop comes here only for a value that its cache lacks, and the rest of the loop stays as
// small as without value times.
template <class Char>
Units<Char> LookupValueViseme(Units<Char> value, const BasicTextLines<Char>& mapping,
                              std::optional<double> valueFps, QChar decimalSeparator);

// Index of the first row: the second line after the marker line, line 1 without one.
template <class Char> qsizetype FirstRowLine(const BasicTextLines<Char>& source);

// Adds to output one record line per row of two fields among source's lines [first, last);
// as ConvertTimeRemap, which see. Throws ConversionError at the first unreadable frame field.
// The loop itself is VisitRows (RowLoop.h), which the check of a block (Diagnostics.h) shares.
template <class Char>
void ConvertRows(const BasicTextLines<Char>& source, qsizetype first, qsizetype last,
                 qint64 startOffset, const BasicTextLines<Char>& mapping,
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
