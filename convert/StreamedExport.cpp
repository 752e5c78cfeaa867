#include "convert/StreamedExport.h"

#include "base/SideBySide.h"
#include "convert/Thresholds.h"
#include "convert/VisemeLookup.h"

#include <algorithm>

namespace {

struct Conversion
{
    qint64 startOffset;
    const ValueLookup<char>& lookup; // built once for every piece
    const ConversionOptions& options;
};

// The next piece of reader as text lines, or empty when it is not all ASCII; bytes tells how
// many bytes of the file it took, lines how many lines begin in it.
std::optional<AsciiLines> NextPiece(PieceReader& reader, qint64& bytes, qsizetype& lines)
{
    QByteArray piece = reader.Next();
    bytes = piece.size();
    // A piece that ends in a break holds an empty last line that the next piece begins (at
    // the end of the file, a line without fields).
    const bool continued = piece.endsWith('\n');
    std::optional<AsciiLines> text = AsciiLines::FromAscii(piece);
    if (text)
        lines = text->Count() - (continued && text->Count() > 0 ? 1 : 0);
    return text;
}

// Converts the lines of a piece that begins at the file's line first, leaving out its first
// skip lines (and counting them off).
void ConvertPiece(const AsciiLines& piece, qsizetype lines, qsizetype first, qsizetype& skip,
                  const Conversion& conversion, ByteOutputLineList& output)
{
    const qsizetype from = std::min(skip, lines);
    skip -= from;
    try {
        ConvertRows(piece, from, lines, conversion.startOffset, conversion.lookup,
                    conversion.options, output);
    } catch (const ConversionError& error) {
        throw error.After(first);
    }
}

// Converts every line of the pieces still in reader, all of them rows; line is the file's line
// where they begin, and becomes the line after them. False when a piece is not all ASCII.
bool ConvertRowPieces(PieceReader& reader, qsizetype& line, const Conversion& conversion,
                      ByteOutputLineList& output)
{
    qsizetype skip = 0;
    while (!reader.AtEnd()) {
        qint64 bytes = 0;
        qsizetype lines = 0;
        const std::optional<AsciiLines> piece = NextPiece(reader, bytes, lines);
        if (!piece)
            return false;
        ConvertPiece(*piece, lines, line, skip, conversion, output);
        line += lines;
    }
    return true;
}

std::optional<std::vector<ByteOutputLineList>> ConvertPieces(const platform::InputFile& file,
                                                             qint64 begin,
                                                             const Conversion& conversion,
                                                             const ReadHook& hook)
{
    const qint64 size = file.Size();
    std::vector<ByteOutputLineList> parts;
    parts.push_back(StartOutput<char>(size));
    ByteOutputLineList& output = parts.front();

    // The marker line must be in the first piece. The rows may begin a piece or two later:
    // pieces are converted one by one until the piece where they begin.
    PieceReader reader(file, begin, size, &hook);
    qint64 done = begin, bytes = 0;
    qsizetype lines = 0, line = 0; // lines in the piece, and the file's line where it begins
    std::optional<AsciiLines> rowsBegin = NextPiece(reader, bytes, lines);
    if (!rowsBegin || FindMarkerLine(*rowsBegin) < 0)
        return std::nullopt;
    qsizetype skip = FirstRowLine(*rowsBegin);
    done += bytes;
    while (skip > lines && !reader.AtEnd()) {
        ConvertPiece(*rowsBegin, lines, line, skip, conversion, output);
        line += lines;
        rowsBegin = NextPiece(reader, bytes, lines);
        if (!rowsBegin)
            return std::nullopt;
        done += bytes;
    }

    // Every line after that piece is a row: a large rest in two halves side by side, the
    // first half beginning with that piece.
    const qint64 middle = !reader.AtEnd() && size - done >= kSideBySideBytes
                              ? LineStartAfter(file, done + (size - done) / 2)
                              : -1;
    if (middle < 0) {
        ConvertPiece(*rowsBegin, lines, line, skip, conversion, output);
        line += lines;
        if (!ConvertRowPieces(reader, line, conversion, output))
            return std::nullopt;
        return parts;
    }
    bool firstConverted = false, secondConverted = false;
    std::optional<ConversionError> secondFailure; // its line counted from the middle
    ByteOutputLineList second;
    RunSideBySide(
        [&] {
            ConvertPiece(*rowsBegin, lines, line, skip, conversion, output);
            line += lines;
            PieceReader firstHalf(file, done, middle, &hook);
            firstConverted = ConvertRowPieces(firstHalf, line, conversion, output);
        },
        [&] {
            ByteOutputLineList own; // on the stack of the thread that fills it
            own.Reserve(size - middle);
            PieceReader secondHalf(file, middle, size, &hook);
            qsizetype secondLine = 0;
            try {
                secondConverted = ConvertRowPieces(secondHalf, secondLine, conversion, own);
            } catch (const ConversionError& error) {
                secondFailure = error; // the first half may hold an earlier one
            }
            second = std::move(own);
        });
    // The first half's failure came first; then a byte beyond ASCII there leaves the whole
    // text to decide which failure is the first.
    if (!firstConverted)
        return std::nullopt;
    if (secondFailure)
        throw secondFailure->After(line);
    if (!secondConverted)
        return std::nullopt;
    parts.push_back(std::move(second));
    return parts;
}

} // namespace

std::optional<std::vector<ByteOutputLineList>>
ConvertAsciiFile(const platform::InputFile& file, qint64 begin, qint64 startOffset,
                 const AsciiLines& mapping, const ConversionOptions& options, const ReadHook& hook)
{
    std::optional<std::vector<ByteOutputLineList>> parts;
    try {
        const ValueLookup<char> lookup(mapping, options);
        parts = ConvertPieces(file, begin, Conversion{startOffset, lookup, options}, hook);
    } catch (const ConversionError&) {
        file.CheckUnchanged(); // a row cut in two by a change is no fault of the text
        throw;
    }
    if (parts)
        file.CheckUnchanged();
    return parts;
}
