#pragma once

#include "convert/Diagnostics.h"

#include <QStringList>
#include <QTest>

// What a summary ought to count, from the findings themselves: records, then each severity.
// Every test holds the check's summaries (the core's, the tool's, the preview's) against this.

inline bool operator==(const DiagnosticsSummary& a, const DiagnosticsSummary& b) noexcept
{
    return a.records == b.records && a.warnings == b.warnings && a.failures == b.failures &&
           a.notes == b.notes;
}

// For QCOMPARE's message.
inline char* toString(const DiagnosticsSummary& s)
{
    return QTest::toString(QStringLiteral("%1 records, %2 warnings, %3 failures, %4 notes")
                               .arg(s.records)
                               .arg(s.warnings)
                               .arg(s.failures)
                               .arg(s.notes));
}

inline void Count(DiagnosticsSummary& summary, bool record, Severity severity) noexcept
{
    summary.records += record;
    summary.warnings += severity == Severity::Warning;
    summary.failures += severity == Severity::Failure;
    summary.notes += severity == Severity::Note;
}

inline DiagnosticsSummary CountedSummary(const std::vector<Diagnostic>& items)
{
    DiagnosticsSummary summary;
    for (const Diagnostic& d : items)
        Count(summary, d.kind == DiagnosticKind::Written, d.severity);
    return summary;
}

// Findings described as words, each holding its kind's id and its severity's between blanks
// ("%S:3 warning unmapped-value", "3 written 1|Rest", "f0 start-frame-rejected failure").
inline DiagnosticsSummary CountedSummary(const QStringList& described)
{
    DiagnosticsSummary summary;
    for (QString d : described) {
        d += u' ';
        const Severity severity = d.contains(u" failure ")   ? Severity::Failure
                                  : d.contains(u" warning ") ? Severity::Warning
                                  : d.contains(u" note ")    ? Severity::Note
                                                             : Severity::Info;
        Count(summary, d.contains(u" written "), severity);
    }
    return summary;
}
