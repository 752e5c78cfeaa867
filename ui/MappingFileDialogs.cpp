/*
 * Builds a fresh QFileDialog for each question, set up for opening or saving and starting at the
 * last chosen file, and remembers the accepted path for the next question.
 */
#include "ui/MappingFileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <memory>

std::optional<QString> MappingFileDialogs::AskToOpen()
{
    return Ask(false);
}

std::optional<QString> MappingFileDialogs::AskToSave()
{
    return Ask(true);
}

std::optional<QString> MappingFileDialogs::Ask(bool save)
{
    // Parented to owner_, so the dialog is deleted with its owner; exec shows it modal.
    auto dialog = std::make_unique<QFileDialog>(owner_);
    dialog->setWindowTitle(save ? QStringLiteral("Save Mapping As")
                                : QStringLiteral("Open Mapping"));
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setNameFilters(
        {QStringLiteral("Mapping files (*.txt)"), QStringLiteral("All files (*)")});
    if (save)
        dialog->setDefaultSuffix(QStringLiteral("txt"));
    if (!last_.isEmpty()) {
        dialog->setDirectory(QFileInfo(last_).absolutePath());
        dialog->selectFile(last_);
    }
    // The owner may go while the dialog's event loop runs; the dialog goes with it then.
    const QPointer<QFileDialog> alive = dialog.get();
    const int result = dialog->exec();
    // The owner already destroyed the dialog; release keeps the unique_ptr from deleting it a
    // second time.
    if (!alive) {
        (void)dialog.release();
        return std::nullopt;
    }
    const QStringList chosen = dialog->selectedFiles();
    if (result != QDialog::Accepted || chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    // Stored absolute with Qt separators so the next dialog can start there; the caller gets
    // native separators.
    last_ = QFileInfo(chosen.first()).absoluteFilePath();
    return QDir::toNativeSeparators(last_);
}
