#include "CheckReport.h"
#include "ConvertTool.h"
#include "ToolFiles.h"

#include <QByteArray>

#include <cerrno>

namespace {

// A JSON string. Units that are no characters (a lone surrogate, a byte of a name that is no
// UTF-8) are escaped as the units they are, so that the output stays UTF-8.
QByteArray JsonString(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += u'"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                          QChar::isLowSurrogate(text[i + 1].unicode());
        if (pair) {
            escaped += text[i];
            escaped += text[++i];
        } else if (c == u'"' || c == u'\\') {
            escaped += u'\\';
            escaped += QChar(c);
        } else if (c == u'\n') {
            escaped += QStringLiteral("\\n");
        } else if (c == u'\r') {
            escaped += QStringLiteral("\\r");
        } else if (c == u'\t') {
            escaped += QStringLiteral("\\t");
        } else if (c < 0x20 || QChar::isSurrogate(c)) {
            escaped += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        } else {
            escaped += QChar(c);
        }
    }
    escaped += u'"';
    return escaped.toUtf8();
}

QByteArray JsonLine(const Diagnostic& d, const CheckReportOptions& options)
{
    const QByteArray file = d.memo == Memo::Source    ? JsonString(options.sourceName)
                            : d.memo == Memo::Mapping ? JsonString(options.mappingName)
                                                      : QByteArray("null");
    return "{\"line\":" + QByteArray::number(d.line) + ",\"memo\":" + JsonString(MemoId(d.memo)) +
           ",\"severity\":" + JsonString(SeverityId(d.severity)) +
           ",\"kind\":" + JsonString(KindId(d.kind)) + ",\"message\":" + JsonString(d.Message()) +
           ",\"frame\":" + JsonString(d.frameText) + ",\"viseme\":" + JsonString(d.viseme) +
           ",\"file\":" + file + "}\n";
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
    for (const Diagnostic& d : checked.items) {
        if (d.severity == Severity::Info && !options.verbose)
            continue;
        // Names and quoted texts from the command line show as the bytes they came from.
        Put(options.json ? JsonLine(d, options) : MessageBytes(TextLine(d, options)), out);
    }
    const DiagnosticsSummary& summary = checked.summary;
    // Digit groups split by a plain blank: a terminal in any encoding shows it.
    const QString line = FormatSummary(summary, u' ');
    if (options.json) {
        Put("{\"summary\":" + JsonString(line) +
                ",\"records\":" + QByteArray::number(summary.records) +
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
        if (d.kind == DiagnosticKind::UnreadableFrame || d.kind == DiagnosticKind::FrameOutOfRange)
            status = kConversionFailed;
    }
    return status;
}
