/*
 * Turns a check's diagnostics into text lines or JSON Lines, gathering them in one buffer that is
 * written out whenever it reaches about 64 KiB and once more, with the summary, in Finish. Print
 * first updates the exit status from each diagnostic and only then decides whether to print it, so
 * a null stream or a hidden Info still counts. Message keeps the last formatted message of each
 * kind, so a run of equal diagnostics reuses one text and its bytes. PrintCheck feeds a whole
 * Diagnostics through one printer; CheckExitStatus feeds it to a printer with no stream only to
 * read the status.
 */
#include "CheckReport.h"
#include "ConvertTool.h"
#include "ToolFiles.h"

#include "convert/ImporterFormats.h"

#include <QByteArray>

#include <cerrno>
#include <charconv>
#include <utility>

namespace {

// The lines go out in blocks of about this size.
constexpr qsizetype kFlushBytes = 1 << 16;

// JSON strings are written as the JSON mouth cues write theirs.
void AppendJson(QByteArray& out, QStringView text)
{
    AppendJsonString(out, text);
}

// The keys come in a fixed order, line first as a bare number; "file" is null for the start frame,
// the source's name for Memo::Source and the mapping's for any other memo.
void AppendJsonLine(QByteArray& out, const Diagnostic& d, const QString& message,
                    const CheckReportOptions& options)
{
    out += "{\"line\":";
    out += QByteArray::number(d.line);
    const std::pair<const char*, QString> fields[] = {
        {",\"memo\":", MemoId(d.memo)}, {",\"severity\":", SeverityId(d.severity)},
        {",\"kind\":", KindId(d.kind)}, {",\"message\":", message},
        {",\"frame\":", d.frameText},   {",\"viseme\":", d.viseme}};
    for (const auto& [key, value] : fields) {
        out += key;
        AppendJson(out, value);
    }
    out += ",\"file\":";
    if (d.memo == Memo::StartFrame)
        out += "null";
    else
        AppendJson(out, d.memo == Memo::Source ? options.sourceName : options.mappingName);
    out += "}\n";
}

void Put(const QByteArray& bytes, std::FILE* out)
{
    // The count written is not looked at here; a failed write sets the stream's error flag, which
    // Finish tests.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
}

} // namespace

CheckPrinter::CheckPrinter(const CheckReportOptions& options, ImportTarget target, std::FILE* out)
    : options_(options), context_{Surface::CommandLine, target}, out_(out), exitStatus_(kWritten),
      sourceBytes_(MessageBytes(EscapeControls(options.sourceName))),
      mappingBytes_(MessageBytes(EscapeControls(options.mappingName)))
{
    // A quarter more than the flush size, so a block that passes the limit by a line seldom makes
    // the buffer grow.
    lines_.reserve(kFlushBytes + kFlushBytes / 4);
}

namespace {
bool SameMessage(const Diagnostic& a, const Diagnostic& b) noexcept
{
    // Line, memo and severity are not compared, so diagnostics that differ only in those reuse the
    // cached message.
    return a.kind == b.kind && a.count == b.count && a.valueLooksLikeTime == b.valueLooksLikeTime &&
           a.text == b.text && a.frameText == b.frameText && a.viseme == b.viseme &&
           a.valueFrame == b.valueFrame;
}
} // namespace

const QString& CheckPrinter::Message(const Diagnostic& d)
{
    // One slot per kind, indexed by the kind's value.
    std::optional<LastMessage>& last = last_[size_t(d.kind)];
    if (!last || !SameMessage(last->about, d)) {
        // The slot is reset before it is filled, so nothing of the previous message stays.
        last.emplace();
        last->about = d;
        last->text = d.Message(context_);
        // quoted texts from the command line as the bytes they came from
        last->bytes = MessageBytes(EscapeControls(last->text));
    }
    return last->text;
}

void CheckPrinter::Print(const Diagnostic& d)
{
    // A rejected start frame always sets its status; any other stopping kind sets
    // kConversionFailed only while the status is still kWritten. So failing rows and then a
    // rejected start frame give kStartFrameRejected, and a rejected start frame followed by
    // failing rows keeps it.
    if (StopsExport(d.kind)) {
        // The export tells a rejected start frame before it reads anything.
        exitStatus_ = d.kind == DiagnosticKind::StartFrameRejected ? kStartFrameRejected
                      : exitStatus_ == kWritten                    ? kConversionFailed
                                                                   : exitStatus_;
    }
    // After the status update, so a printer with no stream, or an Info left out without verbose,
    // still counts.
    if (!out_ || (d.severity == Severity::Info && !options_.verbose))
        return;
    // Also called for the text output, because it fills last_ for this kind, whose bytes the text
    // line takes below.
    const QString& message = Message(d);
    if (options_.json) {
        AppendJsonLine(lines_, d, message, options_);
    } else {
        // "WHERE: severity: message", names as the bytes they came from
        switch (d.memo) {
        case Memo::Source:
            lines_ += sourceBytes_;
            break;
        case Memo::Mapping:
            lines_ += mappingBytes_;
            break;
        case Memo::StartFrame:
            lines_ += "--start";
            break;
        }
        if (d.line > 0) {
            char number[24] = {':'};
            const auto end = std::to_chars(number + 1, number + sizeof number, d.line).ptr;
            lines_.append(number, end - number);
        }
        lines_ += ": ";
        lines_ += SeverityId(d.severity);
        lines_ += ": ";
        lines_ += last_[size_t(d.kind)]->bytes;
        lines_ += '\n';
    }
    // Tested only after the whole line is in the buffer, so a block never ends inside a line.
    if (lines_.size() >= kFlushBytes)
        Flush();
}

void CheckPrinter::Flush()
{
    Put(lines_, out_);
    lines_.truncate(0); // the capacity stays for the next block
}

int CheckPrinter::Finish(const DiagnosticsSummary& summary)
{
    // With no stream nothing is written and the answer is 0.
    if (!out_)
        return 0;
    // The lines still held go out first, so the summary is the last line.
    Flush();
    // Digit groups split by a plain blank: a terminal in any encoding shows it.
    const QString line = FormatSummary(summary, u' ');
    if (options_.json) {
        QByteArray text;
        AppendJson(text, line);
        // The summary text is a JSON string; the four counts are bare numbers.
        Put("{\"summary\":" + text + ",\"records\":" + QByteArray::number(summary.records) +
                ",\"warnings\":" + QByteArray::number(summary.warnings) +
                ",\"failures\":" + QByteArray::number(summary.failures) +
                ",\"notes\":" + QByteArray::number(summary.notes) + "}\n",
            out_);
    } else {
        Put(line.toUtf8() + '\n', out_);
    }
    // fflush pushes out what is still buffered, and ferror also catches a failure of an earlier
    // fwrite; when errno is 0, EIO is returned instead so a failure never reads as 0.
    if (std::fflush(out_) != 0 || std::ferror(out_))
        return errno != 0 ? errno : EIO;
    return 0;
}

int PrintCheck(const Diagnostics& checked, const CheckReportOptions& options, std::FILE* out)
{
    CheckPrinter printer(options, checked.target, out);
    for (const Diagnostic& d : checked.items)
        printer.Print(d);
    return printer.Finish(checked.summary);
}

int CheckExitStatus(const Diagnostics& checked)
{
    // Default options and a null stream: each Print only updates the exit status, returning before
    // anything is formatted.
    CheckPrinter counter({}, checked.target, nullptr);
    for (const Diagnostic& d : checked.items)
        counter.Print(d);
    return counter.ExitStatus();
}
