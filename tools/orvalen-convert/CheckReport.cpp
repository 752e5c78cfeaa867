#include "CheckReport.h"
#include "ConvertTool.h"
#include "ToolFiles.h"

#include "convert/ImporterFormats.h"

#include <QByteArray>

#include <cerrno>
#include <utility>

namespace {

// The lines go out in blocks of about this size.
constexpr qsizetype kFlushBytes = 1 << 16;

// JSON strings are written as the JSON mouth cues write theirs.
void AppendJson(QByteArray& out, QStringView text)
{
    AppendJsonString(out, text);
}

void AppendJsonLine(QByteArray& out, const Diagnostic& d, const CheckReportOptions& options)
{
    out += "{\"line\":";
    out += QByteArray::number(d.line);
    const std::pair<const char*, QString> fields[] = {
        {",\"memo\":", MemoId(d.memo)}, {",\"severity\":", SeverityId(d.severity)},
        {",\"kind\":", KindId(d.kind)}, {",\"message\":", d.Message()},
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

QString TextLine(const Diagnostic& d, const CheckReportOptions& options)
{
    QString where = d.memo == Memo::Source    ? options.sourceName
                    : d.memo == Memo::Mapping ? options.mappingName
                                              : QStringLiteral("--start");
    if (d.line > 0)
        where += u':' + QString::number(d.line);
    return where + QStringLiteral(": ") + SeverityId(d.severity) + QStringLiteral(": ") +
           d.Message() + u'\n';
}

void Put(const QByteArray& bytes, std::FILE* out)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
}

} // namespace

int PrintCheck(const Diagnostics& checked, const CheckReportOptions& options, std::FILE* out)
{
    QByteArray lines;
    for (const Diagnostic& d : checked.items) {
        if (d.severity == Severity::Info && !options.verbose)
            continue;
        if (options.json)
            AppendJsonLine(lines, d, options);
        else // names and quoted texts from the command line as the bytes they came from
            lines += MessageBytes(TextLine(d, options));
        if (lines.size() >= kFlushBytes) {
            Put(lines, out);
            lines.clear();
        }
    }
    Put(lines, out);
    const DiagnosticsSummary& summary = checked.summary;
    // Digit groups split by a plain blank: a terminal in any encoding shows it.
    const QString line = FormatSummary(summary, u' ');
    if (options.json) {
        QByteArray text;
        AppendJson(text, line);
        Put("{\"summary\":" + text + ",\"records\":" + QByteArray::number(summary.records) +
                ",\"warnings\":" + QByteArray::number(summary.warnings) +
                ",\"failures\":" + QByteArray::number(summary.failures) +
                ",\"notes\":" + QByteArray::number(summary.notes) + "}\n",
            out);
    } else {
        Put(line.toUtf8() + '\n', out);
    }
    if (std::fflush(out) != 0 || std::ferror(out))
        return errno != 0 ? errno : EIO;
    return 0;
}

int CheckExitStatus(const Diagnostics& checked)
{
    int status = kWritten;
    for (const Diagnostic& d : checked.items) {
        if (d.kind == DiagnosticKind::StartFrameRejected)
            return kStartFrameRejected;
        // An import target may call other kinds failures too; the export writes those.
        if (d.kind == DiagnosticKind::UnreadableFrame ||
            d.kind == DiagnosticKind::FrameOutOfRange || d.kind == DiagnosticKind::NoFrameRate ||
            d.kind == DiagnosticKind::FrameNotANumber)
            status = kConversionFailed;
    }
    return status;
}
