#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

using FieldList = std::vector<QStringView>;

// Removes every character <= U+0020 from both ends; U+00A0 stays.
QStringView Trim(QStringView text);

// Empties output, then fills it with the fields of input, separated by runs of TAB
// and blank. Returns the number of fields.
qsizetype Split(QStringView input, FieldList& output);

// The one case-insensitive comparison used for the marker line and the mapping names.
// Texts of different length never match.
bool SameTextIgnoreCase(QStringView a, QStringView b);

// Reads the Start Frame text as a 32-bit integer (decimal or $/x/0x hexadecimal).
// Throws std::runtime_error "'<text>' is not a valid integer value" when it is not one.
qint32 ReadStartFrame(const QString& text);

// Reads a frame field as a decimal number with the given decimal separator.
// Empty when the field is not a number or too large for a double.
std::optional<double> ReadFrameNumber(QStringView field, QChar decimalSeparator);

// Rounds to the nearest integer, halves to the even one. Empty when the result
// does not fit in 64 bits.
std::optional<qint64> RoundHalfEven(double value);
