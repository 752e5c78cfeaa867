#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

// The memo a file was dropped on.
enum class DroppedOn {
    Source,  // Source Visemes
    Mapping, // Visemes Match
};

// A dropped file that cannot be taken; what() is the message for the box, in UTF-8.
class DroppedFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The lines a memo takes from a file dropped on it: Source Visemes as orvalen-convert reads a
// SOURCE (UTF-8, a byte that is none taken as U+FFFD, a signature at the start skipped, lines
// broken as TextLines breaks them), Visemes Match as Mapping > Open Mapping reads a mapping
// file. Only regular files: reading a device or a pipe could hold the window for good.
// Throws DroppedFileError.
QStringList ReadDroppedFile(const QString& fileName, DroppedOn memo);
