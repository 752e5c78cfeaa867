#include "ConvertTool.h"
#include "ToolFiles.h"

#include "convert/ErrorBoxText.h"
#include "convert/FormatSettings.h"
#include "convert/TimeRemapExport.h"

#include <exception>
#include <optional>

namespace {

struct ToolOptions
{
    QString start = QStringLiteral("1");
    bool keepFrames = false;
    std::optional<QString> mapping;
    QChar decimalSeparator = FormatSettings::FromSystemLocale().decimalSeparator;
    QString source;
    QString output;
};

void Print(std::FILE* errors, const QString& message);

std::optional<ToolOptions> ParseArguments(const QStringList& arguments, std::FILE* errors)
{
    ToolOptions options;
    QStringList files;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument.size() < 2 || !argument.startsWith(u'-')) {
            files.append(argument);
            continue;
        }
        if (argument == u"--keep-frames") {
            options.keepFrames = true;
            continue;
        }
        // The rest take the next argument as it stands, so "--start -4" works.
        if (i + 1 == arguments.size())
            return std::nullopt;
        const QString& value = arguments[++i];
        if (argument == u"--start") {
            options.start = value;
        } else if (argument == u"--mapping") {
            options.mapping = value;
        } else if (argument == u"--decimal-separator") {
            if (const QString problem = DecimalSeparatorProblem(value); !problem.isEmpty()) {
                Print(errors, QStringLiteral("--decimal-separator \"%1\": %2").arg(value, problem));
                return std::nullopt;
            }
            options.decimalSeparator = value.front();
        } else {
            return std::nullopt;
        }
    }
    if (files.size() != 2)
        return std::nullopt;
    options.source = files[0];
    options.output = files[1];
    return options;
}

// The window's export on the files: the mapping and the source read, the source converted,
// the output written, each failure told as the file it concerns.
void Export(const ToolOptions& options, qint64 startOffset)
{
    const ConversionOptions conversion{!options.keepFrames, options.decimalSeparator};
    const std::optional<QByteArray> mapping =
        options.mapping ? std::optional(ReadMapping(*options.mapping)) : std::nullopt;
    WriteOutput(options.output, ConvertSource(options.source, startOffset, mapping, conversion));
}

// An argument as text, where it is no file name.
QString AsText(const QString& argument)
{
    return QString::fromUtf8(MessageBytes(argument));
}

void Print(std::FILE* errors, const QString& message)
{
    // Names and texts from the command line show as the bytes they came from.
    std::fputs(MessageBytes(message + u'\n').constData(), errors);
    std::fflush(errors);
}

} // namespace

int RunConvertTool(const QStringList& arguments, std::FILE* errors)
{
    std::optional<ToolOptions> options = ParseArguments(arguments, errors);
    if (!options)
        return kUsageError;
    // The start frame and the separator are texts, not names: bytes that are no UTF-8 are read
    // as U+FFFD, as the text of a file is.
    options->start = AsText(options->start);
    options->decimalSeparator = AsText(options->decimalSeparator).front();

    // As in the window, a rejected start frame comes before anything is read or written.
    qint64 startOffset = 0;
    try {
        startOffset = ReadStartOffset(options->start);
    } catch (const std::exception& e) {
        Print(errors, ErrorBoxText(QString::fromUtf8(e.what())));
        return kStartFrameRejected;
    }

    try {
        Export(*options, startOffset);
    } catch (const ToolFailure& failure) {
        Print(errors, QStringLiteral("Error Source!"));
        Print(errors, failure.Line());
        return kConversionFailed;
    } catch (const std::exception& error) {
        Print(errors, QStringLiteral("Error Source!"));
        Print(errors, QStringLiteral("SOURCE: ") + QString::fromUtf8(error.what()));
        return kConversionFailed;
    } catch (...) {
        Print(errors, QStringLiteral("Error Source!"));
        Print(errors, QStringLiteral("SOURCE: the conversion failed"));
        return kConversionFailed;
    }
    return kWritten;
}
