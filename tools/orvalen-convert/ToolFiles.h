#pragma once

#include "convert/MappingFile.h"
#include "convert/PieceReader.h"
#include "convert/TimeRemapExport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

// The tool's files. The source and the mapping are each read through one opening, a regular
// file at offsets (the source's halves side by side), anything else once as a stream; a file
// that changes while it is read is a failure, not a text. The output is written beside
// OUTPUT and takes its place once whole (a device or fifo is written directly). The name "-"
// is standard input for the source and the mapping, standard output for the output.

// What went wrong with one of the tool's files and what to do, told on the line after
// "Error Source!": "SOURCE: reason", "MAPPING: reason" or "OUTPUT: reason" for a file, or
// "NAME:LINE: reason" for a line of the source.
class ToolFailure : public std::runtime_error
{
public:
    ToolFailure(const char* file, const QString& reason);
    // "NAME:LINE: reason" (LineName), line counted from 1.
    static ToolFailure AtLine(const QString& fileName, qsizetype line, const QString& reason);
    const QString& Line() const noexcept { return line_; }

private:
    explicit ToolFailure(const QString& line);
    QString line_;
};

// The name of standard input or output on the command line.
inline constexpr QStringView kStandardStream = u"-";

// A file's name at the start of a message about its lines, "NAME:LINE: ...": as given, or
// "<stdin>" for standard input.
QString LineName(const QString& fileName);

// The window's bound on a mapping file, so that both refuse the same files.
inline constexpr qint64 kMostMappingBytes = kMostMappingFileBytes;
// A source that is no regular file is held whole in memory before it is converted.
inline constexpr qint64 kMostStreamSourceBytes = qint64(1) << 30;

// The mapping the conversion looks values up in: the bytes of a mapping file (ReadMapping) or
// lines of its own (a preset's, the default rows).
using MappingText = std::variant<QByteArray, QStringList>;

// The mapping file's text without a UTF-8 signature. Throws ToolFailure.
QByteArray ReadMapping(const QString& fileName);

// The mapping's lines as the conversion reads them.
TextLines MappingLines(const MappingText& mapping);

// The converted source: ASCII texts as bytes (in parts, to be written one after the other),
// others in UTF-16; or a file of another format, its bytes as they are written.
using ConvertedSource = std::variant<std::vector<ByteOutputLineList>, OutputLineList, QByteArray>;

// Reads the source file and converts it with the mapping, as the window converts the text
// pasted into its memo. hook is passed on to the piece-wise reading. Throws ToolFailure.
ConvertedSource ConvertSource(const QString& fileName, qint64 startOffset,
                              const MappingText& mapping, const ConversionOptions& options,
                              const ReadHook& hook = {});

// convert on the source file's lines (ReadSourceLines), its failures told as ConvertSource tells
// them. Throws ToolFailure.
ConvertedSource ConvertSourceLines(const QString& fileName,
                                   const std::function<ConvertedSource(const TextLines&)>& convert);

// The source file's lines as the conversion reads them (the same decoding, signature and
// line breaks), for the check. Throws ToolFailure.
TextLines ReadSourceLines(const QString& fileName);

// Writes the converted source to the output file as the window's export writes its file.
// Throws ToolFailure.
void WriteOutput(const QString& fileName, const ConvertedSource& converted);

// A file name or text for a message: on standard error it shows as the bytes it came from.
QByteArray MessageBytes(const QString& text);
