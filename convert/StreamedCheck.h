#pragma once

#include "convert/Diagnostics.h"
#include "platform/InputFiles.h"

#include <functional>
#include <optional>

// The check of a regular file that is all ASCII, read in pieces of whole lines as
// ConvertAsciiFile reads it for the export and checked as bytes: each diagnostic is told to
// found as the check reaches it, and none is kept, so that the check holds no more of the file
// than the export does. begin is where the text begins (after a signature); mappingText and
// mapping are the same mapping as text and as bytes. Info that keepInfo leaves out is counted,
// not told.
//
// Returns the summary once every line is checked. Empty when the file's marker line is not in
// its first piece (nothing was told, toldLines is -1), or when a piece holds a byte beyond
// ASCII: the lines before that piece were told (toldLines of them, and line 0's and the
// mapping's), and the caller checks the whole text, telling only what lies after them.
// Throws platform::ReadError, and platform::ChangedError when the file changed while it was
// read.
std::optional<DiagnosticsSummary>
CheckAsciiFile(const platform::InputFile& file, qint64 begin, const QString& startFrameText,
               const TextLines& mappingText, const AsciiLines& mapping,
               const ConversionOptions& options, ImportTarget target, InfoKept keepInfo,
               const std::function<void(const Diagnostic&)>& found, qsizetype& toldLines);
