#pragma once

// The Start Frame: the frame that frame 1 becomes.

#include <QString>

// Reads the Start Frame text as a 32-bit integer: leading blanks, an optional sign, then
// decimal digits or hexadecimal digits after "$", "x", "X", "0x" or "0X" (32 bits read as
// two's complement), nothing after. Throws std::runtime_error
// "'<text>' is not a valid integer value" when it is not one.
qint32 ReadStartFrame(const QString& text);

// The start offset from the Start Frame text: 0 when the trimmed text is empty, the
// frame minus one otherwise (in 64 bits, so it never wraps). Throws std::runtime_error
// with the rejection message of ReadStartFrame.
qint64 ReadStartOffset(const QString& startFrameText);
