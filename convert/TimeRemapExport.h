#pragma once

#include "convert/TextLines.h"
#include "switchfile/OutputLineList.h"

#include <QString>

#include <stdexcept>

// Failure of the guarded conversion stage (an unreadable frame number); shown to the
// user only as "Error Source!".
class ConversionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct ConversionOptions
{
    bool convertFrameNoToInt = true;
    QChar decimalSeparator = u'.';
};

// The start offset from the Start Frame text: 0 when the trimmed text is empty, the
// frame minus one otherwise. Throws std::runtime_error with the rejection message.
qint64 ReadStartOffset(const QString& startFrameText);

// Index of the first line that is "Time Remap" (case ignored, not trimmed), or -1.
qsizetype FindMarkerLine(const TextLines& source);

// The viseme name the mapping gives a value field; empty when no line names it.
QStringView LookupViseme(QStringView value, const TextLines& mapping);

// Builds the output line list: "MohoSwitch1", then one record line per row of two
// fields from the second line after the marker through the last line.
// Throws ConversionError when a frame field cannot be converted.
OutputLineList ConvertTimeRemap(const TextLines& source, qint64 startOffset,
                                const TextLines& mapping, const ConversionOptions& options);
