/*
 * Checks the handler guard in two parts. ErrorBoxText decides whether a message gains a full stop.
 * Guarded runs a body, catches whatever it throws, shows the failure in a modal error box and then
 * returns normally. Record stands in for the user: it copies the open box's title, text, icon,
 * buttons, text format and modality, then presses OK so that the guarded call can finish.
 */
#include "Windows.h"

#include "ui/HandlerGuard.h"

#include <QMessageBox>
#include <QTest>

#include <optional>
#include <stdexcept>

namespace {
// A copy of the box's visible properties, taken while it is open, because the box is gone once OK
// is clicked.
struct ShownBox
{
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::TextFormat format = Qt::AutoText;
    bool modal = false;
};

// Runs body and records the message box that it shows, closing it with its OK button;
// empty when body showed none.
std::optional<ShownBox> Record(const std::function<void()>& body)
{
    std::optional<ShownBox> shown;
    // The callback runs for the modal widget that opens while body runs; anything that is not a
    // QMessageBox is left alone.
    WhileModal driver([&](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        if (!box)
            return;
        shown = ShownBox{box->windowTitle(),     box->text(),       box->icon(),
                         box->standardButtons(), box->textFormat(), box->isModal()};
        // Clicking OK closes the box, so the code that opened it can continue and body can return.
        box->button(QMessageBox::Ok)->click();
    });
    body();
    // A box the driver reports as left open was never answered here, so it is reported as no box
    // at all.
    if (driver.leftOpen)
        shown.reset();
    return shown;
}
} // namespace

class HandlerGuardTest : public QObject
{
    Q_OBJECT
private slots:
    void fullStop_data();
    void fullStop();
    void failureShownInErrorBox_data();
    void failureShownInErrorBox();
    void bodyWithoutFailureShowsNothing();
};

void HandlerGuardTest::fullStop_data()
{
    // The rows fit one rule: a full stop is added only when the last character's code is above
    // that of '.', so '/' and '?' get one, while '.', '-', '!', the quote, the blank and the line
    // break, all at or below it, get none.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // An empty message stays empty: there is no last character to test.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("letter") << "abc"
                            << "abc.";
    QTest::newRow("digit") << "line 12"
                           << "line 12.";
    QTest::newRow("full stop") << "done."
                               << "done.";
    QTest::newRow("slash, just above the full stop") << "a/"
                                                     << "a/.";
    QTest::newRow("hyphen, just below") << "a-"
                                        << "a-";
    QTest::newRow("exclamation mark") << "Error Source!"
                                      << "Error Source!";
    QTest::newRow("quote") << "'x'"
                           << "'x'";
    QTest::newRow("blank") << "a "
                           << "a ";
    QTest::newRow("line break") << "a\n"
                                << "a\n";
    QTest::newRow("question mark") << "why?"
                                   << "why?.";
    QTest::newRow("no-break space") << QStringLiteral(u"a\u00a0") << QStringLiteral(u"a\u00a0.");
    QTest::newRow("character beyond 16 bits")
        << QStringLiteral(u"a\U0001F600") << QStringLiteral(u"a\U0001F600.");
}

void HandlerGuardTest::fullStop()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorBoxText(message), shown);
}

void HandlerGuardTest::failureShownInErrorBox_data()
{
    QTest::addColumn<std::function<void()>>("fail");
    QTest::addColumn<QString>("text");
    // The exception's text is shown with the full stop the rule adds.
    QTest::newRow("runtime error") << std::function<void()>([] {
        throw std::runtime_error("'abc' is not a valid integer value");
    }) << "'abc' is not a valid integer value.";
    // The bytes are decoded as UTF-8, turning the two-byte sequence into ä, and the plain text
    // format keeps the <b> tags visible instead of rendering them.
    QTest::newRow("UTF-8 message, markup shown as text")
        << std::function<void()>([] { throw std::runtime_error("'<b>\xc3\xa4</b>' bad"); })
        << QStringLiteral(u"'<b>\u00e4</b>' bad.");
    QTest::newRow("out of memory")
        << std::function<void()>([] { throw std::bad_alloc(); }) << "std::bad_alloc.";
    // A thrown value that is no std::exception has no text of its own, so a fixed message is shown
    // instead.
    QTest::newRow("not a standard exception")
        << std::function<void()>([] { throw 42; }) << "Unknown error.";
}

void HandlerGuardTest::failureShownInErrorBox()
{
    QFETCH(std::function<void()>, fail);
    QFETCH(QString, text);
    Windows w;
    QVERIFY(ShowActive(*w.main));
    // Set only if Guarded returned normally after the failure rather than letting the exception
    // escape.
    bool after = false;
    const std::optional<ShownBox> shown = Record([&] {
        Guarded(fail);
        after = true;
    });
    QVERIFY(after);
    QVERIFY(shown);
    const ShownBox& box = *shown;
    QCOMPARE(box.title, "Error");
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::Ok);
    QCOMPARE(box.format, Qt::PlainText);
    QVERIFY(box.modal);
    // The failure must neither close nor hide the main window.
    QVERIFY(w.main->isVisible());
}

void HandlerGuardTest::bodyWithoutFailureShowsNothing()
{
    int runs = 0;
    // A body that throws nothing runs exactly once and opens no box.
    QVERIFY(!Record([&] { Guarded([&] { ++runs; }); }));
    QCOMPARE(runs, 1);
}

QTEST_MAIN(HandlerGuardTest)
#include "tst_handlerguard.moc"
