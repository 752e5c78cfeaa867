/*
 * Drives modal dialogs from timers while Execute's event loop holds the test: DialogDriver polls
 * every 10 ms for a visible modal QFileDialog, runs its action on it once, and arms a watchdog
 * that rejects whatever file dialog is still modal ten seconds later. MessageBoxRecorder polls the
 * same way for message boxes, records what each showed and closes it. The free helpers act on the
 * dialog's name field as a user would, by text and keys.
 */
#include "DialogDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

DialogDriver::DialogDriver(std::function<void(QFileDialog&)> act) : act_(std::move(act))
{
    connect(&poll_, &QTimer::timeout, this, &DialogDriver::Poll);
    poll_.start(10);
}

void DialogDriver::Poll()
{
    // 1000 polls at 10 ms give the dialog about ten seconds to appear before a fault is recorded.
    if (++polls_ > 1000) {
        CloseEverything(QStringLiteral("no file dialog came up"));
        return;
    }
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible())
        return;
    // Stopping the poll makes the action run only once.
    poll_.stop();
    // Armed first: the action itself may block in a question box.
    QTimer::singleShot(10000, this, [this] {
        if (auto* left = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
            CloseEverything(QStringLiteral("still open after the action: %1 \"%2\"")
                                .arg(QString::fromLatin1(left->metaObject()->className()),
                                     left->windowTitle()));
    });
    act_(*dialog);
}

void DialogDriver::CloseEverything(const QString& why)
{
    poll_.stop();
    fault = why;
    // Repeated, up to five times, so a dialog stacked over another is closed too.
    for (int i = 0; i < 5; ++i) {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            modal->reject();
    }
}

MessageBoxRecorder::MessageBoxRecorder()
{
    connect(&poll_, &QTimer::timeout, this, &MessageBoxRecorder::Poll);
    poll_.start(10);
}

void MessageBoxRecorder::Poll()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible())
        return;
    Seen s{box->windowTitle(), box->text(), box->icon(), {}};
    for (QAbstractButton* button : box->buttons())
        s.buttons << button->text().remove(u'&');
    seen << s;
    // OK when the box has one; otherwise it is rejected.
    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
        ok->click();
    else
        box->reject();
}

QLineEdit* NameEdit(QFileDialog& dialog)
{
    return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

void TypeAndConfirm(QFileDialog& dialog, const QString& name)
{
    QLineEdit* edit = NameEdit(dialog);
    QVERIFY(edit != nullptr);
    edit->setText(name);
    QTest::keyClick(edit, Qt::Key_Return);
}

void Confirm(QFileDialog& dialog)
{
    QTest::keyClick(NameEdit(dialog), Qt::Key_Return);
}

void Cancel(QFileDialog& dialog)
{
    QTest::keyClick(NameEdit(dialog), Qt::Key_Escape);
}
