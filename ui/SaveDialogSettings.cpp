/*
 * Turns the "|"-separated filter text into Qt name filters, picks the selected one and appends a
 * default extension, all without widgets.
 */
#include "ui/SaveDialogSettings.h"

#include <QDir>

QStringList QtNameFilters(const QString& filter)
{
    QStringList nameFilters;
    if (filter.isEmpty())
        return nameFilters;
    const QStringList parts = filter.split(u'|');
    // Steps over description and pattern pairs; "Text|*.txt;*.log" gives "Text (*.txt *.log)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // Qt separates patterns with blanks where the "|" form uses ";".
        const QString patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts).join(u' ');
        nameFilters.append(QStringLiteral("%1 (%2)").arg(parts[i], patterns.trimmed()));
    }
    return nameFilters;
}

QString SelectedNameFilter(const QStringList& nameFilters, int filterIndex)
{
    if (nameFilters.isEmpty())
        return {};
    if (filterIndex < 1 || filterIndex > nameFilters.size())
        return nameFilters.first();
    return nameFilters[filterIndex - 1];
}

QString WithDefaultExt(const QString& path, const QString& defaultExt)
{
    const QString internal = QDir::fromNativeSeparators(path);
    const QStringView fileName = QStringView(internal).mid(internal.lastIndexOf(u'/') + 1);
    // Only the part after the last slash counts, so a dot in a folder name, as in "out.v/take",
    // still gets ".dat" appended; a path ending in a slash stays unchanged.
    if (defaultExt.isEmpty() || fileName.isEmpty() || fileName.contains(u'.'))
        return path;
    return path + u'.' + defaultExt;
}
