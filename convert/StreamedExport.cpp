#include "convert/StreamedExport.h"

#include "base/SideBySide.h"
#include "convert/PieceReader.h"
#include "convert/Thresholds.h"

#include <QFileInfo>

#include <algorithm>

namespace {

struct Conversion
{
    qint64 startOffset;
    const AsciiLines& mapping;
    const ConversionOptions& options;
};

// The next piece of reader as text lines, or empty when it is not all ASCII; bytes tells how
// many bytes of the file it took.
std::optional<AsciiLines> NextPiece(PieceReader& reader, qint64& bytes, qsizetype& lines)
{
    QByteArray piece = reader.Next();
    bytes = piece.size();
    // A piece that ends in a break holds an empty last line that the next piece begins.
    const bool continued = !reader.AtEnd() && piece.endsWith('\n');
    std::optional<AsciiLines> text = AsciiLines::FromAscii(piece);
    if (text)
        lines = text->Count() - (continued && text->Count() > 0 ? 1 : 0);
    return text;
}

// Converts the lines of a piece, leaving out the first skip ones (and counting them off).
void ConvertPiece(const AsciiLines& piece, qsizetype lines, qsizetype& skip,
                  const Conversion& conversion, ByteOutputLineList& output)
{
    const qsizetype from = std::min(skip, lines);
    skip -= from;
    ConvertRows(piece, from, lines, conversion.startOffset, conversion.mapping, conversion.options,
                output);
}

// Converts every line of the pieces still in reader, all of them rows. False when a piece is
// not all ASCII.
bool ConvertRowPieces(PieceReader& reader, const Conversion& conversion, ByteOutputLineList& output)
{
    qsizetype skip = 0;
    while (!reader.AtEnd()) {
        qint64 bytes = 0;
        qsizetype lines = 0;
        const std::optional<AsciiLines> piece = NextPiece(reader, bytes, lines);
        if (!piece)
            return false;
        ConvertPiece(*piece, lines, skip, conversion, output);
    }
    return true;
}

} // namespace

std::optional<std::vector<ByteOutputLineList>> ConvertAsciiFile(const QString& fileName,
                                                                qint64 begin, qint64 startOffset,
                                                                const AsciiLines& mapping,
                                                                const ConversionOptions& options)
{
    const Conversion conversion{startOffset, mapping, options};
    const qint64 size = QFileInfo(fileName).size();
    std::vector<ByteOutputLineList> parts;
    parts.push_back(StartOutput<char>(size));
    ByteOutputLineList& output = parts.front();

    // The marker line must be in the first piece. The rows may begin a piece or two later:
    // pieces are converted one by one until the piece where they begin.
    PieceReader reader(fileName, begin, -1);
    qint64 done = begin, bytes = 0;
    qsizetype lines = 0;
    std::optional<AsciiLines> rowsBegin = NextPiece(reader, bytes, lines);
    if (!rowsBegin || FindMarkerLine(*rowsBegin) < 0)
        return std::nullopt;
    qsizetype skip = FirstRowLine(*rowsBegin);
    done += bytes;
    while (skip > lines && !reader.AtEnd()) {
        ConvertPiece(*rowsBegin, lines, skip, conversion, output);
        rowsBegin = NextPiece(reader, bytes, lines);
        if (!rowsBegin)
            return std::nullopt;
        done += bytes;
    }

    // Every line after that piece is a row: a large rest in two halves side by side, the
    // first half beginning with that piece.
    const qint64 middle = !reader.AtEnd() && size - done >= kSideBySideBytes
                              ? LineStartAfter(fileName, done + (size - done) / 2)
                              : -1;
    if (middle < 0) {
        ConvertPiece(*rowsBegin, lines, skip, conversion, output);
        if (!ConvertRowPieces(reader, conversion, output))
            return std::nullopt;
        return parts;
    }
    bool firstConverted = false, secondConverted = false;
    ByteOutputLineList second;
    RunSideBySide(
        [&] {
            ConvertPiece(*rowsBegin, lines, skip, conversion, output);
            PieceReader firstHalf(fileName, done, middle);
            firstConverted = ConvertRowPieces(firstHalf, conversion, output);
        },
        [&] {
            ByteOutputLineList own; // on the stack of the thread that fills it
            own.Reserve(size - middle);
            PieceReader secondHalf(fileName, middle, -1);
            secondConverted = ConvertRowPieces(secondHalf, conversion, own);
            second = std::move(own);
        });
    if (!firstConverted || !secondConverted)
        return std::nullopt;
    parts.push_back(std::move(second));
    return parts;
}
