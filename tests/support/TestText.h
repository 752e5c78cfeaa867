#pragma once

#include "convert/DefaultVisemesMapping.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

// A text from a UTF-16 literal, for characters beyond ASCII: U(u"\u00E9").
inline QString U(QStringView text)
{
    return text.toString();
}

// The viseme names of the default mapping by value, "Rest" for 0 to "OO" for 14, as the
// (ASCII) bytes a file holds them in.
inline QList<QByteArray> DefaultVisemes()
{
    QList<QByteArray> names;
    for (const QString& row : DefaultVisemesMapping())
        names << row.section(u'=', 1).toLatin1();
    return names;
}
