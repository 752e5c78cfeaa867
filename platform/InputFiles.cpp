/*
 * Reads input files and standard input as bytes for line-oriented parsing. OpenInput and
 * OpensForReading pick the standard stream or a named file. PieceReader::Next hands out pieces
 * that end just after an LF, carrying each tail over to the next call in rest_. ReadToEnd and
 * ReadStream read whole inputs, with ReadWithoutSignature choosing between them and dropping a
 * leading UTF-8 signature. Buffers leave kReadAheadUnits of spare room past the data.
 */
#include "platform/InputFiles.h"

#include "base/CodeUnits.h"
#include "base/Compiler.h"
#include "base/LargePages.h"
#include "platform/CodePages.h"

#include <QDir>

#include <algorithm>
#include <string_view>

using platform::kPieceBytes;

namespace platform {

bool NamesStandardInput(const QString& fileName)
{
#if defined(_WIN32)
    return fileName == kStandardStream;
#else
    // Besides the stream name, these paths are also taken as standard input.
    return fileName == kStandardStream || fileName == u"/dev/stdin" || fileName == u"/dev/fd/0" ||
           fileName == u"/proc/self/fd/0";
#endif
}

void OpenInput(std::optional<InputFile>& file, const QString& fileName)
{
    if (fileName == kStandardStream) {
        file.emplace(StandardInput());
        return;
    }
    // The named file is opened by its path with native separators, and is held in the caller's
    // optional.
    const QString native = QDir::toNativeSeparators(fileName);
    file.emplace(UnitsOf(native));
}

bool OpensForReading(const QString& fileName)
{
    if (fileName == kStandardStream)
        return true;
    const QString native = QDir::toNativeSeparators(fileName);
    const std::optional<FileIdentity> identity = IdentityOf(UnitsOf(native));
    if (!identity)
        return false;
    // A stream is reported readable without being opened.
    if (identity->stream)
        return true;
    // Any other file counts as readable only if it actually opens; the trial InputFile is dropped
    // at the end of the try block.
    try {
        std::optional<InputFile> file;
        OpenInput(file, fileName);
        return true;
    } catch (const OpenError&) {
        return false;
    }
}

} // namespace platform

PieceReader::PieceReader(const platform::InputFile& file, qint64 begin, qint64 end,
                         const ReadHook* hook)
    : file_(file), at_(begin), end_(end), hook_(hook)
{}

QByteArray PieceReader::Next()
{
    // A tail left by the last call holds no LF, so it starts the piece and more bytes are read
    // onto it.
    QByteArray piece = std::move(rest_);
    rest_ = QByteArray();
    while (at_ < end_) {
        // Example: with 10 bytes left and kPieceBytes larger than that, wanted is 10 and this is
        // the last read.
        const qint64 wanted = std::min(end_ - at_, kPieceBytes);
        const qsizetype old = piece.size();
        // Room for the read-ahead that text lines add, so that they need not copy the piece.
        // A line longer than a piece grows it by halves, so the copies add up to its size.
        const qsizetype room = old + wanted + kReadAheadUnits;
        if (piece.capacity() < room)
            piece.reserve(std::max(room, old + old / 2));
        piece.resize(old + wanted);
        file_.ReadAt(at_, piece.data() + old, size_t(wanted));
        at_ += wanted;
        // The hook sees the file position after each read.
        if (hook_ && *hook_)
            (*hook_)(at_);
        // Only the new bytes: those before hold no LF, and a long line would otherwise be
        // searched again at every read.
        const size_t lastBreak =
            std::string_view(piece.constData() + old, size_t(wanted)).rfind('\n');
        if (lastBreak != std::string_view::npos) {
            // The piece ends just past the last LF, and the rest waits for the next call. A piece
            // without an LF is only returned at end_.
            const qsizetype end = old + qsizetype(lastBreak) + 1;
            rest_ = piece.sliced(end);
            piece.truncate(end);
            break;
        }
    }
    // The reader is at its end only when the range is read and no tail is pending.
    atEnd_ = at_ == end_ && rest_.isEmpty();
    return piece;
}

qint64 LineStartAfter(const platform::InputFile& file, qint64 at)
{
    char bytes[4096];
    for (qint64 position = at; position < file.Size();) {
        const qint64 count = std::min<qint64>(sizeof bytes, file.Size() - position);
        file.ReadAt(position, bytes, size_t(count));
        if (const size_t lf = std::string_view(bytes, size_t(count)).find('\n');
            lf != std::string_view::npos)
            return position + qint64(lf) + 1;
        position += count;
    }
    // No LF between at and the end of the file.
    return -1;
}

QByteArray ReadToEnd(const platform::InputFile& file, qint64 begin)
{
    // Read, not mapped: a file that shrinks while it is read would end a mapping's reader
    // with a bus error. The room for reading ahead is there from the start.
    const qint64 size = std::max<qint64>(file.Size() - begin, 0);
    // A begin past the end gives size 0, and nothing is read.
    QByteArray bytes(size + kReadAheadUnits, Qt::Uninitialized);
    platform::PreferLargePages(bytes.constData(), size_t(bytes.size()));
    file.ReadAt(begin, bytes.data(), size_t(size));
    bytes.truncate(size);
    // Runs only after the read, so a change during the read is caught.
    file.CheckUnchanged();
    return bytes;
}

std::optional<QByteArray> ReadStream(platform::InputFile& file, qint64 most)
{
    QByteArray bytes;
    for (;;) {
        const qsizetype old = bytes.size();
        // Capacity about doubles, but is capped near most plus one piece, so a stream just over
        // most is not buffered twice over.
        if (bytes.capacity() - old < kPieceBytes)
            bytes.reserve(std::max(old + kPieceBytes, std::min(2 * old, most + kPieceBytes)));
        bytes.resize(old + kPieceBytes);
        const size_t got = file.Read(bytes.data() + old, size_t(kPieceBytes));
        bytes.truncate(old + qsizetype(got));
        // A stream longer than most fails at once, before it is read to its end.
        if (bytes.size() > most)
            return std::nullopt;
        if (got == 0)
            return bytes;
    }
}

qint64 SignatureSize(const platform::InputFile& file)
{
    constexpr std::string_view kSignature = platform::Preamble(platform::kUtf8CodePage);
    char start[kSignature.size()];
    // Files shorter than the three signature bytes have none.
    if (file.Size() < qint64(kSignature.size()))
        return 0;
    file.ReadAt(0, start, kSignature.size());
    return std::string_view(start, kSignature.size()) == kSignature ? qint64(kSignature.size()) : 0;
}

std::optional<QByteArray> ReadWithoutSignature(platform::InputFile& file, qint64 most)
{
    // Regular files are read from just past the signature, without the limit most. For streams,
    // most counts the signature bytes too.
    if (file.Regular())
        return ReadToEnd(file, SignatureSize(file));
    std::optional<QByteArray> bytes = ReadStream(file, most);
    constexpr std::string_view kSignature = platform::Preamble(platform::kUtf8CodePage);
    if (bytes && bytes->startsWith(QByteArrayView(kSignature.data(), qsizetype(kSignature.size()))))
        bytes->remove(0, qsizetype(kSignature.size()));
    return bytes;
}
