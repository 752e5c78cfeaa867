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

// Converts the lines of the pieces from reader into output; with findRows, the rows begin
// where FirstRowLine of the first piece says, otherwise every line is a row. False when a
// piece is not all ASCII or, with findRows, the first piece has no marker line.
bool ConvertPieces(PieceReader& reader, bool findRows, const Conversion& conversion,
                   ByteOutputLineList& output)
{
    qsizetype skip = 0; // lines before the rows that later pieces still hold
    for (bool first = true; !reader.AtEnd(); first = false) {
        QByteArray bytes = reader.Next();
        // A piece that ends in a break holds an empty last line that the next piece begins.
        const bool continued = !reader.AtEnd() && bytes.endsWith('\n');
        const std::optional<AsciiLines> piece = AsciiLines::FromAscii(bytes);
        if (!piece)
            return false;
        const qsizetype lines = piece->Count() - (continued && piece->Count() > 0 ? 1 : 0);
        if (first && findRows) {
            if (FindMarkerLine(*piece) < 0)
                return false;
            skip = FirstRowLine(*piece);
        }
        const qsizetype from = std::min(skip, lines);
        skip -= from;
        ConvertRows(*piece, from, lines, conversion.startOffset, conversion.mapping,
                    conversion.options, output);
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
    ByteOutputLineList output = StartOutput<char>(size);
    const qint64 middle = size - begin >= kSideBySideBytes
                              ? LineStartAfter(fileName, begin + (size - begin) / 2)
                              : -1;
    if (middle < 0) {
        PieceReader reader(fileName, begin, -1);
        if (!ConvertPieces(reader, true, conversion, output))
            return std::nullopt;
        std::vector<ByteOutputLineList> parts;
        parts.push_back(std::move(output));
        return parts;
    }
    // The second half's lines are all rows when the marker is in the first piece; when it is
    // not, the whole text decides and the second half's work is dropped, errors included.
    bool firstConverted = false, secondConverted = false;
    ByteOutputLineList second;
    std::exception_ptr secondFailure;
    RunSideBySide(
        [&] {
            PieceReader reader(fileName, begin, middle);
            firstConverted = ConvertPieces(reader, true, conversion, output);
        },
        [&] {
            try {
                ByteOutputLineList own; // on the stack of the thread that fills it
                own.Reserve(size - middle);
                PieceReader reader(fileName, middle, -1);
                secondConverted = ConvertPieces(reader, false, conversion, own);
                second = std::move(own);
            } catch (...) {
                secondFailure = std::current_exception();
            }
        });
    if (!firstConverted)
        return std::nullopt;
    if (secondFailure)
        std::rethrow_exception(secondFailure);
    if (!secondConverted)
        return std::nullopt;
    std::vector<ByteOutputLineList> parts;
    parts.push_back(std::move(output));
    parts.push_back(std::move(second));
    return parts;
}
