#pragma once

#include "convert/TextLines.h"
#include "convert/TimeRemapExport.h"

#include <QString>

#include <optional>
#include <vector>

// The export of a file that is all ASCII, read in pieces of whole lines and converted as bytes,
// the two halves of a large file's rows side by side. The rules are those of ConvertTimeRemap; only
// the text never lies in memory as a whole. Empty when the file holds a byte beyond ASCII or
// its marker line is not in its first piece: the caller then converts the whole text.
// The output comes in parts, to be written one after the other.
// Throws ConversionError as ConvertTimeRemap does, std::runtime_error when the file cannot
// be read.
std::optional<std::vector<ByteOutputLineList>> ConvertAsciiFile(const QString& fileName,
                                                                qint64 begin, qint64 startOffset,
                                                                const AsciiLines& mapping,
                                                                const ConversionOptions& options);
