#include "ui/SaveDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <memory>

SaveDialog::SaveDialog(QWidget* owner) : QObject(nullptr), owner_(owner) {}

bool SaveDialog::Execute()
{
    if (answer_)
        return Confirm(answer_());
    // A fresh dialog each time, so nothing but FileName carries over from the last one.
    std::unique_ptr<QFileDialog> dialog = std::make_unique<QFileDialog>(owner_);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(settings_.DefaultExt);
    if (!settings_.Title.isEmpty())
        dialog->setWindowTitle(settings_.Title);
    // The folder first: a remembered full path then still decides where the dialog opens.
    if (!settings_.InitialDir.isEmpty())
        dialog->setDirectory(settings_.InitialDir);
    if (!settings_.FileName.isEmpty())
        dialog->selectFile(settings_.FileName);
    const QStringList nameFilters = QtNameFilters(settings_.Filter);
    dialog->setNameFilters(nameFilters);
    if (!nameFilters.isEmpty())
        dialog->selectNameFilter(SelectedNameFilter(nameFilters, settings_.FilterIndex));
    // No overwrite question; the file type list shows the descriptions as they are given.
    dialog->setOptions(QFileDialog::DontConfirmOverwrite | QFileDialog::HideNameFilterDetails);

    // The owner may go while the dialog's event loop runs; the dialog goes with it then.
    const QPointer<QFileDialog> alive = dialog.get();
    const int result = dialog->exec();
    if (!alive) {
        (void)dialog.release();
        return false;
    }
    if (result != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog->selectedFiles();
    return Confirm(chosen.isEmpty() ? QString() : chosen.first());
}

bool SaveDialog::Confirm(const QString& chosen)
{
    if (chosen.isEmpty())
        return false;
    const QString fullPath = QFileInfo(chosen).absoluteFilePath();
    settings_.FileName = QDir::toNativeSeparators(WithDefaultExt(fullPath, settings_.DefaultExt));
    return true;
}
