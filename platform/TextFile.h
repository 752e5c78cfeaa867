#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

// A whole text file read at once: UTF-8, a signature (EF BB BF) at the start skipped (a second
// one is text), bounded in size. "-" reads standard input. Line breaking is the reader's.

namespace platform {

// Why a text file was not read. what() is Reason() in UTF-8.
class TextFileError : public std::runtime_error
{
public:
    enum class Kind {
        Folder,   // the name is a folder's
        Open,     // the system refused to open it; Reason() is the system's
        Read,     // the system failed to read it; Reason() is the system's
        Changed,  // it changed while it was read
        TooLarge, // larger than the bound
        NotUtf8,  // a byte is no part of UTF-8 (Before())
    };
    TextFileError(Kind kind, const QString& reason);
    // NotUtf8: before holds the bytes before the first that is no part of UTF-8.
    TextFileError(const QString& reason, QByteArray before);

    Kind WhatFailed() const noexcept { return kind_; }
    // The system's reason, or what is wrong, as a clause (no full stop).
    const QString& Reason() const noexcept { return reason_; }
    // For NotUtf8: the bytes after the signature up to the first that is no part of UTF-8,
    // from which a reader tells its line.
    const QByteArray& Before() const noexcept { return before_; }

private:
    Kind kind_;
    QString reason_;
    QByteArray before_;
};

// The offset of the first byte that is no part of valid UTF-8, or -1 when all of them are.
qint64 FirstNonUtf8(QByteArrayView bytes);

// The file's bytes after the signature, all of them UTF-8, at most most of them. Throws
// TextFileError.
QByteArray ReadUtf8File(const QString& fileName, qint64 most);

// What becomes of bytes that are no part of UTF-8.
enum class NonUtf8 {
    Refused,  // a TextFileError of kind NotUtf8, as the mapping reader wants
    Replaced, // each becomes U+FFFD, as orvalen-convert reads a SOURCE
};

// The file's text, decoded from UTF-8 after the signature, at most most bytes of it. Throws
// TextFileError.
QString ReadTextFile(const QString& fileName, qint64 most, NonUtf8 nonUtf8 = NonUtf8::Refused);

} // namespace platform
