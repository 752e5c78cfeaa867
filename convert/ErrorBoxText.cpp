/*
 * Appends a full stop when the last character sorts above '.'.
 */
#include "convert/ErrorBoxText.h"

QString ErrorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}
