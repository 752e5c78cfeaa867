/*
 * Reads the decimal separator from the system locale and tells why a separator given by a user
 * cannot serve frame numbers. FromSystemLocale keeps the default "." unless the locale's decimal
 * point is exactly one UTF-16 unit. DecimalSeparatorProblem tests in a fixed order and returns the
 * first reason it finds, or an empty string.
 */
#include "convert/FormatSettings.h"

#include <QLocale>

FormatSettings FormatSettings::FromSystemLocale()
{
    const QString point = QLocale::system().decimalPoint();
    FormatSettings settings;
    // A decimal point of two or more units cannot be held in one QChar, so the default stays.
    if (point.size() == 1)
        settings.decimalSeparator = point.front();
    return settings;
}

QString DecimalSeparatorProblem(QStringView separator)
{
    const QString advice = QStringLiteral("Give one character such as \".\" or \",\".");
    // The surrogate pair is tested before the length, so one character beyond U+FFFF gets its own
    // reason instead of "exactly one character". The frame reader compares a single UTF-16 unit
    // against the separator.
    if (separator.size() == 2 && separator[0].isHighSurrogate() && separator[1].isLowSurrogate())
        return QStringLiteral("The decimal separator is one character, but beyond U+FFFF, where "
                              "frame numbers cannot take it. ") +
               advice;
    if (separator.size() != 1)
        return QStringLiteral("The decimal separator must be exactly one character. ") + advice;
    const char16_t c = separator.front().unicode();
    // Each rejected character already has a meaning in the frame grammar or between fields. "," or
    // "." passes every test and returns empty.
    if (c >= u'0' && c <= u'9')
        return QStringLiteral("A digit cannot be the decimal separator: frame numbers are made "
                              "of digits. ") +
               advice;
    if (c == u'+' || c == u'-')
        return QStringLiteral("\"+\" and \"-\" cannot be the decimal separator: they are the "
                              "signs of frame numbers and exponents. ") +
               advice;
    if (c == u'e' || c == u'E')
        return QStringLiteral("\"e\" and \"E\" cannot be the decimal separator: they start the "
                              "exponent of a frame number. ") +
               advice;
    if (c == u' ' || c == u'\t')
        return QStringLiteral("A blank or a TAB cannot be the decimal separator: they separate "
                              "the fields of a row. ") +
               advice;
    return {};
}
