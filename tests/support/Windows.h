#pragma once

#include "ui/uAbout.h"
#include "ui/uMain.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

// The two windows as start-up makes them, with the program's references set.
struct Windows
{
    Windows() : main(std::make_unique<TfmMain>()), about(std::make_unique<TfmAbout>(main.get()))
    {
        fmMain = main.get();
        fmAbout = about.get();
    }
    ~Windows()
    {
        fmAbout = nullptr;
        fmMain = nullptr;
    }
    std::unique_ptr<TfmMain> main;
    std::unique_ptr<TfmAbout> about;
};

// Pastes the text into a memo or an edit, all of whose text it replaces, as a user does.
inline void Paste(QPlainTextEdit& memo, const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    memo.selectAll();
    memo.paste();
}

inline void Paste(QLineEdit& edit, const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
    edit.selectAll();
    edit.paste();
}

// Shows a window and makes it the active one, which keyboard shortcuts need.
inline bool ShowActive(QWidget& window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Runs act from inside the next modal event loop, once a modal window is up. Whatever is
// still modal afterwards is closed, so that a fault cannot hang the test; the flag tells.
class WhileModal : public QObject
{
public:
    explicit WhileModal(std::function<void(QWidget& modal)> act) : act_(std::move(act))
    {
        connect(&poll_, &QTimer::timeout, this, [this] { Poll(); });
        poll_.start(10);
    }
    bool acted = false;
    bool leftOpen = false;

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (!acted) {
            acted = true;
            act_(*modal);
            return;
        }
        leftOpen = true;
        modal->hide();
        poll_.stop();
    }
    std::function<void(QWidget&)> act_;
    QTimer poll_;
};

// Drops urls on a memo as a file manager does: the drag enters, moves over the text and is let
// go, offering the actions given, with the keys held (Shift asks for a move). Returns the action
// the memo took, Qt::IgnoreAction when it refused the drag. What the drop started has run when
// it returns.
inline Qt::DropAction DropUrls(QPlainTextEdit& memo, const QList<QUrl>& urls,
                               Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction,
                               Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    QMimeData data;
    data.setUrls(urls);
    QWidget* target = memo.viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted())
        return Qt::IgnoreAction;
    QDropEvent drop(QPointF(at), offered, &data, Qt::LeftButton, keys);
    QApplication::sendEvent(target, &drop);
    QCoreApplication::processEvents();
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

inline Qt::DropAction DropFile(QPlainTextEdit& memo, const QString& fileName)
{
    return DropUrls(memo, {QUrl::fromLocalFile(fileName)});
}
