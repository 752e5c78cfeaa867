/*
 * Reads a whole file into memory within a byte bound and turns each failure into a TextFileError
 * of a matching kind. ReadBytes opens, checks the size, reads and maps the platform's errors.
 * ReadUtf8File then checks the bytes with FirstNonUtf8 and, at a bad byte, throws with the valid
 * bytes before it. ReadTextFile decodes to a QString, either through that check or straight from
 * ReadBytes.
 */
#include "platform/TextFile.h"

#include "platform/InputFiles.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <optional>

namespace platform {

TextFileError::TextFileError(Kind kind, const QString& reason)
    : std::runtime_error(reason.toStdString()), kind_(kind), reason_(reason)
{}

TextFileError::TextFileError(const QString& reason, QByteArray before)
    : std::runtime_error(reason.toStdString()), kind_(Kind::NotUtf8), reason_(reason),
      before_(std::move(before))
{}

// A lead byte fixes the sequence length and the range its second byte must fall in, which rules
// out overlong forms, surrogates and values above U+10FFFF. For example, E0 80 80 fails at offset
// 0 because 80 is below A0. The offset returned is always that of the lead byte.
qint64 FirstNonUtf8(QByteArrayView bytes)
{
    const auto at = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    for (qsizetype i = 0; i < bytes.size();) {
        const unsigned char first = at(i);
        if (first < 0x80) {
            ++i;
            continue;
        }
        qsizetype length = 0;
        unsigned char low = 0x80, high = 0xBF; // the second byte's range
        if (first >= 0xC2 && first <= 0xDF) {
            length = 2;
        } else if (first >= 0xE0 && first <= 0xEF) {
            length = 3;
            low = first == 0xE0 ? 0xA0 : 0x80;  // overlong below
            high = first == 0xED ? 0x9F : 0xBF; // surrogates above
        } else if (first >= 0xF0 && first <= 0xF4) {
            length = 4;
            low = first == 0xF0 ? 0x90 : 0x80;
            high = first == 0xF4 ? 0x8F : 0xBF;
        } else {
            return i;
        }
        // A sequence cut short by the end of the bytes also fails at its lead byte.
        if (bytes.size() - i < length || at(i + 1) < low || at(i + 1) > high)
            return i;
        for (qsizetype k = 2; k < length; ++k) {
            if ((at(i + k) & 0xC0) != 0x80)
                return i;
        }
        i += length;
    }
    return -1;
}

namespace {

// The file's bytes after the signature, at most most of them.
QByteArray ReadBytes(const QString& fileName, qint64 most)
{
    using Kind = TextFileError::Kind;
    const auto reason = [](const std::exception& error) { return QString::fromUtf8(error.what()); };
    const QString tooLarge = QStringLiteral("it is larger than %1 MiB").arg(most >> 20);
    std::optional<QByteArray> bytes;
    try {
        std::optional<InputFile> file;
        try {
            OpenInput(file, fileName);
        } catch (const OpenError& error) {
            // Folder is told apart only after opening has failed, and never for the standard
            // stream.
            if (fileName != kStandardStream && QFileInfo(fileName).isDir())
                throw TextFileError(Kind::Folder, reason(error));
            throw TextFileError(Kind::Open, reason(error));
        }
        if (file->Size() > most)
            throw TextFileError(Kind::TooLarge, tooLarge);
        bytes = ReadWithoutSignature(*file, most);
    } catch (const ChangedError& error) {
        throw TextFileError(Kind::Changed, reason(error));
    } catch (const FileError& error) {
        throw TextFileError(Kind::Read, reason(error));
    }
    // An empty result from ReadWithoutSignature is reported as TooLarge, like the size check
    // before it.
    if (!bytes)
        throw TextFileError(Kind::TooLarge, tooLarge);
    return *std::move(bytes);
}

} // namespace

QByteArray ReadUtf8File(const QString& fileName, qint64 most)
{
    QByteArray bytes = ReadBytes(fileName, most);
    if (const qint64 bad = FirstNonUtf8(bytes); bad >= 0) {
        // The kept bytes let a reader count lines up to the bad byte.
        bytes.truncate(bad);
        throw TextFileError(QStringLiteral("it is not UTF-8 text"), std::move(bytes));
    }
    return bytes;
}

QString ReadTextFile(const QString& fileName, qint64 most, NonUtf8 nonUtf8)
{
    // The signature is gone; one more is text.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                       QStringConverter::Flag::Stateless);
    // With Replaced the bytes go unchecked, and the decoder turns invalid sequences into U+FFFD.
    // ConvertInitialBom keeps a further signature as text.
    return decoder.decode(nonUtf8 == NonUtf8::Refused ? ReadUtf8File(fileName, most)
                                                      : ReadBytes(fileName, most));
}

} // namespace platform
