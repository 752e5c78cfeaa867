#pragma once

#include "switchfile/SaveDialogSettings.h"

#include <QObject>

class QWidget;

// The main window's save-file dialog. Asks no overwrite question.
class SaveDialog : public QObject
{
    Q_OBJECT
public:
    explicit SaveDialog(QWidget* owner);

    // Shows the dialog modally over the owner. True when a file name was confirmed;
    // FileName() then holds its full path with the default extension applied.
    bool Execute();

    const QString& FileName() const { return settings_.FileName; }
    SaveDialogSettings& Settings() { return settings_; }

private:
    QWidget* owner_;
    SaveDialogSettings settings_;
};
