#include "switchfile/OutputLineList.h"

// STUB: to be replaced.
void OutputLineList::Add(QStringView line)
{
    text_ += line;
    text_ += u"\r\n";
    ++count_;
}
void OutputLineList::AddRecord(QStringView frameText, QStringView visemeText)
{
    text_ += frameText;
    text_ += u' ';
    text_ += visemeText;
    text_ += u"\r\n";
    ++count_;
}
void OutputLineList::Reserve(qsizetype characters) { text_.reserve(characters); }
QStringList OutputLineList::Lines() const
{
    QStringList lines = text_.split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
}
void OutputLineList::SaveToFile(const QString&) const {}
