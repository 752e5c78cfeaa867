#pragma once

#include <QString>

// The text shown for a failure that escapes a command: its message with a full stop added,
// unless the message is empty or already ends in a character at or below "." (punctuation,
// blanks, controls).
QString ErrorBoxText(const QString& message);
