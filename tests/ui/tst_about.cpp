/*
 * Checks the About window as the main window owns it: its fixed layout, the ways a showing ends
 * and the result each returns, where it is placed, and that it blocks the main window while up.
 * ShowAbout sets up a WhileModal driver whose callback gets the modal widget, calls ShowModal, and
 * returns its result only when the callback acted and closed the window. Each test builds its own
 * Windows, so no showing or position carries over from one test to the next.
 */
#include "Windows.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {
// Shows the About window through Help > About and runs act while it is up. Returns the
// modal result, or -1 when act left the window open.
int ShowAbout(TfmAbout& about, const std::function<void(TfmAbout&)>& act)
{
    int result = -1;
    // The callback receives the widget that is modal while ShowModal runs; QCOMPARE returns from
    // the lambda on a mismatch, so act is then skipped and the failure is recorded.
    WhileModal driver([&](QWidget& modal) {
        QCOMPARE(&modal, static_cast<QWidget*>(&about));
        act(about);
    });
    result = about.ShowModal();
    // -1 covers two cases: act left the window open, or the driver never got to act; otherwise
    // ShowModal's own value, 1 for OK and 2 for a close request as endings_data expects.
    return driver.leftOpen || !driver.acted ? -1 : result;
}

// Centre of the widget's own rect in its local coordinates, as QTest::mouseClick on that widget
// takes them; an 80×22 button gives (39, 10).
QPoint Centre(const QWidget& w)
{
    return w.rect().center();
}
} // namespace

class AboutTest : public QObject
{
    Q_OBJECT
private slots:
    // Keeps the application from quitting when the About or main window closes between checks.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void layout();
    void centredPosition_data();
    void centredPosition();
    void endings_data();
    void endings();
    void escapeDoesNothing();
    void placedAtFirstShowingOnly();
    void mainWindowBlockedWhileUp();
    void shownFromTheMenu();
};

// Checks the About window as built, before any showing: it is fixed at 322×148 since minimum and
// maximum equal the size, and its title bar has a system menu and close button but no minimize,
// maximize or help button.
void AboutTest::layout()
{
    Windows w;
    TfmAbout& a = *w.about;
    QVERIFY(a.isHidden());
    QCOMPARE(a.windowTitle(), "About Orvalen 2018");
    QCOMPARE(a.size(), QSize(322, 148));
    QCOMPARE(a.minimumSize(), QSize(322, 148));
    QCOMPARE(a.maximumSize(), QSize(322, 148));
    const Qt::WindowFlags flags = a.windowFlags();
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                       Qt::WindowContextHelpButtonHint)));
    QCOMPARE(a.Label1->geometry(), QRect(144, 24, 161, 17));
    QCOMPARE(a.Label1->text(), "Orvalen 2022");
    // Polishing applies the style to the window and the label, so the font's pixel size read below
    // is the one in effect.
    a.ensurePolished();
    a.Label1->ensurePolished();
    QCOMPARE(a.Label1->font().pixelSize(), 14);
    QCOMPARE(a.Label2->geometry(), QRect(144, 48, 120, 17));
    QCOMPARE(a.Label2->text(), "Version 1.1.0");
    QCOMPARE(a.ImageControl1->geometry(), QRect(24, 24, 100, 100));
    QCOMPARE(a.ImageControl1->picture().size(), QSize(128, 128));
    QVERIFY(a.ImageControl1->picture().hasAlphaChannel());
    QCOMPARE(a.Button1->geometry(), QRect(216, 104, 80, 22));
    QCOMPARE(a.Button1->text(), "OK");
    // OK is neither default nor auto-default; endings_data gives it focus before sending Space or
    // Enter.
    QVERIFY(!a.Button1->isDefault());
    QVERIFY(!a.Button1->autoDefault());
}

void AboutTest::centredPosition_data()
{
    QTest::addColumn<QRect>("around");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("expected");
    // Each row expects the top-left that centres size inside around: here (640 − 322) / 2 = 159
    // and (600 − 148) / 2 = 226 give 100 + 159 = 259 and 50 + 226 = 276.
    QTest::newRow("even gaps") << QRect(100, 50, 640, 600) << QSize(322, 148) << QPoint(259, 276);
    // 645 - 322 = 323 and 601 - 148 = 453: the halves go to the even neighbours 162 and 226.
    QTest::newRow("half rounded up")
        << QRect(100, 50, 645, 601) << QSize(322, 148) << QPoint(262, 276);
    // Gaps of 5 halve to 2.5 on both axes, and the expectation takes that down to the even 2.
    QTest::newRow("half rounded down") << QRect(0, 0, 327, 153) << QSize(322, 148) << QPoint(2, 2);
    // Negative gaps still centre: −1 / 2 = −0.5 goes to 0, giving x 10, and −3 / 2 = −1.5 goes to
    // −2, giving y 8, so the About window overhangs the smaller one.
    QTest::newRow("window smaller than the About window")
        << QRect(10, 10, 321, 145) << QSize(322, 148) << QPoint(10, 8);
}

void AboutTest::centredPosition()
{
    QFETCH(QRect, around);
    QFETCH(QSize, size);
    QFETCH(QPoint, expected);
    QCOMPARE(CentredPosition(around, size), expected);
}

void AboutTest::endings_data()
{
    // Each row is an action that ends the modal showing, and the result ShowModal must return for
    // it.
    QTest::addColumn<std::function<void(TfmAbout&)>>("end");
    QTest::addColumn<int>("result");
    QTest::newRow("OK clicked") << std::function<void(TfmAbout&)>([](TfmAbout& a) {
        QTest::mouseClick(a.Button1, Qt::LeftButton, {}, Centre(*a.Button1));
    }) << 1;
    QTest::newRow("Space on OK") << std::function<void(TfmAbout&)>([](TfmAbout& a) {
        a.Button1->setFocus();
        QTest::keyClick(a.windowHandle(), Qt::Key_Space);
    }) << 1;
    QTest::newRow("Enter on OK") << std::function<void(TfmAbout&)>([](TfmAbout& a) {
        a.Button1->setFocus();
        QTest::keyClick(a.windowHandle(), Qt::Key_Return);
    }) << 1;
    // A close request on the native window ends with 2, where every way through OK ends with 1.
    QTest::newRow("close request")
        << std::function<void(TfmAbout&)>([](TfmAbout& a) { a.windowHandle()->close(); }) << 2;
}

void AboutTest::endings()
{
    QFETCH(std::function<void(TfmAbout&)>, end);
    QFETCH(int, result);
    Windows w;
    QVERIFY(ShowActive(*w.main));
    // Two showings in a row check that the same About object, still the one fmAbout points to,
    // comes back hidden with its text intact and can be shown again.
    for (int showing = 1; showing <= 2; ++showing) {
        QCOMPARE(ShowAbout(*w.about, end), result);
        QVERIFY(w.about->isHidden());
        QCOMPARE(fmAbout, w.about.get());
        QCOMPARE(w.about->Label2->text(), "Version 1.1.0");
    }
    // Ending the About window must not close the main window.
    QVERIFY(w.main->isVisible());
}

void AboutTest::escapeDoesNothing()
{
    Windows w;
    QVERIFY(ShowActive(*w.main));
    bool stillUp = false;
    // Visibility is read after Escape and before OK is clicked, so a result of 1 shows OK, not
    // Escape, ended the showing.
    const int result = ShowAbout(*w.about, [&](TfmAbout& a) {
        a.Button1->setFocus();
        QTest::keyClick(a.windowHandle(), Qt::Key_Escape);
        stillUp = a.isVisible();
        a.Button1->click();
    });
    QVERIFY(stillUp);
    QCOMPARE(result, 1);
}

void AboutTest::placedAtFirstShowingOnly()
{
    Windows w;
    w.main->setGeometry(100, 50, 645, 560);
    QVERIFY(ShowActive(*w.main));
    QPoint first;
    QPoint expected;
    ShowAbout(*w.about, [&](TfmAbout& a) {
        first = a.frameGeometry().topLeft();
        // The expected spot is computed from the main window's frame while the About window is up,
        // so the check holds whatever the window frames add.
        expected = CentredPosition(w.main->frameGeometry(), a.frameGeometry().size());
        // The user drags it elsewhere.
        a.move(first + QPoint(-70, 33));
        a.Button1->click();
    });
    QCOMPARE(first, expected);
    // Moving the main window before the second showing shows the About window is not centred
    // again: it comes back where it was dragged.
    w.main->move(300, 200);
    QPoint second;
    ShowAbout(*w.about, [&](TfmAbout& a) {
        second = a.frameGeometry().topLeft();
        a.Button1->click();
    });
    QCOMPARE(second, first + QPoint(-70, 33));
}

void AboutTest::mainWindowBlockedWhileUp()
{
    Windows w;
    TfmMain& m = *w.main;
    QVERIFY(ShowActive(m));
    m.mmSource->setPlainText("Time Remap");
    // The click goes to the main window's native window, so the button's centre is mapped into
    // main-window coordinates.
    const QPoint clear = m.btClear->mapTo(&m, Centre(*m.btClear));
    bool blocked = false;
    ShowAbout(*w.about, [&](TfmAbout& a) {
        QTest::mouseClick(m.windowHandle(), Qt::LeftButton, {}, clear);
        // Ctrl+N and Ctrl+Q are sent too; blocked holds only if none of the three input events
        // emptied the memo, hid the main window, or took the About window down or out of the modal
        // place.
        QTest::keyClick(m.windowHandle(), Qt::Key_N, Qt::ControlModifier);
        QTest::keyClick(m.windowHandle(), Qt::Key_Q, Qt::ControlModifier);
        blocked = m.isVisible() && !m.mmSource->document()->isEmpty() && a.isVisible() &&
                  QApplication::activeModalWidget() == &a;
        a.Button1->click();
    });
    QVERIFY(blocked);
    // Afterwards the same click reaches the main window again.
    QTest::mouseClick(m.windowHandle(), Qt::LeftButton, {}, clear);
    QVERIFY(m.mmSource->document()->isEmpty());
}

void AboutTest::shownFromTheMenu()
{
    Windows w;
    QVERIFY(ShowActive(*w.main));
    bool shown = false;
    // Nothing here calls ShowModal: triggering the menu item must bring the About window up
    // modally itself, and the driver checks which widget came up and closes it with OK.
    WhileModal driver([&](QWidget& modal) {
        shown = &modal == w.about.get();
        w.about->Button1->click();
    });
    w.main->miAbout->trigger();
    QVERIFY(shown);
    // leftOpen false confirms the click on OK ended the showing.
    QVERIFY(!driver.leftOpen);
    QVERIFY(w.about->isHidden());
}

QTEST_MAIN(AboutTest)
#include "tst_about.moc"
