#pragma once

// The check of a Time Remap export: for the export's own inputs, what the export does with
// every source line (writes a record, passes it over, or fails on it), and what in the written
// records the importing programs will stumble on. It runs the export's own row loop
// (VisitRows), so it reads the source exactly as the export does; only it goes on past a
// failure, where the export stops at the first and writes nothing. Given the program that
// will read the file (ImportTargets.h), it adds that reader's rules.
//
//     const TextLines source = TextLines::FromText(text);
//     const TextLines mapping = TextLines::FromLines(mappingLines);
//     const std::optional<Diagnostics> checked =
//         CheckTimeRemap(source, startFrameText, mapping, {convertToInt, separator},
//                        ImportTarget::OpenToonz, &stale);
//     if (!checked)
//         return; // stale was set: a newer check follows
//     for (const Diagnostic& d : checked->items)
//         if (d.kind == DiagnosticKind::Written)
//             ShowRecord(d.line, d.frameText + u' ' + d.viseme);
//         else if (d.severity != Severity::Info)
//             ShowProblem(d.memo, d.line, KindId(d.kind), d.Message());
//     ShowSummary(FormatSummary(checked->summary));

#include "convert/CheckKinds.h"
#include "convert/ImportTargets.h"
#include "convert/TextLines.h"
#include "convert/TimeRemapExport.h"

#include <QLatin1StringView>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

// Who reads a message: the window names its controls, the command line its options.
enum class Surface : quint8 { Window, CommandLine };

struct MessageContext
{
    Surface surface = Surface::Window;
    ImportTarget target = ImportTarget::Generic; // the reader whose words a rule takes
};

struct Diagnostic
{
    qsizetype line = 0; // 1-based, in memo; 0 for the whole text and for the start frame
    Memo memo = Memo::Source;
    Severity severity = Severity::Info;
    DiagnosticKind kind = DiagnosticKind::Written;
    QString frameText;   // Written: the record's frame text; warnings: the frame concerned
    QString viseme;      // Written: the record's viseme text (may be empty or hold blanks)
    QString text;        // what the message quotes, cut to about 40 characters (see the kind)
    qsizetype count = 0; // what the message counts (see the kind)
    // UnmappedValue with value times (ConversionOptions::valueFps): the frame text that the
    // mapping was searched for; empty when the value is no number and was searched as it is.
    QString valueFrame;
    // UnmappedValue: the value reads as a number that is not whole, as times in seconds do.
    bool valueLooksLikeTime = false;

    // One short English sentence or two: what is wrong and what to do (CheckTexts.cpp).
    QString Message(const MessageContext& context = {}) const;
};

struct DiagnosticsSummary
{
    qsizetype records = 0;  // Written lines: the record lines after the header line
    qsizetype warnings = 0; // diagnostics of severity Warning
    qsizetype failures = 0; // diagnostics of severity Failure; any one means no file
    qsizetype notes = 0;    // diagnostics of severity Note

    // Counts one diagnostic of kind with severity.
    void Count(DiagnosticKind kind, Severity severity) noexcept
    {
        switch (severity) {
        case Severity::Info:
            records += kind == DiagnosticKind::Written;
            break;
        case Severity::Note:
            ++notes;
            break;
        case Severity::Warning:
            ++warnings;
            break;
        case Severity::Failure:
            ++failures;
            break;
        }
    }
};

struct Diagnostics
{
    // First those of line 0 (start frame, then the whole text), then the mapping's in line
    // order, then the source's in line order; on one line the Info first, then its warnings.
    // Every source line has exactly one Info or Failure of the export's own.
    std::vector<Diagnostic> items;
    DiagnosticsSummary summary;
    ImportTarget target = ImportTarget::Generic; // the reader checked for
};

// "1 042 records, 3 warnings, 1 failure", and ", 2 notes" when there are notes: digit groups
// of three split by a narrow no-break space (U+202F) or the given separator, singular for one.
QString FormatSummary(const DiagnosticsSummary& summary, QChar groupSeparator = QChar(0x202F));

// Which Info a check keeps: every one, the records only (what a view of the file shows), or
// none (for a caller that shows problems only).
enum class InfoKept : quint8 { All, Records, None };

// A check that runs in slices, for a caller that keeps its thread responsive or drops a check
// that went stale between slices. source and mapping must outlive it. A check that was moved
// from may only be assigned to or destroyed.
class TimeRemapCheck
{
public:
    // Reads the start frame (a rejected one is a Failure; the rows are then checked with the
    // start offset 0) and the mapping, and finds the rows; checks no row yet. The target's
    // rules (ImportTargets.h) decide which kinds are raised and their severity.
    TimeRemapCheck(const TextLines& source, const QString& startFrameText, const TextLines& mapping,
                   const ConversionOptions& options, ImportTarget target = ImportTarget::Generic);
    ~TimeRemapCheck();
    TimeRemapCheck(TimeRemapCheck&&) noexcept;
    TimeRemapCheck& operator=(TimeRemapCheck&&) noexcept;

    // Checks up to lines more source lines; true when every line is checked.
    bool Continue(qsizetype lines);
    bool Done() const noexcept;
    // The diagnostics, once Done; the check is spent afterwards.
    Diagnostics Take();
    // The diagnostics found since the last call, for a caller that shows them as they come and
    // keeps none: once it is called, memory does not grow with the lines, and Take returns only
    // what was found after (no-rows then comes last).
    std::vector<Diagnostic> TakeFound();
    // Which Info of each line (Written, passed over, rounded) is kept; those that are not are
    // only counted. Set before the first Continue.
    void KeepInfo(InfoKept keep) noexcept;
    // What was found so far, taken or not.
    const DiagnosticsSummary& Summary() const noexcept;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Source lines checked between two looks at the cancel flag.
inline constexpr qsizetype kCheckSlice = 4096;

// The whole check in one call. Empty when cancel is set (looked at every kCheckSlice lines).
std::optional<Diagnostics> CheckTimeRemap(const TextLines& source, const QString& startFrameText,
                                          const TextLines& mapping,
                                          const ConversionOptions& options,
                                          const std::atomic<bool>* cancel = nullptr);
// The same for an importing program: with its rules (ImportTargets.h) applied.
std::optional<Diagnostics> CheckTimeRemap(const TextLines& source, const QString& startFrameText,
                                          const TextLines& mapping,
                                          const ConversionOptions& options, ImportTarget target,
                                          const std::atomic<bool>* cancel = nullptr);
