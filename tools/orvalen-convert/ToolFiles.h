#pragma once

#include "convert/PieceReader.h"
#include "convert/TimeRemapExport.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

// The tool's files. The source and the mapping are each read through one opening, a regular
// file at offsets (the source's halves side by side), anything else once as a stream; a file
// that changes while it is read is a failure, not a text. The output is written beside
// OUTPUT and takes its place once whole (a device or fifo is written directly).

// What went wrong with one of the tool's files and what to do, told on the line after
// "Error Source!" as "SOURCE: reason", "MAPPING: reason" or "OUTPUT: reason".
class ToolFailure : public std::runtime_error
{
public:
    ToolFailure(const char* file, const QString& reason);
    const QString& Line() const noexcept { return line_; }

private:
    QString line_;
};

// A mapping is a few short lines; a larger file is no mapping.
inline constexpr qint64 kMostMappingBytes = qint64(64) << 20;
// A source that is no regular file is held whole in memory before it is converted.
inline constexpr qint64 kMostStreamSourceBytes = qint64(1) << 30;

// The mapping file's text without a UTF-8 signature. Throws ToolFailure.
QByteArray ReadMapping(const QString& fileName);

// The converted source: ASCII texts as bytes (in parts, to be written one after the other),
// others in UTF-16.
using ConvertedSource = std::variant<std::vector<ByteOutputLineList>, OutputLineList>;

// Reads the source file and converts it with the mapping (the default rows when empty), as the
// window converts the text pasted into its memo. hook is passed on to the piece-wise reading.
// Throws ToolFailure.
ConvertedSource ConvertSource(const QString& fileName, qint64 startOffset,
                              const std::optional<QByteArray>& mapping,
                              const ConversionOptions& options, const ReadHook& hook = {});

// Writes the converted source to the output file as the window's export writes its file.
// Throws ToolFailure.
void WriteOutput(const QString& fileName, const ConvertedSource& converted);

// A file name or text for a message: on standard error it shows as the bytes it came from.
QByteArray MessageBytes(const QString& text);
