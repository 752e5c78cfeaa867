/*
 * Reads a byte range of a file in pieces that end just after an LF. The bytes after a piece's last
 * LF are kept in rest_ and begin the next piece. LineStartAfter finds places where a file can be
 * split into such ranges.
 */
#include "convert/PieceReader.h"

#include "convert/Thresholds.h"

#include <stdexcept>

namespace {
constexpr qint64 kReadAheadRoom = 64;
} // namespace

PieceReader::PieceReader(const QString& fileName, qint64 begin, qint64 end)
    : file_(fileName), left_(end < 0 ? -1 : end - begin)
{
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !file_.seek(begin))
        throw std::runtime_error("Cannot open file");
}

QByteArray PieceReader::Next()
{
    QByteArray piece = std::move(rest_);
    rest_ = QByteArray();
    while (!atEnd_) {
        const qint64 wanted = left_ < 0 ? kPieceBytes : std::min(left_, kPieceBytes);
        const qsizetype old = piece.size();
        // Room for the read-ahead that text lines add, so that they need not copy the piece.
        piece.reserve(old + wanted + kReadAheadRoom);
        piece.resize(old + wanted);
        const qint64 got = wanted > 0 ? file_.read(piece.data() + old, wanted) : 0;
        if (got < 0)
            throw std::runtime_error("Cannot read file");
        piece.truncate(old + got);
        if (left_ >= 0)
            left_ -= got;
        // At the end, the bytes held so far are the last piece, a final line without an LF
        // included; after that, every call returns empty.
        if (got == 0) {
            atEnd_ = true;
            break;
        }
        // Only an LF among the new bytes can be found here, since the carried bytes hold none;
        // without one, the loop reads again and the piece grows.
        const qsizetype lastBreak = piece.lastIndexOf('\n');
        if (lastBreak >= old) {
            rest_ = piece.sliced(lastBreak + 1);
            piece.truncate(lastBreak + 1);
            return piece;
        }
    }
    return piece;
}

qint64 LineStartAfter(const QString& fileName, qint64 at)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !file.seek(at))
        return -1;
    for (qint64 position = at;;) {
        const QByteArray bytes = file.read(4096);
        if (bytes.isEmpty())
            return -1;
        // For at = 100 and an LF at index 10 of the first block, this gives 111.
        if (const qsizetype lf = bytes.indexOf('\n'); lf >= 0)
            return position + lf + 1;
        position += bytes.size();
    }
}
