#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Reads part of a file in pieces of whole lines: each piece but the last ends just after an
// LF, and a line longer than a piece makes the piece longer. Small pieces are read again
// into memory that is still in the processor's caches, where one buffer for a large file
// would cost the system a fresh page for every four kilobytes.
class PieceReader
{
public:
    // From byte begin to byte end (or to the end of the file when end is negative).
    // Throws std::runtime_error when the file cannot be opened.
    PieceReader(const QString& fileName, qint64 begin, qint64 end);

    // The next piece, empty after the last one. Throws std::runtime_error on a read error.
    QByteArray Next();
    // True once the piece that Next returned is the last.
    bool AtEnd() const noexcept { return atEnd_; }

private:
    QFile file_;
    qint64 left_;     // bytes still to read; negative: up to the end of the file
    QByteArray rest_; // bytes read after the last LF of the previous piece
    bool atEnd_ = false;
};

// The place just after the first LF at or after byte at, or -1 when there is none: a place to
// split a file into two parts of whole lines.
qint64 LineStartAfter(const QString& fileName, qint64 at);
