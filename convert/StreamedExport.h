#pragma once

#include "platform/InputFiles.h"
#include "convert/TextLines.h"
#include "convert/TimeRemapExport.h"

#include <optional>
#include <vector>

// The export of a regular file that is all ASCII, read in pieces of whole lines through its one
// opening and converted as bytes, the two halves of a large file's rows side by side. The
// rules are those of ConvertTimeRemap; only the text never lies in memory as a whole. Empty
// when the file holds a byte beyond ASCII or its marker line is not in its first piece: the
// caller then converts the whole text. The output comes in parts, to be written one after the
// other. begin is where the text begins (after a signature); hook, when given, is called after
// every read.
// Throws ConversionError as ConvertTimeRemap does (line numbers those of the whole text),
// platform::ReadError when the file cannot be read, and platform::ChangedError, in preference
// to any other, when it changed while it was read: the pieces may then come from two versions
// of it.
std::optional<std::vector<ByteOutputLineList>> ConvertAsciiFile(const platform::InputFile& file,
                                                                qint64 begin, qint64 startOffset,
                                                                const AsciiLines& mapping,
                                                                const ConversionOptions& options,
                                                                const ReadHook& hook = {});
