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

#include "convert/ImportTargets.h"
#include "convert/TextLines.h"
#include "convert/TimeRemapExport.h"

#include <QLatin1StringView>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

// In rising order of weight.
enum class Severity : quint8 {
    Info,    // what the export does with a line: Written, or one of the Skipped kinds
    Note,    // about the whole text or the mapping; nothing goes wrong in the file
    Warning, // written, but an importer is likely to read it otherwise than meant
    Failure, // the export stops with an error and writes no file; under an import target
             // also a file that the target's reader stops on (ImportTargets.h)
};

// Where a diagnostic's line lies.
enum class Memo : quint8 {
    Source,     // the keyframe text ("Source Visemes")
    Mapping,    // the visemes mapping ("Visemes Match")
    StartFrame, // the Start Frame text; line is 0
};

// What a diagnostic says. The values and their ids (KindId) never change meaning; new kinds
// are added at the end.
enum class DiagnosticKind : quint8 {
    // Info, one per source line the export examines or passes over
    Written,            // "written": a record line; frameText and viseme hold it
    BeforeRows,         // "before-rows": above the Time Remap line
    MarkerLine,         // "marker-line": the Time Remap line
    AfterMarker,        // "after-marker": the line right after it, never converted
    FirstLine,          // "first-line": line 1 of a text without a Time Remap line
    NotTwoFields,       // "not-two-fields": count is 1, or 3 for three or more
    BlankLine,          // "blank-line": no field at all
                        // Failure
    UnreadableFrame,    // "unreadable-frame": the frame field is no number; text holds it
    FrameOutOfRange,    // "frame-out-of-range": frame plus start offset beyond 32 bits
    StartFrameRejected, // "start-frame-rejected": Message() is the export's error box text
                        // Warning, on a written line
    UnmappedValue,      // "unmapped-value": text is the value; an empty viseme is written
    FrameBelowOne,      // "frame-below-one"
    FrameNotRising,     // "frame-not-rising": count is the earlier line, text its frame text
    DecimalFrame,       // "decimal-frame": switch off, the frame text is no whole number
    VisemeSeparator,    // "viseme-separator": the viseme holds a blank or a TAB
    Unencodable,        // "unencodable-character": text is the record part concerned
                        // Note
    NoMarker,           // "no-marker": rows are read from line 2 on
    NoRows,             // "no-rows": the file holds the header line only
    MappingWithoutSign, // "mapping-without-equals": a mapping line that never matches
                        // Raised only under an import target (GenericKind false)
    VisemeCaseVariant,  // "viseme-case-variant": a mapping line's viseme differs from the
                        // one of an earlier line (count) only in case; text is this one's,
                        // viseme the earlier one's
    NotPrestonBlair,    // "not-preston-blair": a written viseme (text) is none of the ten
    SecondKeyAtOne,     // "second-key-at-one": the second record's frame is 1 or lower
                        // Raised by AddFormatDiagnostics (FormatDiagnostics.h) only
    FrameRateInUse,     // "frame-rate": note; text is the rate, count the source line that
                        // gives it, 0 for the user's
    NoFrameRate,        // "no-frame-rate": failure of a seconds format; count is the source
                        // line whose "Units Per Second" is no rate, 0 for none
    TidySharedFrame,    // "tidy-shared-frame": info; the record is dropped, a later one has
                        // its frame (frameText)
    TidyOpeningRest,    // "tidy-opening-rest": info; a rest (viseme) at frame 1 goes first
    TidyClosingRest,    // "tidy-closing-rest": info; a rest (viseme) at frameText follows
    NoRestRow,          // "no-rest-row": warning on the mapping; tidying adds no rest
    FrameNotANumber,    // "frame-not-a-number": failure; switch off, a seconds format or
                        // tidying needs the frame (text) as a number
};

// The stable machine name of a kind, as listed above.
QLatin1StringView KindId(DiagnosticKind kind) noexcept;
// The severity of a kind without an import target; an import target's rule may set another
// (SeverityFor).
Severity SeverityOf(DiagnosticKind kind) noexcept;
// False for the kinds that only an import target's rules raise.
bool GenericKind(DiagnosticKind kind) noexcept;
// "info", "note", "warning", "failure".
QLatin1StringView SeverityId(Severity severity) noexcept;
// "source", "mapping", "start-frame".
QLatin1StringView MemoId(Memo memo) noexcept;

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

    // One short English sentence or two: what is wrong and what to do.
    QString Message() const;
};

struct DiagnosticsSummary
{
    qsizetype records = 0;  // Written lines: the record lines after the header line
    qsizetype warnings = 0; // diagnostics of severity Warning
    qsizetype failures = 0; // diagnostics of severity Failure; any one means no file (or,
                            // under an import target, one that its reader stops on)
    qsizetype notes = 0;    // diagnostics of severity Note
};

struct Diagnostics
{
    // First those of line 0 (start frame, then the whole text), then the mapping's in line
    // order, then the source's in line order; on one line the Info first, then its warnings.
    // Every source line has exactly one Info or Failure of the export's own; an import
    // target may add a Failure to a written line.
    std::vector<Diagnostic> items;
    DiagnosticsSummary summary;
};

// "1 042 records, 3 warnings, 1 failure": digit groups of three split by a narrow no-break
// space (U+202F) or the given separator, singular for one.
QString FormatSummary(const DiagnosticsSummary& summary, QChar groupSeparator = QChar(0x202F));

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
