#pragma once

#include "convert/FileExport.h"
#include "convert/MappingFile.h"
#include "convert/TimeRemapExport.h"
#include "platform/InputFiles.h"
#include "platform/OutputFiles.h"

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
using platform::kStandardStream;

// A file's name at the start of a message about its lines, "NAME:LINE: ...": as given, or
// "<stdin>" for standard input.
QString LineName(const QString& fileName);

// The window's bound on a mapping file, so that both refuse the same files.
inline constexpr qint64 kMostMappingBytes = kMostMappingFileBytes;
// A source that is no regular file is held whole in memory before it is converted.
inline constexpr qint64 kMostStreamSourceBytes = kMostWholeSourceBytes;

// The mapping file's text without a UTF-8 signature. Throws ToolFailure.
QByteArray ReadMapping(const QString& fileName);

// A file of a format other than the plain Moho file's (FormattedExport): a Moho file's lines
// (tidied) or a seconds format's bytes.
using FormattedOutput = std::variant<OutputLineList, QByteArray>;

// Reads the source file and converts it with the mapping, as the window converts the text
// pasted into its memo. hook is passed on to the piece-wise reading. Throws ToolFailure.
ConvertedSource ConvertSource(const QString& fileName, qint64 startOffset,
                              const MappingText& mapping, const ConversionOptions& options,
                              const ReadHook& hook = {});

// convert on the source file's lines (ReadSourceLines), its failures told as ConvertSource tells
// them. Throws ToolFailure.
FormattedOutput ConvertSourceLines(const QString& fileName,
                                   const std::function<FormattedOutput(const TextLines&)>& convert);

// The source file's lines as the conversion reads them (the same decoding, signature and
// line breaks), for the check. Throws ToolFailure.
TextLines ReadSourceLines(const QString& fileName);

// Writes the converted source to the output file as the window's export writes its file, unless
// it is one of the run's inputs. Throws ToolFailure.
void WriteOutput(const platform::RunFiles& run, const QString& fileName,
                 const ConvertedSource& converted);
void WriteOutput(const platform::RunFiles& run, const QString& fileName,
                 const FormattedOutput& formatted);

// Throws ToolFailure where WriteOutput would refuse the output before writing. Creates nothing.
void CheckOutput(const platform::RunFiles& run, const QString& fileName);

// The check's reading of the source, which is the export's (ReadFileForCheck). Each failure is
// told as the source's. Throws ToolFailure.
void CheckSourceFile(const QString& fileName,
                     const std::function<bool(const platform::InputFile&, qint64)>& pieces,
                     const std::function<void(const TextLines&)>& whole);

// A file name or text for a message: on standard error it shows as the bytes it came from.
QByteArray MessageBytes(const QString& text);

// A message line with its control characters escaped, so that it stays one line and a name or
// text cannot steer the terminal: \n, \r, \t, \e, other C0 controls and DEL as \xHH, C1
// controls as \u0085.
QString EscapeControls(QStringView line);
