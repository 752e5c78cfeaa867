#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A switch data file as the export writes it in UTF-8: the signature, "MohoSwitch1", then the
// records, each line ending in CR LF; a lone surrogate as U+FFFD.
inline QByteArray SwitchFile(const QStringList& records)
{
    QString text = QStringLiteral("MohoSwitch1\r\n");
    for (const QString& record : records)
        text += record + QStringLiteral("\r\n");
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar(QChar::ReplacementCharacter);
    }
    return "\xEF\xBB\xBF" + text.toUtf8();
}

// The same for records given as their bytes.
inline QByteArray SwitchFileBytes(const QList<QByteArray>& records)
{
    QByteArray bytes("\xEF\xBB\xBFMohoSwitch1\r\n");
    for (const QByteArray& record : records)
        bytes += record + "\r\n";
    return bytes;
}
