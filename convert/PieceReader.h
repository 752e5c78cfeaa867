#pragma once

#include "switchfile/platform/SystemFile.h"

#include <QByteArray>

#include <functional>
#include <optional>

// Called after each read from a file with the offset where the read ended: tests change the
// file there.
using ReadHook = std::function<void(qint64 end)>;

// Reads part of a regular file in pieces of whole lines: each piece but the last ends just
// after an LF, and a line longer than a piece makes the piece longer. Small pieces are read
// again into memory that is still in the processor's caches, where one buffer for a large file
// would cost the system a fresh page for every four kilobytes. Readers of the same file may
// run on several threads at once.
class PieceReader
{
public:
    // From byte begin to byte end, both within the size the file had when it was opened.
    PieceReader(const platform::InputFile& file, qint64 begin, qint64 end,
                const ReadHook* hook = nullptr);

    // The next piece, empty after the last one. Throws platform::ReadError, and
    // platform::ChangedError when the file ends sooner than it did when it was opened.
    QByteArray Next();
    // True once the piece that Next returned is the last.
    bool AtEnd() const noexcept { return atEnd_; }

private:
    const platform::InputFile& file_;
    qint64 at_;       // where the next read begins
    qint64 end_;      // where reading stops
    QByteArray rest_; // bytes read after the last LF of the previous piece
    bool atEnd_ = false;
    const ReadHook* hook_;
};

// The place just after the first LF at or after byte at of a regular file, or -1 when there
// is none: a place to split it into two parts of whole lines. Throws as PieceReader::Next.
qint64 LineStartAfter(const platform::InputFile& file, qint64 at);

// A regular file's bytes from byte begin to its end, with room after them for the read-ahead of
// text lines. Throws platform::ReadError, and platform::ChangedError when the file changed
// while it was read.
QByteArray ReadToEnd(const platform::InputFile& file, qint64 begin);

// A stream's bytes to its end; empty when there are more than most.
// Throws platform::ReadError.
std::optional<QByteArray> ReadStream(platform::InputFile& file, qint64 most);
