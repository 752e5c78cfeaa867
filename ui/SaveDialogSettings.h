#pragma once

#include <QString>
#include <QStringList>

// The save dialog's settings as the main window's layout gives them, and the
// rules that turn them into what a file dialog needs. Widget-free.
struct SaveDialogSettings
{
    // "description|pattern" pairs separated by "|"; several patterns separated by ";".
    QString Filter = QStringLiteral("Moho date files (*.dat)|*.dat");
    QString DefaultExt = QStringLiteral("dat");
    int FilterIndex = 1; // 1-based
    QString FileName;    // full path of the last confirmed choice
    QString InitialDir;
    QString Title;
};

// One Qt name filter per description and pattern pair: "Moho date files (*.dat) (*.dat)".
// Qt takes the patterns from the last parentheses; a dialog told to hide the filter
// details shows exactly the description. An unpaired description at the end is dropped.
QStringList QtNameFilters(const QString& filter);

// The entry that a 1-based filter index selects; the first one when the index is out of
// range, empty when there is none.
QString SelectedNameFilter(const QStringList& nameFilters, int filterIndex);

// The path with "." and the default extension appended when its file name has no
// extension (no dot); unchanged otherwise or when there is no default extension.
QString WithDefaultExt(const QString& path, const QString& defaultExt);
