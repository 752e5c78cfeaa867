#pragma once

#include <QChar>

// Number format of the user's regional settings, read once when the program starts.
struct FormatSettings
{
    QChar decimalSeparator = u'.';

    static FormatSettings FromSystemLocale();
};
