#pragma once

#include "convert/TextLines.h"
#include "convert/TimeRemapExport.h"
#include "platform/InputFiles.h"

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <optional>

#include <variant>
#include <vector>

// The window's export on a file's text, as the memo would hold it after pasting the file's
// content (UTF-8, a signature skipped, the memo's line breaks). Texts that are all ASCII are
// converted as bytes: the same rules and the same file, without decoding and encoding; a
// regular source file that is all ASCII is read piece by piece (ConvertAsciiFile).

// The most of a source's text held whole in memory where its size is not known before (a
// stream) or where it all goes into a memo (a dropped file).
inline constexpr qint64 kMostWholeSourceBytes = qint64(1) << 30;

// A stream source that gives more than it may.
struct StreamTooLarge
{
};

// The mapping the conversion looks values up in: the bytes of a mapping file (UTF-8 without a
// signature, as ReadMappingBytes gives them) or lines of its own (a preset's, the default rows).
using MappingText = std::variant<QByteArray, QStringList>;

// The converted source: ASCII texts as bytes (in parts, to be written one after the other),
// others in UTF-16.
using ConvertedSource = std::variant<std::vector<ByteOutputLineList>, OutputLineList>;

// Converts the source file with the mapping; a stream may give at most mostStreamBytes. hook is
// passed on to the piece-wise reading. Throws ConversionError, platform::FileError,
// StreamTooLarge and std::bad_alloc.
ConvertedSource ConvertFile(platform::InputFile& source, qint64 startOffset,
                            const MappingText& mapping, const ConversionOptions& options,
                            qint64 mostStreamBytes, const ReadHook& hook = {});

// The source file's lines as ConvertFile reads them, for the check. Throws as ConvertFile.
TextLines ReadFileLines(platform::InputFile& source, qint64 mostStreamBytes);

// UTF-8 bytes (without a signature) as the memo's lines.
TextLines DecodedLines(const QByteArray& bytes);

// The check's reading of the source, which is ConvertFile's: pieces(file, begin) on a regular
// file (begin where the text begins, after a signature), which returns false to have the whole
// text instead; then, when it did or the source is no regular file, whole(lines) with the
// text's lines as ReadFileLines reads them. Throws as ConvertFile.
void ReadFileForCheck(platform::InputFile& source, qint64 mostStreamBytes,
                      const std::function<bool(const platform::InputFile&, qint64)>& pieces,
                      const std::function<void(const TextLines&)>& whole);

// The mapping as bytes when it is all ASCII.
std::optional<AsciiLines> AsciiMappingLines(const MappingText& mapping);

// The mapping's lines as the conversion reads them.
TextLines MappingLines(const MappingText& mapping);
