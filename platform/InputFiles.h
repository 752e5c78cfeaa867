#pragma once

#include "platform/SystemFile.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// Input files as a run reads them: each through one opening, a regular file at offsets (in
// pieces, or whole), anything else once as a stream; a file that changes while it is read is
// a failure (platform::ChangedError), not a text.

namespace platform {

// The size of one piece of a file read in pieces.
inline constexpr qint64 kPieceBytes = qint64(256) << 10;

// The name of standard input or output on a command line.
inline constexpr QStringView kStandardStream = u"-";
// Whether a name reads the process's standard input: "-", or one of the names the system
// gives it (/dev/stdin, /dev/fd/0, /proc/self/fd/0).
bool NamesStandardInput(const QString& fileName);

// Opens a file for reading; "-" is standard input. Throws OpenError.
void OpenInput(std::optional<InputFile>& file, const QString& fileName);

// Whether OpenInput would open the file, taking nothing from it: a stream (standard input, a
// fifo, a device) is taken to open without being opened, as opening a fifo waits for its
// writer and a second opening would miss what the first was given.
bool OpensForReading(const QString& fileName);

} // namespace platform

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

// A regular file's bytes from byte begin to its end, with kReadAheadUnits (base/Compiler.h) after
// them. Throws platform::ReadError, and platform::ChangedError when the file changed while it was
// read.
QByteArray ReadToEnd(const platform::InputFile& file, qint64 begin);

// A stream's bytes to its end; empty when there are more than most.
// Throws platform::ReadError.
std::optional<QByteArray> ReadStream(platform::InputFile& file, qint64 most);

// The size of the UTF-8 signature (EF BB BF) at the start of a regular file: 3 or 0.
qint64 SignatureSize(const platform::InputFile& file);

// A whole file's bytes without a UTF-8 signature; empty when a stream gives more than most
// bytes. Throws as ReadToEnd and ReadStream.
std::optional<QByteArray> ReadWithoutSignature(platform::InputFile& file, qint64 most);
