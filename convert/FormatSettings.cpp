#include "convert/FormatSettings.h"

#include <QLocale>

FormatSettings FormatSettings::FromSystemLocale()
{
    const QString point = QLocale::system().decimalPoint();
    FormatSettings settings;
    if (point.size() == 1)
        settings.decimalSeparator = point.front();
    return settings;
}
