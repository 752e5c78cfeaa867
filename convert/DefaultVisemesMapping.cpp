/*
 * Returns the fifteen default mapping rows, values 0 to 14 each with a viseme name; 7 and 13 both
 * map to O, 11 and 14 to OO.
 */
#include "convert/DefaultVisemesMapping.h"

QStringList DefaultVisemesMapping()
{
    return {QStringLiteral("0=Rest"), QStringLiteral("1=AH"),  QStringLiteral("2=G"),
            QStringLiteral("3=EE"),   QStringLiteral("4=FV"),  QStringLiteral("5=L"),
            QStringLiteral("6=MBP"),  QStringLiteral("7=O"),   QStringLiteral("8=R"),
            QStringLiteral("9=S"),    QStringLiteral("10=EH"), QStringLiteral("11=OO"),
            QStringLiteral("12=Etc"), QStringLiteral("13=O"),  QStringLiteral("14=OO")};
}
