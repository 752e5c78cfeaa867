#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QFileDialog;
class QLineEdit;

// Acts on the file dialog from inside Execute's event loop, once the dialog is up.
// Whatever is still modal a while after the action (an overwrite question, a dialog
// that did not close) is closed again and recorded as a fault, so no test hangs.
class DialogDriver : public QObject
{
public:
    explicit DialogDriver(std::function<void(QFileDialog&)> act);
    QString fault;

private:
    void Poll();
    void CloseEverything(const QString& why);

    std::function<void(QFileDialog&)> act_;
    QTimer poll_;
    int polls_ = 0;
};

// Records every message box that comes up while it lives and closes it with its OK button.
class MessageBoxRecorder : public QObject
{
public:
    struct Seen
    {
        QString caption;
        QString text;
        QMessageBox::Icon icon;
        QStringList buttons;
    };
    MessageBoxRecorder();
    QList<Seen> seen;

private:
    void Poll();
    QTimer poll_;
};

QLineEdit* NameEdit(QFileDialog& dialog);
// What a user does: type a name into the name field and press Enter.
void TypeAndConfirm(QFileDialog& dialog, const QString& name);
void Confirm(QFileDialog& dialog);
void Cancel(QFileDialog& dialog);
