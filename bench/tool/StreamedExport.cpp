#include "StreamedExport.h"

#include "PieceReader.h"
#include "convert/SideBySide.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace {

// Below this many bytes a second thread costs more than it saves.
constexpr qint64 kSideBySideBytes = qint64(1) << 20;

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

    // The marker line must be in the first piece; pieces are converted one by one until the
    // rows begin, which may be a piece or two later.
    PieceReader reader(fileName, begin, -1);
    qint64 done = begin;
    qsizetype skip = -1;
    do {
        qint64 bytes = 0;
        qsizetype lines = 0;
        const std::optional<AsciiLines> piece = NextPiece(reader, bytes, lines);
        if (!piece || (skip < 0 && FindMarkerLine(*piece) < 0))
            return std::nullopt;
        if (skip < 0)
            skip = FirstRowLine(*piece);
        done += bytes;
        ConvertPiece(*piece, lines, skip, conversion, output);
    } while (skip > 0 && !reader.AtEnd());

    // Every line left is a row: a large rest in two halves side by side.
    const qint64 middle = !reader.AtEnd() && size - done >= kSideBySideBytes
                              ? LineStartAfter(fileName, done + (size - done) / 2)
                              : -1;
    if (middle < 0) {
        if (!ConvertRowPieces(reader, conversion, output))
            return std::nullopt;
        return parts;
    }
    bool firstConverted = false, secondConverted = false;
    ByteOutputLineList second;
    RunSideBySide(
        [&] {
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
