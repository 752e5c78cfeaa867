#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

// Number format of the user's regional settings, read once when the program starts.
struct FormatSettings
{
    QChar decimalSeparator = u'.';

    static FormatSettings FromSystemLocale();
};

// Why separator cannot be the decimal separator of frame numbers given by a user, or empty
// when it can: it must be one character and none that a frame field or a row already gives
// a meaning (a digit, "+", "-", "e", "E", a blank or a TAB).
QString DecimalSeparatorProblem(QStringView separator);
