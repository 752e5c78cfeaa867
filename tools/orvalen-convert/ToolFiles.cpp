#include "ToolFiles.h"

#include "base/LargePages.h"
#include "convert/StreamedExport.h"
#include "convert/TextLines.h"
#include "switchfile/platform/SystemFile.h"

#include <QDir>
#include <QStringDecoder>

#include <new>

namespace {

constexpr char kSignature[] = "\xEF\xBB\xBF"; // an editor's UTF-8 signature, no part of the text

// A source read as a stream that gives more than it may.
struct StreamTooLarge
{
};

bool Standard(const QString& fileName)
{
    return fileName == kStandardStream;
}

// A file's name within a message; standard input and output by their own names.
QString Quoted(const QString& fileName, bool output = false)
{
    if (Standard(fileName))
        return output ? QStringLiteral("<stdout>") : QStringLiteral("<stdin>");
    return u'"' + fileName + u'"';
}

QString Cause(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// The signature's size at the start of a regular file.
qint64 SignatureSize(const platform::InputFile& file)
{
    char start[3];
    if (file.Size() < 3)
        return 0;
    file.ReadAt(0, start, 3);
    return QByteArrayView(start, 3) == QByteArrayView(kSignature) ? 3 : 0;
}

// A whole file's text without the signature; empty when a stream gives more than most bytes.
std::optional<QByteArray> ReadText(platform::InputFile& file, qint64 most)
{
    if (file.Regular())
        return ReadToEnd(file, SignatureSize(file));
    std::optional<QByteArray> bytes = ReadStream(file, most);
    if (bytes && bytes->startsWith(kSignature))
        bytes->remove(0, 3);
    return bytes;
}

std::u16string_view PathOf(const QString& fileName, QString& native)
{
    native = QDir::toNativeSeparators(fileName);
    return UnitsOf(native);
}

// Opens an input file of the tool, "-" standard input.
void Open(std::optional<platform::InputFile>& file, const QString& fileName)
{
    if (Standard(fileName)) {
        file.emplace(platform::StandardInput());
        return;
    }
    QString native;
    file.emplace(PathOf(fileName, native));
}

// The failure of reading one of the tool's input files, as its line tells it.
ToolFailure ReadFailure(const char* role, const QString& fileName, const platform::FileError& error)
{
    if (dynamic_cast<const platform::ChangedError*>(&error))
        return ToolFailure(role, Quoted(fileName) +
                                     QStringLiteral(" changed while it was read (cut short, saved "
                                                    "again or still being written); nothing was "
                                                    "written: run again once it is complete"));
    if (dynamic_cast<const platform::OpenError*>(&error))
        return ToolFailure(role, QStringLiteral("cannot open ") + Quoted(fileName) +
                                     QStringLiteral(": ") + Cause(error) +
                                     QStringLiteral("; give a file that you may read"));
    return ToolFailure(role, QStringLiteral("cannot read ") + Quoted(fileName) +
                                 QStringLiteral(": ") + Cause(error));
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

// The source's whole text, as the export and the check read it.
QByteArray SourceText(platform::InputFile& source)
{
    std::optional<QByteArray> text = ReadText(source, kMostStreamSourceBytes);
    if (!text)
        throw StreamTooLarge();
    return std::move(*text);
}

// The mapping as bytes when it is all ASCII.
std::optional<AsciiLines> AsciiMapping(const MappingText& mapping)
{
    if (const auto* lines = std::get_if<QStringList>(&mapping))
        return AsciiLines::FromAsciiLines(*lines);
    QByteArray bytes = std::get<QByteArray>(mapping);
    return AsciiLines::FromAscii(bytes);
}

// The window's export on the files' texts. Texts that are all ASCII are converted as bytes:
// the same rules and the same file, without decoding and encoding; a regular source file that
// is all ASCII is read piece by piece.
ConvertedSource Convert(platform::InputFile& source, qint64 startOffset, const MappingText& mapping,
                        const ConversionOptions& options, const ReadHook& hook)
{
    const std::optional<AsciiLines> asciiMapping = AsciiMapping(mapping);
    if (asciiMapping && source.Regular()) {
        if (auto parts = ConvertAsciiFile(source, SignatureSize(source), startOffset, *asciiMapping,
                                          options, hook))
            return std::move(*parts);
    }
    // The whole text at once: the marker line lies further down, the texts are not ASCII, or
    // the source is a stream.
    QByteArray text = SourceText(source);
    if (asciiMapping) {
        if (const std::optional<AsciiLines> asciiSource = AsciiLines::FromAscii(text)) {
            std::vector<ByteOutputLineList> parts;
            parts.push_back(ConvertTimeRemap(*asciiSource, startOffset, *asciiMapping, options));
            return parts;
        }
    }
    return ConvertTimeRemap(Decoded(text), startOffset, MappingLines(mapping), options);
}

// Runs work on the source file, each failure told as the source's.
template <class Work> auto OnSource(const QString& fileName, Work&& work)
{
    constexpr const char* kRole = "SOURCE";
    try {
        std::optional<platform::InputFile> file;
        Open(file, fileName);
        return work(*file);
    } catch (const platform::FileError& error) {
        throw ReadFailure(kRole, fileName, error);
    } catch (const ConversionError& error) {
        throw ToolFailure::AtLine(fileName, error.Line() + 1,
                                  QStringLiteral("'%1' is not a frame number; correct or remove "
                                                 "the row, or give the decimal separator it uses "
                                                 "with --decimal-separator")
                                      .arg(error.Field()));
    } catch (const StreamTooLarge&) {
        throw ToolFailure(kRole, Quoted(fileName) +
                                     QStringLiteral(" gives more than %1 MiB as a stream; save "
                                                    "it to a file and convert that")
                                         .arg(kMostStreamSourceBytes >> 20));
    } catch (const std::bad_alloc&) {
        throw ToolFailure(kRole, Quoted(fileName) + QStringLiteral(" is too large to convert in "
                                                                   "the memory available"));
    }
}

template <class Char>
void Write(platform::ReplacementFile& file, std::span<const BasicOutputLineList<Char>> lists)
{
    BasicOutputLineList<Char>::WriteTo(file, lists);
    file.Commit();
}

} // namespace

ToolFailure::ToolFailure(const char* file, const QString& reason)
    : ToolFailure(QString::fromLatin1(file) + QStringLiteral(": ") + reason)
{}

ToolFailure::ToolFailure(const QString& line)
    : std::runtime_error(MessageBytes(line).toStdString()), line_(line)
{}

ToolFailure ToolFailure::AtLine(const QString& fileName, qsizetype line, const QString& reason)
{
    return ToolFailure(LineName(fileName) + u':' + QString::number(line) + QStringLiteral(": ") +
                       reason);
}

QString LineName(const QString& fileName)
{
    return Standard(fileName) ? QStringLiteral("<stdin>") : fileName;
}

QByteArray MessageBytes(const QString& text)
{
    const std::string bytes = platform::MessageBytes(UnitsOf(text));
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

QByteArray ReadMapping(const QString& fileName)
{
    constexpr const char* kRole = "MAPPING";
    const QString tooLarge = Quoted(fileName) + QStringLiteral(" is larger than %1 MiB, which no "
                                                               "mapping comes near; give the file "
                                                               "of \"value=viseme\" lines")
                                                    .arg(kMostMappingBytes >> 20);
    try {
        std::optional<platform::InputFile> file;
        Open(file, fileName);
        if (file->Size() > kMostMappingBytes)
            throw ToolFailure(kRole, tooLarge);
        std::optional<QByteArray> text = ReadText(*file, kMostMappingBytes);
        if (!text)
            throw ToolFailure(kRole, tooLarge);
        return std::move(*text);
    } catch (const platform::FileError& error) {
        throw ReadFailure(kRole, fileName, error);
    }
}

TextLines MappingLines(const MappingText& mapping)
{
    if (const auto* lines = std::get_if<QStringList>(&mapping))
        return TextLines::FromLines(*lines);
    return Decoded(std::get<QByteArray>(mapping));
}

ConvertedSource ConvertSource(const QString& fileName, qint64 startOffset,
                              const MappingText& mapping, const ConversionOptions& options,
                              const ReadHook& hook)
{
    return OnSource(fileName, [&](platform::InputFile& file) {
        return Convert(file, startOffset, mapping, options, hook);
    });
}

ConvertedSource ConvertSourceLines(const QString& fileName,
                                   const std::function<ConvertedSource(const TextLines&)>& convert)
{
    return OnSource(fileName,
                    [&](platform::InputFile& file) { return convert(Decoded(SourceText(file))); });
}

TextLines ReadSourceLines(const QString& fileName)
{
    return OnSource(fileName, [](platform::InputFile& file) { return Decoded(SourceText(file)); });
}

void WriteOutput(const QString& fileName, const ConvertedSource& converted)
{
    constexpr const char* kRole = "OUTPUT";
    QString native;
    std::optional<platform::ReplacementFile> file;
    try {
        if (Standard(fileName))
            file.emplace(platform::StandardOutput());
        else
            file.emplace(PathOf(fileName, native));
    } catch (const platform::CreateError& error) {
        throw ToolFailure(kRole, QStringLiteral("cannot create ") + Quoted(fileName, true) +
                                     QStringLiteral(": ") + Cause(error) +
                                     QStringLiteral("; nothing was written"));
    }
    try {
        if (const auto* parts = std::get_if<std::vector<ByteOutputLineList>>(&converted)) {
            Write(*file, std::span<const ByteOutputLineList>(*parts));
        } else if (const auto* bytes = std::get_if<QByteArray>(&converted)) {
            file->Write(std::string_view(bytes->constData(), size_t(bytes->size())));
            file->Commit();
        } else {
            Write(*file, std::span(&std::get<OutputLineList>(converted), 1));
        }
    } catch (const platform::WriteError& error) {
        throw ToolFailure(kRole, QStringLiteral("cannot write ") + Quoted(fileName, true) +
                                     QStringLiteral(": ") + Cause(error) +
                                     (file->Direct() ? QStringLiteral("; part of it may have "
                                                                      "been written")
                                                     : QStringLiteral("; it is as it was")));
    }
}
