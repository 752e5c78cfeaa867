#pragma once

#include "ui/SaveDialogSettings.h"

#include <QObject>

#include <functional>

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

    // For measuring the export without a dialog: Execute then asks answer instead of the
    // user, a path meaning confirmed and an empty text cancelled. Unset, a dialog is shown.
    void AnswerWith(std::function<QString()> answer) { answer_ = std::move(answer); }

private:
    bool Confirm(const QString& chosen);

    QWidget* owner_;
    SaveDialogSettings settings_;
    std::function<QString()> answer_;
};
