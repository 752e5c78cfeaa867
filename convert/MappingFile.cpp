#include "convert/MappingFile.h"

#include "convert/TextLines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

constexpr QByteArrayView kSignature("\xEF\xBB\xBF");

QString Shown(const QString& fileName)
{
    return QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
}

// The system's reason as a clause: without the full stop that some reasons end in.
QString Reason(const QFileDevice& file)
{
    QString reason = file.errorString();
    while (reason.endsWith(u'.'))
        reason.chop(1);
    return reason.isEmpty() ? QStringLiteral("unknown error") : reason;
}

[[noreturn]] void Fail(const QString& message)
{
    throw MappingFileError(message.toStdString());
}

// The 1-based line, broken as the memo breaks lines, of the first bytes that are not UTF-8.
// CR and LF are never part of a longer sequence, so lines can be decoded one by one.
qsizetype FirstBadLine(QByteArrayView text)
{
    qsizetype line = 1;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        if (!end && text[i] != '\r' && text[i] != '\n')
            continue;
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString decoded = decoder.decode(text.sliced(start, i - start));
        if (decoder.hasError())
            return line;
        if (end)
            break;
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        ++line;
        start = i + 1;
    }
    return line;
}

} // namespace

std::optional<QStringList> MappingLinesFromBytes(const QByteArray& bytes, qsizetype* badLine)
{
    QByteArrayView text(bytes);
    if (text.startsWith(kSignature))
        text = text.sliced(kSignature.size());
    // The signature is gone; a second one is text, as the tool reads it.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                       QStringConverter::Flag::Stateless);
    QString decoded = decoder.decode(text);
    if (decoder.hasError()) {
        if (badLine)
            *badLine = FirstBadLine(text);
        return std::nullopt;
    }
    const bool endsInBreak =
        !decoded.isEmpty() &&
        (decoded.back() == u'\n' || decoded.back() == u'\r' || decoded.back() == QChar(0x2029));
    const TextLines lines = TextLines::FromText(std::move(decoded));
    QStringList list;
    list.reserve(lines.Count());
    for (qsizetype i = 0; i < lines.Count(); ++i)
        list.append(lines[i].toString());
    if (endsInBreak && !list.isEmpty())
        list.removeLast();
    return list;
}

std::optional<QByteArray> MappingFileBytes(const QStringList& lines, qsizetype* badLine)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        bytes += encoder.encode(lines[i]);
        if (encoder.hasError()) {
            if (badLine)
                *badLine = i + 1;
            return std::nullopt;
        }
        bytes += "\r\n";
    }
    return bytes;
}

QStringList ReadMappingFile(const QString& fileName)
{
    QFile file(fileName);
    if (QFileInfo(fileName).isDir())
        Fail(QStringLiteral("Cannot open the mapping \"%1\": it is a folder. Choose a text file "
                            "of value=viseme lines.")
                 .arg(Shown(fileName)));
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("Cannot open the mapping \"%1\": %2. Check the name and that you "
                            "may read the file.")
                 .arg(Shown(fileName), Reason(file)));
    const auto tooLarge = [&] {
        Fail(QStringLiteral("Cannot open the mapping \"%1\": it is larger than %2 MiB, which no "
                            "mapping comes near. Choose a text file of value=viseme lines.")
                 .arg(Shown(fileName))
                 .arg(kMostMappingFileBytes >> 20));
    };
    if (file.size() > kMostMappingFileBytes)
        tooLarge();
    // A pipe has no size: what it gives is read up to one byte past the limit.
    const QByteArray bytes =
        file.isSequential() ? file.read(kMostMappingFileBytes + 1) : file.readAll();
    if (file.error() != QFileDevice::NoError)
        Fail(QStringLiteral("Cannot read the mapping \"%1\": %2. Try again, or copy the file "
                            "to another place first.")
                 .arg(Shown(fileName), Reason(file)));
    if (bytes.size() > kMostMappingFileBytes)
        tooLarge();
    qsizetype badLine = 0;
    std::optional<QStringList> lines = MappingLinesFromBytes(bytes, &badLine);
    if (!lines)
        Fail(QStringLiteral("Cannot open the mapping \"%1\": line %2 is not UTF-8 text. Save "
                            "the file as UTF-8 in a text editor, then open it again.")
                 .arg(Shown(fileName))
                 .arg(badLine));
    return *std::move(lines);
}

void WriteMappingFile(const QString& fileName, const QStringList& lines)
{
    qsizetype badLine = 0;
    const std::optional<QByteArray> bytes = MappingFileBytes(lines, &badLine);
    if (!bytes)
        Fail(QStringLiteral("Cannot save the mapping to \"%1\": line %2 of Visemes Match holds "
                            "a character that UTF-8 cannot store (half of a surrogate pair). "
                            "Remove it, then save again.")
                 .arg(Shown(fileName))
                 .arg(badLine));
    WriteWholeFile(fileName, *bytes, QStringLiteral("the mapping"));
}

void WriteWholeFile(const QString& fileName, const QByteArray& bytes, const QString& what)
{
    // Written beside and renamed over the old file when complete. Unbuffered: Qt 6.4's commit
    // renames even when flushing its buffer failed, and a file cut short would replace the old.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        Fail(QStringLiteral("Cannot save %1 to \"%2\": %3. Choose another folder or "
                            "file name.")
                 .arg(what, Shown(fileName), Reason(file)));
    const auto failedWrite = [&] {
        // The temporary file goes with the object; the old file stays.
        Fail(QStringLiteral("Cannot save %1 to \"%2\": %3. Nothing was changed; free "
                            "some room or choose another place.")
                 .arg(what, Shown(fileName), Reason(file)));
    };
    // A short write is continued, so that a failure comes with the system's reason.
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            failedWrite();
        done += written;
    }
    if (!file.commit())
        failedWrite();
}
