#pragma once

// A check's result as a view of the file keeps it: each problem a small fixed-size record, each
// written record its source line, and nothing else per line. The texts of a diagnostic are made
// again when it is shown, from its kind and the lines it points to (Expand), so that a check of
// a million lines costs some bytes a line rather than a string or two.
//
//     CompactCheck compact = CompactOf(checked);           // or a slice at a time (Append)
//     const CheckedText text{source, mapping, startFrame, options, target};
//     for (const Finding& f : compact.findings)
//         Show(Expand(f, text).Message());

#include "convert/Diagnostics.h"
#include "convert/ImporterFormats.h"

#include <memory>
#include <vector>

// One diagnostic above Info: where it lies, its kind, and the one number its message counts
// (Diagnostic::count).
struct Finding
{
    quint32 line = 0; // 1-based, in memo; 0 for the whole text and the start frame
    quint32 count = 0;
    DiagnosticKind kind = DiagnosticKind::Written;
    Memo memo = Memo::Source;
    Severity severity = Severity::Info;
};
static_assert(sizeof(Finding) <= 16);

struct CompactCheck
{
    std::vector<quint32> records;  // the source line of each written record, in line order
    std::vector<Finding> findings; // in the check's order
    DiagnosticsSummary summary;
    ImportTarget target = ImportTarget::Generic;
};

// Adds the records and the problems of items; other Info is passed over.
void Append(CompactCheck& compact, const std::vector<Diagnostic>& items);
CompactCheck CompactOf(const Diagnostics& checked);

// The inputs a check read, from which its texts are made again.
struct CheckedText
{
    std::shared_ptr<const TextLines> source;
    std::shared_ptr<const TextLines> mapping;
    QString startFrame;
    ConversionOptions options;
    ImportTarget target = ImportTarget::Generic;
    FormatOptions format; // the frame rate and tidying (FormatDiagnostics.h)
};

// The diagnostic that finding stands for, all its texts as the check made them.
Diagnostic Expand(const Finding& finding, const CheckedText& text);
// The record written for a source line (1-based): its Written diagnostic.
Diagnostic ExpandRecord(quint32 line, const CheckedText& text);
