#pragma once

// A visemes mapping kept as a document of its own, which the user opens and saves: plain UTF-8
// text without a signature, one "value=viseme" line each ending in CR LF, the lines of the
// Visemes Match memo as they are. orvalen-convert --mapping reads such a file as the memo's
// lines (a signature skipped, lines broken as the memo breaks pasted text).

#include "platform/TextFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// A mapping file that cannot be read or written. what() says which file, why (the system's
// reason where it gave one) and what to do, in UTF-8, as the window tells it.
class MappingFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    // A file that was not read: cause tells why, line is the line that is not UTF-8.
    MappingFileError(const QString& message, const platform::TextFileError& cause,
                     qsizetype line = 0);

    // Why the file was not read; empty for a file that was not written.
    const std::optional<platform::TextFileError>& Cause() const noexcept { return cause_; }
    qsizetype Line() const noexcept { return line_; }

private:
    std::optional<platform::TextFileError> cause_;
    qsizetype line_ = 0;
};

// Larger files are refused before they are read: a mapping has a line per value. The same
// bound as orvalen-convert's for --mapping.
inline constexpr qint64 kMostMappingFileBytes = qint64(64) << 20;

// The lines of a mapping file's bytes: a UTF-8 signature at the start skipped, the text broken
// as the memo breaks pasted text (TextLines: CR LF, lone CR, lone LF; NULs dropped), a break at
// the very end ending the last line rather than starting an empty one. Empty when the bytes
// are not UTF-8; badLine then holds the 1-based line of the first byte that is not.
std::optional<QStringList> MappingLinesFromBytes(const QByteArray& bytes,
                                                 qsizetype* badLine = nullptr);

// The bytes of a mapping file: each line in UTF-8, then CR LF. Empty when a line holds a
// character that UTF-8 cannot store (a surrogate without its partner); badLine then holds the
// 1-based line.
std::optional<QByteArray> MappingFileBytes(const QStringList& lines, qsizetype* badLine = nullptr);

// The one reader of mapping files, for the window and the tool: the file's bytes after the
// signature (platform::ReadUtf8File), refused when larger than kMostMappingFileBytes or not
// UTF-8. "-" reads standard input. Throws MappingFileError.
QByteArray ReadMappingBytes(const QString& fileName);

// The lines of the file (ReadMappingBytes, broken as MappingLinesFromBytes breaks them).
// Throws MappingFileError.
QStringList ReadMappingFile(const QString& fileName);

// What to tell the user who opened fileName as a mapping and got lines: empty when a line
// holds "=", else that none does (an empty file, or keyframe text opened by mistake), so that
// no value finds a viseme.
QString MappingFileNote(const QString& fileName, const QStringList& lines);

// Writes the lines as a mapping file (MappingFileBytes). The file is replaced only when all of
// it is written: a failure leaves an earlier file of the name as it was. Throws
// MappingFileError.
void WriteMappingFile(const QString& fileName, const QStringList& lines);

// Writes bytes as the file through the platform library's replacement, as a mapping file is
// written: an earlier file of the name is replaced only once the new one is whole. what names
// the document in messages ("the mapping"). Throws MappingFileError.
void WriteWholeFile(const QString& fileName, const QByteArray& bytes, const QString& what);
