/*
 * Drives the main window through its New and Clear commands and its two ways out, and checks
 * through the widgets what changes and what stays. Each test builds a Windows set, shows the main
 * window active, makes edits, then fires the command. newAndClear checks that the memo is emptied,
 * with its caret and both scroll bars back at zero, and that only New sets the start frame to "1".
 * clearKeepsTheEditsBefore checks that the command is one undo step on top of a paste and some
 * typing. exitEndsTheRun checks that the event loop returns 0 without any modal question.
 */
#include "Windows.h"

#include "TestText.h"
#include "ui/SaveDialog.h"

#include <QClipboard>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace {
// A memo scrolled away from the top-left corner, so that a reset view shows.
QString LongText()
{
    // A header, a blank line and 300 rows of 200 sevens: tall and wide enough that moving the
    // caret to the end pushes both scroll bars above zero.
    QStringList lines{"Time Remap", ""};
    for (int i = 0; i < 300; ++i)
        lines.append(QString::number(i) + "\t" + QString(200, u'7'));
    return lines.join('\n');
}

// Runs the event loop until it is told to quit; a second, much later quit ends a loop
// that was never told, with a code of its own.
int RunLoop()
{
    // The backstop exits with 99 after 20 seconds, so a test that expects 0 fails instead of
    // hanging; the timer dies with this frame, so it cannot end a later loop.
    QTimer backstop;
    backstop.setSingleShot(true);
    QObject::connect(&backstop, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    backstop.start(20000);
    return QApplication::exec();
}
} // namespace

class WindowCommandsTest : public QObject
{
    Q_OBJECT
private slots:
    void newAndClear_data();
    void newAndClear();
    void clearKeepsTheEditsBefore_data();
    void clearKeepsTheEditsBefore();
    void exitEndsTheRun_data();
    void exitEndsTheRun();
};

void WindowCommandsTest::newAndClear_data()
{
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<int>("selectionStart"); // -1: no selection, caret at caret
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<bool>("onOptions");
    QTest::addColumn<QString>("frameAfter");
    QTest::addColumn<int>("caretAfter");
    QTest::addColumn<QString>("selectedAfter");

    const QString text = LongText();
    // New: a start frame that already reads "1" keeps caret and selection.
    QTest::newRow("New, frame 1 selected")
        << true << "1" << 0 << 1 << text << false << "1" << 1 << "1";
    QTest::newRow("New, frame 1, caret at its start")
        << true << "1" << -1 << 0 << text << false << "1" << 0 << "";
    QTest::newRow("New, frame 1, empty memo, on Options")
        << true << "1" << -1 << 1 << "" << true << "1" << 1 << "";
    // Another start frame becomes "1" with the caret before it and nothing selected.
    QTest::newRow("New, frame empty") << true << "" << -1 << 0 << text << false << "1" << 0 << "";
    // Start 1 and caret 2 select the "5" of "25"; New replaces it with "1" and caret 0, while the
    // matching Clear row keeps caret 2 with "5" selected.
    QTest::newRow("New, frame 25 partly selected")
        << true << "25" << 1 << 2 << text << false << "1" << 0 << "";
    QTest::newRow("New, frame 25, empty memo")
        << true << "25" << -1 << 2 << "" << false << "1" << 0 << "";
    QTest::newRow("New, frame 25, on Options")
        << true << "25" << -1 << 1 << text << true << "1" << 0 << "";
    // Clear leaves the start frame exactly as it was.
    QTest::newRow("Clear, frame 25 partly selected")
        << false << "25" << 1 << 2 << text << false << "25" << 2 << "5";
    QTest::newRow("Clear, frame empty, empty memo")
        << false << "" << -1 << 0 << "" << false << "" << 0 << "";
    QTest::newRow("Clear, frame 1, on Options")
        << false << "1" << -1 << 1 << text << true << "1" << 1 << "";
}

void WindowCommandsTest::newAndClear()
{
    QFETCH(bool, isNew);
    QFETCH(QString, frame);
    QFETCH(int, selectionStart);
    QFETCH(int, caret);
    QFETCH(QString, memo);
    QFETCH(bool, onOptions);
    QFETCH(QString, frameAfter);
    QFETCH(int, caretAfter);
    QFETCH(QString, selectedAfter);

    Windows w;
    TfmMain& m = *w.main;
    QVERIFY(ShowActive(m));
    m.edFirstFrame->setText(frame);
    // setSelection takes a start and a length and leaves the cursor at their sum, so a length of
    // caret minus start puts the caret where the row says: start 0, caret 1 gives length 1.
    if (selectionStart >= 0)
        m.edFirstFrame->setSelection(selectionStart, caret - selectionStart);
    else
        m.edFirstFrame->setCursorPosition(caret);
    m.mmSource->setPlainText(memo);
    // Moving to the end and making it visible scrolls both ways; an empty memo cannot scroll, so
    // the scroll check is skipped for it.
    m.mmSource->moveCursor(QTextCursor::End);
    m.mmSource->ensureCursorVisible();
    if (!memo.isEmpty()) {
        QVERIFY(m.mmSource->verticalScrollBar()->value() > 0);
        QVERIFY(m.mmSource->horizontalScrollBar()->value() > 0);
    }
    // Edits on the mapping, the option switch and the save dialog's file name, which the command
    // must leave as they are.
    m.mmVisemesMapping->appendPlainText("15=X");
    m.swConvertFramNoToInt->setChecked(false);
    m.SaveDialog->Settings().FileName = "/tmp/last.dat";
    QWidget* tab = onOptions ? m.tiOptions : m.tiConvert;
    m.TabControl->setCurrentWidget(tab);
    // The cast gives both arms of the conditional the same QWidget pointer type.
    QWidget* focus = onOptions ? static_cast<QWidget*>(m.mmVisemesMapping) : m.mmSource;
    focus->setFocus();
    // Raw text is captured before the command so that the later comparison and the undo can be
    // checked against it.
    const QString mapping = m.mmVisemesMapping->document()->toRawText();
    const QString source = m.mmSource->document()->toRawText();

    if (isNew)
        m.miNew->trigger();
    else
        m.btClear->click();

    QCOMPARE(m.edFirstFrame->text(), frameAfter);
    QCOMPARE(m.edFirstFrame->cursorPosition(), caretAfter);
    QCOMPARE(m.edFirstFrame->selectedText(), selectedAfter);
    QVERIFY(m.mmSource->document()->isEmpty());
    // An empty document still holds one block, so a count of 1 means nothing is left over.
    QCOMPARE(m.mmSource->document()->blockCount(), 1);
    QCOMPARE(m.mmSource->textCursor().position(), 0);
    QVERIFY(!m.mmSource->textCursor().hasSelection());
    QCOMPARE(m.mmSource->horizontalScrollBar()->value(), 0);
    QCOMPARE(m.mmSource->verticalScrollBar()->value(), 0);
    // Nothing else moves.
    QCOMPARE(m.mmVisemesMapping->document()->toRawText(), mapping);
    QVERIFY(!m.swConvertFramNoToInt->isChecked());
    QCOMPARE(m.SaveDialog->FileName(), "/tmp/last.dat");
    QCOMPARE(m.TabControl->currentWidget(), tab);
    QCOMPARE(QApplication::focusWidget(), focus);
    QVERIFY(m.isVisible());

    // One Ctrl+Z in the memo brings the text back, and nothing else.
    m.TabControl->setCurrentWidget(m.tiConvert);
    m.mmSource->setFocus();
    // The key goes to the window's focus widget, which is the memo that was just focused.
    QTest::keyClick(m.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(m.mmSource->document()->toRawText(), source);
    QCOMPARE(m.edFirstFrame->text(), frameAfter);
    // With no undo left, the command added exactly one step to the memo's history.
    QVERIFY(!m.mmSource->document()->isUndoAvailable());
}

void WindowCommandsTest::clearKeepsTheEditsBefore_data()
{
    QTest::addColumn<bool>("isNew");
    QTest::newRow("Clear") << false;
    QTest::newRow("New") << true;
}

void WindowCommandsTest::clearKeepsTheEditsBefore()
{
    QFETCH(bool, isNew);
    Windows w;
    TfmMain& m = *w.main;
    QVERIFY(ShowActive(m));
    m.mmSource->setFocus();
    // The pasted CR LF line ends become paragraph separators (U+2029) in the raw text, as the next
    // comparison shows.
    QGuiApplication::clipboard()->setText(QStringLiteral("Time Remap\r\n\t1\t0\r\n"));
    QTest::keyClick(m.windowHandle(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClicks(m.mmSource, QStringLiteral(" 2 1"));
    const QString typed = m.mmSource->document()->toRawText();
    QCOMPARE(typed, U(u"Time Remap\u2029\t1\t0\u2029 2 1"));

    if (isNew)
        m.miNew->trigger();
    else
        m.btClear->click();
    QVERIFY(m.mmSource->document()->isEmpty());

    // Undo walks back through the command, then the typing, then the paste; Redo forward again.
    QTest::keyClick(m.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(m.mmSource->document()->toRawText(), typed);
    QTest::keyClick(m.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(m.mmSource->document()->toRawText(), U(u"Time Remap\u2029\t1\t0\u2029"));
    // Two redos replay the typing and then the command, so the memo is empty again.
    QTest::keyClick(m.windowHandle(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(m.windowHandle(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(m.mmSource->document()->isEmpty());
}

void WindowCommandsTest::exitEndsTheRun_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("File > Exit") << false;
    QTest::newRow("close box") << true;
}

void WindowCommandsTest::exitEndsTheRun()
{
    QFETCH(bool, closeBox);
    Windows w;
    QVERIFY(ShowActive(*w.main));
    w.main->mmSource->setPlainText("Time Remap\n\n1\t2\n");
    bool asked = false;
    // The handler marks asked and hides whatever modal it is given, so a question would neither
    // block the loop nor go unseen.
    WhileModal noQuestion([&](QWidget& modal) {
        asked = true;
        modal.hide();
    });
    // A zero-delay shot runs only once RunLoop has entered exec, so the exit ends that loop with
    // code 0.
    QTimer::singleShot(0, w.main.get(), [&] {
        if (closeBox)
            w.main->windowHandle()->close();
        else
            w.main->miExit->trigger();
    });
    QCOMPARE(RunLoop(), 0);
    QVERIFY(!asked);
    QVERIFY(!w.main->isVisible());
    QVERIFY(w.about->isHidden());
}

QTEST_MAIN(WindowCommandsTest)
#include "tst_windowcommands.moc"
