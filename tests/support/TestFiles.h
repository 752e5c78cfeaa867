#pragma once

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

// A file's bytes; "<unreadable>" when it cannot be read, so that a missing file never
// passes for an empty one.
inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Replaces the file with these bytes; false when that failed.
inline bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// Everything below a folder: kind, permissions and content; links are not followed.
inline QMap<QString, QByteArray> Snapshot(const QString& root)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QByteArray state = QByteArray::number(int(info.permissions()), 16) + ' ';
        if (info.isSymLink())
            state += "link " + QFile::encodeName(info.symLinkTarget());
        else if (info.isDir())
            state += "folder";
        else
            state += "file " + ReadAll(path);
        entries.insert(path.mid(root.size()), state);
    }
    return entries;
}
