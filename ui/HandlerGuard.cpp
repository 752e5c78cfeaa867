#include "ui/HandlerGuard.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>

void ShowErrorMessage(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    // The text may quote what the user typed; it is never markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void ShowNoteMessage(const QString& text)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Note"), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

namespace {
QString CurrentFailureMessage()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
} // namespace

void ShowCurrentFailure() noexcept
{
    try {
        ShowErrorMessage(ErrorBoxText(CurrentFailureMessage()));
    } catch (...) {
        // Out of memory even for the box: nothing more can be shown; the program goes on.
    }
}
