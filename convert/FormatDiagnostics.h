#pragma once

// The check of what a format and tidying add to an export (ImporterFormats.h): the frame rate
// in use and where it comes from, each change that tidying makes, a mapping without the rest,
// a seconds format without a frame rate. Kept apart from the check of the rows, which it
// follows: it reads the records once the rows are read.

#include "convert/CompactCheck.h"
#include "convert/Diagnostics.h"
#include "convert/ImporterFormats.h"

#include <vector>

// Adds the diagnostics of format to checked (CheckTimeRemap's of the same inputs), each in its
// place among them, and counts them in the summary: the frame rate in use (for the Moho file
// too, when there is one: the same text makes the seconds formats), its lack for a seconds
// format, the first frame that is no number with the switch off (the export's failure there),
// and tidying's changes when the rows convert.
void AddFormatDiagnostics(Diagnostics& checked, const TextLines& source,
                          const QString& startFrameText, const TextLines& mapping,
                          const ConversionOptions& options, const FormatOptions& format);

// The same diagnostics alone, in the check's order (line 0, the mapping's, the source's), with
// their severities.
std::vector<Diagnostic> FormatDiagnostics(const TextLines& source, const QString& startFrameText,
                                          const TextLines& mapping,
                                          const ConversionOptions& options,
                                          const FormatOptions& format);

// Whether a comes before b in the check's order; on one place the check's own come first.
bool BeforeInCheck(const Diagnostic& a, const Diagnostic& b) noexcept;

// Counts found in summary by their severities.
void CountIn(DiagnosticsSummary& summary, const std::vector<Diagnostic>& found) noexcept;

// Adds the problems of found (FormatDiagnostics) to a compact check, each in its place among
// the others, and counts them in its summary; the Info are passed over as Append passes them.
void AddFormatFindings(CompactCheck& compact, const std::vector<Diagnostic>& found);
