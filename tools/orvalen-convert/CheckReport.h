#pragma once

#include "convert/Diagnostics.h"

#include <QString>

#include <array>
#include <cstdio>
#include <optional>

// The check of an export as orvalen-convert --check prints it.

struct CheckReportOptions
{
    QString sourceName;   // the source as message lines name it (LineName)
    QString mappingName;  // the mapping file's, or "<preset NAME>"
    bool verbose = false; // also the Info of each line written or passed over
    bool json = false;    // JSON Lines instead of text
};

// Prints diagnostics as the check finds them, and keeps only what the summary and the exit
// status need. Text: one line per diagnostic, "NAME:LINE: severity: message" ("NAME:
// severity: message" for the whole file, "--start: ..." for the start frame), then the summary
// line. JSON Lines: one object per diagnostic {"line", "memo", "severity", "kind", "message",
// "frame", "viseme", "file"}, then {"summary", "records", "warnings", "failures", "notes"}.
// Messages name the command line's options (Surface::CommandLine).
class CheckPrinter
{
public:
    // out null: prints nothing (--quiet), only counts.
    CheckPrinter(const CheckReportOptions& options, ImportTarget target, std::FILE* out);

    void Print(const Diagnostic& d);
    // The summary line; returns 0, or the system's error number when out did not take it all.
    int Finish(const DiagnosticsSummary& summary);

    // The exit status the export would end with on the same inputs: 2 when it rejects the
    // start frame, 1 when a row stops it, 0 when it writes the file.
    int ExitStatus() const noexcept { return exitStatus_; }

private:
    void Flush();
    // d's message; made again only when it differs from the last one of its kind, as a run of
    // rows that lack one value does not.
    const QString& Message(const Diagnostic& d);

    const CheckReportOptions options_;
    const MessageContext context_;
    std::FILE* const out_;
    QByteArray lines_;
    int exitStatus_;
    // The names as message lines begin with them: the source's, the mapping's.
    QByteArray sourceBytes_, mappingBytes_;
    struct LastMessage
    {
        Diagnostic about;
        QString text;
        QByteArray bytes; // as the text output writes it
    };
    std::array<std::optional<LastMessage>, kKindCount> last_;
};

// All of checked through a CheckPrinter; returns Finish's answer.
int PrintCheck(const Diagnostics& checked, const CheckReportOptions& options, std::FILE* out);

// The exit status the export would end with on the same inputs (CheckPrinter::ExitStatus).
int CheckExitStatus(const Diagnostics& checked);
