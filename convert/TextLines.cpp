#include "convert/TextLines.h"

// STUB: to be replaced.
TextLines TextLines::FromText(QString text)
{
    TextLines result;
    result.text_ = std::move(text);
    return result;
}

TextLines TextLines::FromLines(const QStringList& lines)
{
    return FromText(lines.join(u'\n'));
}
