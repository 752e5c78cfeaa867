#pragma once

// A visemes mapping kept as a document of its own, which the user opens and saves: plain UTF-8
// text without a signature, one "value=viseme" line each ending in CR LF, the lines of the
// Visemes Match memo as they are. orvalen-convert --mapping reads such a file as the memo's
// lines (a signature skipped, lines broken as the memo breaks pasted text).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// A mapping file that cannot be read or written. what() says which file, why (the system's
// reason where it gave one) and what to do, in UTF-8.
class MappingFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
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

// The lines of the file (MappingLinesFromBytes). Throws MappingFileError.
QStringList ReadMappingFile(const QString& fileName);

// Writes the lines as a mapping file (MappingFileBytes). The file is replaced only when all of
// it is written: a failure leaves an earlier file of the name as it was. Throws
// MappingFileError.
void WriteMappingFile(const QString& fileName, const QStringList& lines);

// Writes bytes as the file, replacing it only when all of it is written (the way a mapping file
// is written); what names the document in messages ("the mapping"). Throws MappingFileError.
void WriteWholeFile(const QString& fileName, const QByteArray& bytes, const QString& what);
