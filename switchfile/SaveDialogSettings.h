#pragma once

#include <QString>
#include <QStringList>

// The save dialog's settings as the main window's layout gives them, and the
// rules that turn them into what a file dialog needs. Widget-free.
struct SaveDialogSettings
{
    // "description|pattern" pairs separated by "|".
    QString Filter = QStringLiteral("Moho date files (*.dat)|*.dat");
    QString DefaultExt = QStringLiteral("dat");
    int FilterIndex = 1; // 1-based
    QString FileName;    // full path of the last confirmed choice
    QString InitialDir;
    QString Title;
};

// "Moho date files (*.dat)|*.dat" -> {"Moho date files (*.dat) (*.dat)"}-style Qt name filters.
QStringList QtNameFilters(const QString& filter);
