#pragma once

#include <QByteArray>
#include <QFile>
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
