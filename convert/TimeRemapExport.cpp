#include "convert/TimeRemapExport.h"

// STUB: to be replaced.
qint64 ReadStartOffset(const QString&) { return 0; }
qsizetype FindMarkerLine(const TextLines&) { return -1; }
QStringView LookupViseme(QStringView, const TextLines&) { return {}; }
OutputLineList ConvertTimeRemap(const TextLines&, qint64, const TextLines&, const ConversionOptions&)
{
    OutputLineList out;
    out.Add(u"MohoSwitch1");
    return out;
}
