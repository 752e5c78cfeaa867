#pragma once

#include <QByteArray>
#include <QMap>

// Files and folders by the bytes of their names, which Qt's file names cannot always carry
// (a name that is not UTF-8). POSIX only.
namespace rawfiles {

// A file's bytes, or "<unreadable>".
QByteArray Read(const QByteArray& path);
// Creates or empties the file and writes the bytes; false when that failed.
bool Write(const QByteArray& path, const QByteArray& content);

// Everything below a folder, by path relative to it: permissions and kind, with a file's
// content or a link's target (links are not followed).
using FolderState = QMap<QByteArray, QByteArray>;
FolderState StateOf(const QByteArray& folder);

// Removes what is below a folder, whatever its names.
void Empty(const QByteArray& folder);

} // namespace rawfiles
