#include "ConvertTool.h"

#include "convert/StreamedExport.h"

#include "base/LargePages.h"
#include "convert/DefaultVisemesMapping.h"
#include "convert/ErrorBoxText.h"
#include "convert/FormatSettings.h"
#include "convert/TextLines.h"
#include "convert/TimeRemapExport.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>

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

// The size of an editor's UTF-8 signature at the start of the file, which is no part of the text.
qint64 SignatureSize(QFile& file)
{
    return file.peek(3) == "\xEF\xBB\xBF" ? 3 : 0;
}

qint64 SignatureSize(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? SignatureSize(file) : 0;
}

// A file's bytes without the signature.
QByteArray ReadText(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw std::runtime_error("Cannot open file");
    file.skip(SignatureSize(file));
    // Read, not mapped: a file that shrinks while it is read would end a mapping's reader
    // with a bus error. What the file's size promises is read in one piece; the room for
    // reading ahead that text lines add is there from the start.
    const qint64 expected = std::max<qint64>(file.size() - file.pos(), 0);
    QByteArray read(expected + TextLines::kReadAhead, Qt::Uninitialized);
    platform::PreferLargePages(read.constData(), size_t(read.size()));
    const qint64 got = expected > 0 ? file.read(read.data(), expected) : 0;
    if (got < 0)
        throw std::runtime_error("Cannot read file");
    read.truncate(got);
    read += file.readAll(); // the rest of a file that grew or had no size
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error("Cannot read file");
    return read;
}

// The text as the memo would hold it after pasting the file's content.
TextLines Decoded(const QByteArray& bytes)
{
    // UTF-16 never needs more units than UTF-8 has bytes; TextLines adds its read-ahead.
    QString text(bytes.size() + TextLines::kReadAhead, Qt::Uninitialized);
    platform::PreferLargePages(text.constData(), size_t(text.size()) * sizeof(QChar));
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    text.truncate(decoder.appendToBuffer(text.data(), bytes) - text.constData());
    return TextLines::FromText(std::move(text));
}

// The window's export on the files' texts. Texts that are all ASCII are converted as bytes:
// the same rules and the same file, without decoding and encoding; a source file that is
// all ASCII is read piece by piece.
void Export(const ToolOptions& options, qint64 startOffset)
{
    const ConversionOptions conversion{!options.keepFrames, options.decimalSeparator};
    const std::optional<QByteArray> mapping =
        options.mapping ? std::optional(ReadText(*options.mapping)) : std::nullopt;
    QByteArray mappingBytes = mapping.value_or(QByteArray());
    const std::optional<AsciiLines> asciiMapping =
        mapping ? AsciiLines::FromAscii(mappingBytes)
                : AsciiLines::FromAsciiLines(DefaultVisemesMapping());
    if (asciiMapping) {
        if (const auto parts = ConvertAsciiFile(options.source, SignatureSize(options.source),
                                                startOffset, *asciiMapping, conversion)) {
            ByteOutputLineList::SaveToFile(options.output, *parts);
            return;
        }
    }
    // The whole text at once: the marker line lies further down, or the texts are not ASCII.
    QByteArray source = ReadText(options.source);
    if (asciiMapping) {
        if (const std::optional<AsciiLines> asciiSource = AsciiLines::FromAscii(source)) {
            ConvertTimeRemap(*asciiSource, startOffset, *asciiMapping, conversion)
                .SaveToFile(options.output);
            return;
        }
    }
    const TextLines unicodeMapping =
        mapping ? Decoded(*mapping) : TextLines::FromLines(DefaultVisemesMapping());
    ConvertTimeRemap(Decoded(source), startOffset, unicodeMapping, conversion)
        .SaveToFile(options.output);
}

void Print(std::FILE* errors, const QString& message)
{
    std::fputs((message + u'\n').toUtf8().constData(), errors);
    std::fflush(errors);
}

} // namespace

int RunConvertTool(const QStringList& arguments, std::FILE* errors)
{
    const std::optional<ToolOptions> options = ParseArguments(arguments, errors);
    if (!options)
        return kUsageError;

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
    } catch (...) {
        Print(errors, QStringLiteral("Error Source!"));
        return kConversionFailed;
    }
    return kWritten;
}
