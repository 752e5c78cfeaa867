#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

using FieldList = std::vector<QStringView>;

// Removes every character <= U+0020 from both ends; U+00A0 stays.
inline QStringView Trim(QStringView text) noexcept
{
    const char16_t* begin = text.utf16();
    const char16_t* end = begin + text.size();
    while (begin != end && *begin <= u' ')
        ++begin;
    while (end != begin && end[-1] <= u' ')
        --end;
    return QStringView(begin, end);
}

inline bool IsFieldSeparator(char16_t c) noexcept
{
    return c <= u' ' && (c == u' ' || c == u'\t');
}

// Calls visit(field) for the fields of input in order, separated by runs of TAB and blank
// (no field is empty), until visit returns false. Inline: it runs once per keyframe row.
template <class Visit> void VisitFields(QStringView input, Visit&& visit)
{
    const char16_t* p = input.utf16();
    const char16_t* const end = p + input.size();
    for (;;) {
        while (p != end && IsFieldSeparator(*p))
            ++p;
        if (p == end)
            return;
        const char16_t* const field = p;
        do
            ++p;
        while (p != end && !IsFieldSeparator(*p));
        if (!visit(QStringView(field, p)))
            return;
    }
}

// Empties output, then fills it with the fields of input (VisitFields). Returns their number.
qsizetype Split(QStringView input, FieldList& output);

// The one case-insensitive comparison, used for the marker line and the mapping names:
// Qt's case folding, character by character. Texts of different length never match.
bool SameTextIgnoreCase(QStringView a, QStringView b) noexcept;

// Reads the Start Frame text as a 32-bit integer: leading blanks, an optional sign, then
// decimal digits or hexadecimal digits after "$", "x", "X", "0x" or "0X" (32 bits read as
// two's complement), nothing after. Throws std::runtime_error
// "'<text>' is not a valid integer value" when it is not one.
qint32 ReadStartFrame(const QString& text);

// Reads a frame field: optional sign, digits with an optional decimal separator and more
// digits (at least one digit in all), optional exponent. Empty when the field has any
// other form or its value is too large for a double; a non-zero value too small for a
// double reads as 0.
std::optional<double> ReadFrameNumber(QStringView field, QChar decimalSeparator);

// ReadFrameNumber, then RoundHalfEven: the frame field as an integer. Empty when the field
// is not a number or the rounded value does not fit in 64 bits.
std::optional<qint64> ReadRoundedFrameNumber(QStringView field, QChar decimalSeparator);

// Rounds to the nearest integer, halves to the even one. Empty when the result
// does not fit in 64 bits.
std::optional<qint64> RoundHalfEven(double value) noexcept;
