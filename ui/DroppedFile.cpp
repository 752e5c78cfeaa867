/*
 * Turns a dropped file into a memo's lines or into a single message. ReadDroppedFile refuses
 * folders and non-regular files itself, then reads a source through platform::ReadTextFile with
 * the whole-source bound, or a mapping through ReadMappingFile. Any TextFileError, bad_alloc or
 * MappingFileError leaves as a DroppedFileError carrying the text for the box.
 */
#include "ui/DroppedFile.h"

#include "convert/FileExport.h"
#include "convert/MappingFile.h"
#include "convert/TextLines.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFileInfo>

#include <new>

namespace {

[[noreturn]] void Fail(const QString& message)
{
    // toStdString gives UTF-8, the encoding in which the box reads what().
    throw DroppedFileError(message.toStdString());
}

QStringList SourceLines(const QString& fileName, const QString& shown)
{
    using platform::TextFileError;
    try {
        const TextLines lines = TextLines::FromText(
            platform::ReadTextFile(fileName, kMostWholeSourceBytes, platform::NonUtf8::Replaced));
        QStringList list;
        list.reserve(lines.Count());
        for (qsizetype i = 0; i < lines.Count(); ++i)
            list.append(lines[i].toString());
        return list;
    } catch (const TextFileError& error) {
        // Each case with its own message throws through Fail, which never returns, so no case
        // falls into the next; Read and NotUtf8 share the general message below.
        switch (error.WhatFailed()) {
        case TextFileError::Kind::Open:
        case TextFileError::Kind::Folder:
            Fail(QStringLiteral("Cannot open \"%1\": %2. Check that the file is still there and "
                                "that you may read it.")
                     .arg(shown, error.Reason()));
        case TextFileError::Kind::Changed:
            Fail(QStringLiteral("Cannot read \"%1\": it changed while it was read. Drop it again "
                                "once it is complete.")
                     .arg(shown));
        case TextFileError::Kind::TooLarge:
            Fail(QStringLiteral("Cannot take \"%1\" into Source Visemes: %2. Convert it with "
                                "orvalen-convert instead.")
                     .arg(shown, error.Reason()));
        case TextFileError::Kind::Read:
        case TextFileError::Kind::NotUtf8:
            break;
        }
        Fail(QStringLiteral("Cannot read \"%1\": %2. Try again, or copy the file to another "
                            "place first.")
                 .arg(shown, error.Reason()));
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
    // Checked before any opening, so a folder or a device is named for what it is. A name that
    // does not exist passes both checks and fails in the reading that follows.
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
        // The mapping reader's message is passed on as it stands.
        throw DroppedFileError(error.what());
    }
}
