#include "convert/StreamedCheck.h"

#include "convert/CheckState.h"

namespace {

// The next piece of reader as text lines, or empty when it is not all ASCII; lines tells how
// many lines begin in it. A piece that ends in a break holds an empty last line that the
// next piece begins, or, in the last piece, a line of its own.
std::optional<AsciiLines> NextPiece(PieceReader& reader, qsizetype& lines)
{
    QByteArray piece = reader.Next();
    const bool continued = piece.endsWith('\n') && !reader.AtEnd();
    std::optional<AsciiLines> text = AsciiLines::FromAscii(piece);
    if (text)
        lines = text->Count() - (continued && text->Count() > 0 ? 1 : 0);
    return text;
}

} // namespace

std::optional<DiagnosticsSummary>
CheckAsciiFile(const platform::InputFile& file, qint64 begin, const QString& startFrameText,
               const TextLines& mappingText, const AsciiLines& mapping,
               const ConversionOptions& options, ImportTarget target, InfoKept keepInfo,
               const std::function<void(const Diagnostic&)>& found, qsizetype& toldLines)
{
    toldLines = -1;
    PieceReader reader(file, begin, file.Size());
    qsizetype lines = 0;
    std::optional<AsciiLines> piece = NextPiece(reader, lines);
    if (!piece || FindMarkerLine(*piece) < 0)
        return std::nullopt;

    check_detail::CheckState<char> s(mapping, options, target);
    s.keepInfo = keepInfo;
    s.drained = true;
    const auto tell = [&s, &found] {
        for (const Diagnostic& d : s.items)
            found(d);
        s.items.clear();
    };
    s.marker = FindMarkerLine(*piece);
    s.firstRow = FirstRowLine(*piece);
    s.Begin(startFrameText, false, mappingText);
    tell();
    toldLines = 0;
    for (;;) {
        s.source = &*piece;
        s.next = 0;
        while (s.next < lines) {
            s.CheckLines(std::min(lines, s.next + kCheckSlice));
            tell();
        }
        s.lineBase += lines;
        toldLines = s.lineBase;
        if (reader.AtEnd())
            break;
        piece = NextPiece(reader, lines);
        if (!piece)
            return std::nullopt;
    }
    s.Finish();
    tell();
    file.CheckUnchanged();
    return s.summary;
}
