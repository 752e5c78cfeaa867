/*
 * Turns a source file and a mapping into converted parts, or into decoded lines for the check.
 * ConvertFile first tries the piecewise ASCII export on a regular file. It falls back to reading
 * the whole text, which is converted as ASCII when both texts are ASCII and as UTF-16 lines
 * otherwise. ReadFileForCheck follows the same order for the check.
 */
#include "convert/FileExport.h"

#include "base/LargePages.h"
#include "convert/StreamedExport.h"

#include <QStringDecoder>

namespace {

// The source's whole text, as the export and the check read it.
QByteArray SourceText(platform::InputFile& source, qint64 mostStreamBytes)
{
    std::optional<QByteArray> text = ReadWithoutSignature(source, mostStreamBytes);
    // When no text comes back, StreamTooLarge is thrown, and the callers here let it propagate.
    if (!text)
        throw StreamTooLarge();
    return std::move(*text);
}

} // namespace

std::optional<AsciiLines> AsciiMappingLines(const MappingText& mapping)
{
    // Lines already given are checked as they stand, and raw bytes are checked as a whole.
    if (const auto* lines = std::get_if<QStringList>(&mapping))
        return AsciiLines::FromAsciiLines(*lines);
    QByteArray bytes = std::get<QByteArray>(mapping);
    return AsciiLines::FromAscii(bytes);
}

ConvertedSource ConvertFile(platform::InputFile& source, qint64 startOffset,
                            const MappingText& mapping, const ConversionOptions& options,
                            qint64 mostStreamBytes, const ReadHook& hook)
{
    const std::optional<AsciiLines> asciiMapping = AsciiMappingLines(mapping);
    // An empty result from ConvertAsciiFile falls through to reading the whole text below.
    if (asciiMapping && source.Regular()) {
        if (auto parts = ConvertAsciiFile(source, SignatureSize(source), startOffset, *asciiMapping,
                                          options, hook))
            return std::move(*parts);
    }
    // The whole text at once: the marker line lies further down, the texts are not ASCII, or
    // the source is a stream.
    QByteArray text = SourceText(source, mostStreamBytes);
    if (asciiMapping) {
        // The one result becomes the only part, the same shape that ConvertAsciiFile returns.
        if (const std::optional<AsciiLines> asciiSource = AsciiLines::FromAscii(text)) {
            std::vector<ByteOutputLineList> parts;
            parts.push_back(ConvertTimeRemap(*asciiSource, startOffset, *asciiMapping, options));
            return parts;
        }
    }
    // Anything else is decoded to UTF-16, even when only one side is not ASCII.
    return ConvertTimeRemap(DecodedLines(text), startOffset, MappingLines(mapping), options);
}

TextLines DecodedLines(const QByteArray& bytes)
{
    // UTF-16 never needs more units than UTF-8 has bytes; TextLines adds its read-ahead.
    QString text(bytes.size() + kReadAheadUnits, Qt::Uninitialized);
    platform::PreferLargePages(text.constData(), size_t(text.size()) * sizeof(QChar));
    // ConvertInitialBom keeps a leading U+FEFF in the text instead of dropping it.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    // appendToBuffer returns the end of what it wrote, so "é\n" (3 bytes) leaves 2 units, and the
    // spare units are cut off.
    text.truncate(decoder.appendToBuffer(text.data(), bytes) - text.constData());
    return TextLines::FromText(std::move(text));
}

TextLines MappingLines(const MappingText& mapping)
{
    if (const auto* lines = std::get_if<QStringList>(&mapping))
        return TextLines::FromLines(*lines);
    return DecodedLines(std::get<QByteArray>(mapping));
}

TextLines ReadFileLines(platform::InputFile& source, qint64 mostStreamBytes)
{
    return DecodedLines(SourceText(source, mostStreamBytes));
}

void ReadFileForCheck(platform::InputFile& source, qint64 mostStreamBytes,
                      const std::function<bool(const platform::InputFile&, qint64)>& pieces,
                      const std::function<void(const TextLines&)>& whole)
{
    // Streams never reach pieces, and a false from pieces also leads to the whole read.
    if (source.Regular() && pieces(source, SignatureSize(source)))
        return;
    whole(DecodedLines(SourceText(source, mostStreamBytes)));
}
