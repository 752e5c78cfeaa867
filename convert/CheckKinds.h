#pragma once

// What the check of an export can say, one row of a table per kind (CheckKinds.cpp): its
// stable id, its severity without an import target, whether the export stops on it, and
// whether the check raises it without a target. Adding a kind is a value at the end of
// DiagnosticKind, its row in the table and its texts (CheckTexts.cpp).

#include <QLatin1StringView>
#include <QtGlobal>

// In rising order of weight.
enum class Severity : quint8 {
    Info,    // what the export does with a line: Written, or one of the Skipped kinds
    Note,    // about the whole text or the mapping; nothing goes wrong in the file
    Warning, // written, but an importer is likely to read it otherwise than meant
    Failure, // the export stops with an error and writes no file (StopsExport)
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
                        // Switch on, a frame field that is no whole number
    RoundedFrame,       // "rounded-frame" (Info): text is the field, frameText the frame
    RoundedTogether,    // "rounded-together" (Warning): this row's field (text) and the one
                        // of an earlier line (count; viseme holds its field) round to one
                        // frame (frameText)
                        // Raised by the check of a format and tidying (FormatDiagnostics.h)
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
// True for the kinds on which the export stops and writes no file, whatever the target.
bool StopsExport(DiagnosticKind kind) noexcept;
// Every kind, in the order of DiagnosticKind.
inline constexpr size_t kKindCount = size_t(DiagnosticKind::FrameNotANumber) + 1;
// "info", "note", "warning", "failure".
QLatin1StringView SeverityId(Severity severity) noexcept;
// "source", "mapping", "start-frame".
QLatin1StringView MemoId(Memo memo) noexcept;
