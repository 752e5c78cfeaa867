#include "ui/DroppedFile.h"

#include "base/CodeUnits.h"
#include "convert/MappingFile.h"
#include "convert/PieceReader.h"
#include "convert/TextLines.h"
#include "switchfile/platform/SystemFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <new>

namespace {

constexpr QByteArrayView kSignature("\xEF\xBB\xBF");

[[noreturn]] void Fail(const QString& message)
{
    throw DroppedFileError(message.toStdString());
}

QString Cause(const std::exception& error)
{
    QString cause = QString::fromUtf8(error.what());
    while (cause.endsWith(u'.'))
        cause.chop(1);
    return cause;
}

QStringList SourceLines(const QString& fileName, const QString& shown)
{
    try {
        const QString native = QDir::toNativeSeparators(fileName);
        const platform::InputFile file(UnitsOf(native));
        const QByteArray bytes = ReadToEnd(file, 0);
        QByteArrayView text(bytes);
        if (text.startsWith(kSignature))
            text = text.sliced(kSignature.size());
        // The signature is gone; a second one is text, as the tool reads it.
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        const TextLines lines = TextLines::FromText(decoder.decode(text));
        QStringList list;
        list.reserve(lines.Count());
        for (qsizetype i = 0; i < lines.Count(); ++i)
            list.append(lines[i].toString());
        return list;
    } catch (const platform::OpenError& error) {
        Fail(QStringLiteral("Cannot open \"%1\": %2. Check that the file is still there and that "
                            "you may read it.")
                 .arg(shown, Cause(error)));
    } catch (const platform::ChangedError&) {
        Fail(QStringLiteral("Cannot read \"%1\": it changed while it was read. Drop it again once "
                            "it is complete.")
                 .arg(shown));
    } catch (const platform::FileError& error) {
        Fail(QStringLiteral("Cannot read \"%1\": %2. Try again, or copy the file to another "
                            "place first.")
                 .arg(shown, Cause(error)));
    } catch (const std::bad_alloc&) {
        Fail(QStringLiteral("Cannot take \"%1\" into Source Visemes: it is too large for the "
                            "memory available. Convert it with orvalen-convert instead.")
                 .arg(shown));
    }
}

} // namespace

QStringList ReadDroppedFile(const QString& fileName, DroppedOn memo)
{
    const QFileInfo info(fileName);
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    const QString memoName = memo == DroppedOn::Source ? QStringLiteral("Source Visemes")
                                                       : QStringLiteral("Visemes Match");
    if (info.isDir())
        Fail(QStringLiteral("Cannot take \"%1\" into %2: it is a folder. Drop a text file.")
                 .arg(shown, memoName));
    if (info.exists() && !info.isFile())
        Fail(QStringLiteral("Cannot take \"%1\" into %2: it is not a regular file (a device or a "
                            "pipe). Save its text to a file and drop that.")
                 .arg(shown, memoName));
    if (memo == DroppedOn::Source)
        return SourceLines(fileName, shown);
    try {
        return ReadMappingFile(fileName);
    } catch (const MappingFileError& error) {
        throw DroppedFileError(error.what());
    }
}
