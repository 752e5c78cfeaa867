/*
 * Checks the main window as a user first meets it. The start-up table covers geometry, texts,
 * fonts, tabs and menus as object/property pairs. Other tests cover how the two memos split and
 * clean text, accessible names and roles, focus order, shortcuts, how controls move or stretch on
 * resize, and layout variants loaded from JSON. Find and Read let the table name any child by
 * objectName and any property, including a few derived readings that are not Qt properties. Every
 * test builds its own Windows, so state set in one test never reaches the next.
 */
#include "Windows.h"

#include "ui/ControlText.h"
#include "ui/LayoutVariant.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryFile>
#include <QTest>

#include <stdexcept>

namespace {

// The mapping memo's starting lines as "number=viseme"; 13 and 14 reuse the visemes of 7 and 11.
const QStringList DefaultMapping = {"0=Rest", "1=AH",  "2=G",    "3=EE", "4=FV",
                                    "5=L",    "6=MBP", "7=O",    "8=R",  "9=S",
                                    "10=EH",  "11=OO", "12=Etc", "13=O", "14=OO"};

// Reads through MemoLines, the same splitting the export uses, so these tests see the lines as the
// export does.
QStringList Lines(const QPlainTextEdit& memo)
{
    const TextLines lines = MemoLines(memo);
    QStringList list;
    for (qsizetype i = 0; i < lines.Count(); ++i)
        list.append(lines[i].toString());
    return list;
}

// The window can match its own name too, since findChild searches only its children.
QObject* Find(QObject& window, const QString& name)
{
    return name == window.objectName() ? &window : window.findChild<QObject*>(name);
}

// A property as the start-up table names it: a Qt property or one of a few readings of
// our own.
QVariant Read(QObject& object, const QByteArray& name)
{
    if (name == "fontPixelSize")
        return qobject_cast<QWidget*>(&object)->font().pixelSize();
    if (name == "lines")
        return Lines(*qobject_cast<QPlainTextEdit*>(&object));
    if (name == "separator")
        return qobject_cast<QAction*>(&object)->isSeparator();
    // A submenu shows up as an action whose menu carries the name, so the menu's objectName is
    // listed for it instead.
    if (name == "items") {
        QStringList names;
        const QList<QAction*> actions = qobject_cast<QWidget*>(&object)->actions();
        for (QAction* action : actions)
            names.append(action->menu() ? action->menu()->objectName() : action->objectName());
        return names;
    }
    if (name == "tabs") {
        auto* tabs = qobject_cast<QTabWidget*>(&object);
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i)
            texts.append(tabs->widget(i)->objectName() + "=" + tabs->tabText(i));
        return texts;
    }
    if (name == "tabHeight")
        return qobject_cast<QTabWidget*>(&object)->tabBar()->tabRect(0).height();
    if (name == "current")
        return qobject_cast<QTabWidget*>(&object)->currentWidget()->objectName();
    // Any other name is read as a Qt property; a name the object lacks gives an invalid QVariant,
    // which fails the comparison.
    return object.property(name);
}

// Everything a user can change, to see that something left it alone.
QStringList Contents(const TfmMain& w)
{
    // Includes the cursor position and selection, so a tab switch that moved the cursor or dropped
    // the selection would show up.
    return {w.edFirstFrame->text(),
            QString::number(w.edFirstFrame->cursorPosition()),
            w.edFirstFrame->selectedText(),
            w.mmSource->document()->toRawText(),
            w.mmVisemesMapping->document()->toRawText(),
            w.swConvertFramNoToInt->isChecked() ? "on" : "off"};
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT
private slots:
    // Exit hides the main window; without this, closing the last window would quit the application
    // in the middle of the run.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void startState_data();
    void startState();
    void memoLinesKeepNoBreakSpaceAndDropNul();
    void memosInventNoBreak_data();
    void memosInventNoBreak();
    void accessibility();
    void labelsShowTheirWholeText();
    void switchTogglesAnywhereAndByKey();
    void tabOrder();
    void shortcuts_data();
    void shortcuts();
    void resize_data();
    void resize();
    void noMinimumSize();
    void switchingTabsChangesNothing();
    void formShowSelectsConvertEachTimeShown();
    void windowsVariant();
    void variantErrors_data();
    void variantErrors();
};

void MainWindowTest::startState_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("expected");
    // Each row is named "object.property", for example "TabControl.current".
    auto row = [](const char* object, const char* property, const QVariant& expected) {
        QTest::addRow("%s.%s", object, property) << object << QByteArray(property) << expected;
    };
#ifdef Q_OS_WIN
    row("TfmMain", "windowTitle", "Orvalen 2022");
#else
    row("TfmMain", "windowTitle", "Orvalen 2021");
#endif
    row("centralwidget", "size", QSize(640, 583));
    row("TabControl", "geometry", QRect(8, 8, 625, 568));
    row("TabControl", "tabs", QStringList{"tiConvert=Convert", "tiOptions=Options"});
    row("TabControl", "tabHeight", 26);
    row("TabControl", "current", "tiConvert");
    row("tiConvert", "size", QSize(625, 542));

    row("edFirstFrame", "geometry", QRect(448, 62, 113, 22));
    row("edFirstFrame", "text", "1");
    row("edFirstFrame", "placeholderText", "Start Frame No.");
    // Asks input methods to prefer digits in the start frame field.
    row("edFirstFrame", "inputMethodHints",
        QVariant::fromValue(Qt::InputMethodHints(Qt::ImhPreferNumbers)));
    row("edFirstFrame", "fontPixelSize", 14);
    row("Label2", "geometry", QRect(448, 42, 97, 17));
    row("Label2", "text", "Start Frame:");
    row("Label2", "fontPixelSize", 16);
    row("mmSource", "geometry", QRect(8, 32, 409, 504));
    row("mmSource", "lines", QStringList());
    row("Label3", "geometry", QRect(8, 13, 120, 17));
    row("Label3", "text", "Source Visemes:");
    row("Label3", "fontPixelSize", 14);
    row("btClear", "geometry", QRect(448, 102, 113, 22));
    row("btClear", "text", "Clear");

    row("swConvertFramNoToInt", "geometry", QRect(328, 38, 78, 27));
    row("swConvertFramNoToInt", "checked", true);
    row("swConvertFramNoToInt", "text", "");
    row("Label1", "geometry", QRect(413, 43, 193, 17));
    row("Label1", "text", "Convert Frame No. to Integer");
    row("Label1", "fontPixelSize", 14);
    row("Label4", "geometry", QRect(8, 12, 120, 17));
    row("Label4", "text", "Visemes Match:");
    row("Label4", "fontPixelSize", 14);
    row("mmVisemesMapping", "geometry", QRect(8, 32, 233, 497));
    row("mmVisemesMapping", "lines", DefaultMapping);

    row("mmMainMenu", "items", QStringList{"miFile", "miHelp", "miView", "miMapping"});
    row("miFile", "title", "File");
    // MenuItem5 and MenuItem1 are the separators on either side of Export, checked below with the
    // "separator" reading.
    row("miFile", "items", QStringList{"miNew", "MenuItem5", "miExport", "MenuItem1", "miExit"});
    row("miNew", "text", "New");
    row("miNew", "shortcut", QKeySequence(Qt::CTRL | Qt::Key_N));
    row("MenuItem5", "separator", true);
    row("miExport", "title", "Export");
    row("miExport", "items", QStringList{"miMohoForBlender", "miTsvSeconds", "miJsonMouthCues"});
    row("miMohoForBlender", "text", "Moho for Blender");
    row("MenuItem1", "separator", true);
    row("miExit", "text", "Exit");
    row("miExit", "shortcut", QKeySequence(Qt::CTRL | Qt::Key_Q));
    row("miHelp", "title", "Help");
    row("miHelp", "items", QStringList{"miAbout"});
    row("miAbout", "text", "About Orvalen 2018");
}

void MainWindowTest::startState()
{
    QFETCH(QString, object);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, expected);
    Windows w;
    // The window must be exposed so that layouts and fonts are in effect before any geometry is
    // read.
    w.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.main.get()));
    QObject* found = Find(*w.main, object);
    QVERIFY2(found, qPrintable(object));
    QCOMPARE(Read(*found, property), expected);
    // Showing the main window must not show the about window.
    QVERIFY(w.about->isHidden());
}

void MainWindowTest::memoLinesKeepNoBreakSpaceAndDropNul()
{
    Windows w;
    // CRLF and a lone CR each end a line, the NUL between x and y is dropped, and the no-break
    // space stays inside the first line: three lines in all.
    w.main->mmSource->setPlainText(QStringLiteral(u"1\u00a02\r\nx") + QChar(0) + "y\rlast");
    QCOMPARE(Lines(*w.main->mmSource), (QStringList{QStringLiteral(u"1\u00a02"), "xy", "last"}));
}

void MainWindowTest::memosInventNoBreak_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("way");
    // Two memos times four ways of entering text give eight rows.
    for (const char* memo : {"mmSource", "mmVisemesMapping"})
        for (const char* way : {"paste", "key", "input method", "program"})
            QTest::addRow("%s, %s", memo, way) << memo << way;
}

void MainWindowTest::memosInventNoBreak()
{
    // Qt's document turns U+FDD0 and U+FDD1 into block breaks: the memos show each as U+FFFD,
    // one line, as the export and the tool read it. U+2028 stays inside its line.
    QFETCH(QString, memo);
    QFETCH(QString, way);
    Windows w;
    auto* edit = w.main->findChild<QPlainTextEdit*>(memo);
    QVERIFY(ShowActive(*w.main));
    // The memo's own tab is made current so that the memo can take focus and key events.
    w.main->TabControl->setCurrentWidget(edit->parentWidget());
    edit->setFocus();
    edit->clear();
    const QString given = QStringLiteral(u"1\t3\uFDD02\t4\uFDD1\u2028");
    if (way == "paste") {
        QGuiApplication::clipboard()->setText(given);
        edit->paste();
    } else if (way == "key") {
        // One key event per character, each with Key_unknown and the character as its text, as a
        // keyboard typing that character would send.
        for (const QChar c : given) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    } else if (way == "input method") {
        // The whole string arrives in one commit, as when an input method finishes composing.
        QInputMethodEvent commit;
        commit.setCommitString(given);
        QApplication::sendEvent(edit, &commit);
    } else {
        SetMemoText(*edit, given);
    }
    // Without the replacement, U+FDD0 and U+FDD1 would have split the text into three blocks.
    QCOMPARE(edit->document()->blockCount(), 1);
    QCOMPARE(Lines(*edit), QStringList{QStringLiteral(u"1\t3\uFFFD2\t4\uFFFD\u2028")});
}

void MainWindowTest::accessibility()
{
    Windows w;
    const struct
    {
        QWidget* control;
        QString name;
        QAccessible::Role role;
    } expected[] = {
        {w.main->edFirstFrame, "Start Frame:", QAccessible::EditableText},
        {w.main->mmSource, "Source Visemes:", QAccessible::EditableText},
        {w.main->btClear, "Clear", QAccessible::Button},
        {w.main->swConvertFramNoToInt, "Convert Frame No. to Integer", QAccessible::CheckBox},
        {w.main->mmVisemesMapping, "Visemes Match:", QAccessible::EditableText},
        {w.main->Label1, "Convert Frame No. to Integer", QAccessible::StaticText},
        {w.main->Label2, "Start Frame:", QAccessible::StaticText},
        {w.main->Label3, "Source Visemes:", QAccessible::StaticText},
        {w.main->Label4, "Visemes Match:", QAccessible::StaticText},
    };
    // Each editable control is named by the text of the label beside it, and each label reports
    // itself as static text with its own text.
    for (const auto& e : expected) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(e.control);
        QVERIFY(a);
        QCOMPARE(a->text(QAccessible::Name), e.name);
        QCOMPARE(a->role(), e.role);
    }
    // The switch starts checked, and its accessible state must say so.
    QVERIFY(QAccessible::queryAccessibleInterface(w.main->swConvertFramNoToInt)->state().checked);
}

void MainWindowTest::labelsShowTheirWholeText()
{
    Windows w;
    w.main->show();
    const QList<QLabel*> labels =
        w.main->findChildren<QLabel*>() + w.about->findChildren<QLabel*>();
    // Seven labels across both windows; adding or removing a label changes this count.
    QCOMPARE(labels.size(), 7);
    for (QLabel* label : labels) {
        // horizontalAdvance is the width the text needs in the label's font, so a label narrower
        // than that would cut off its text.
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(),
                 qPrintable(label->objectName()));
        // pixelSize() gives -1 when a font's size is set in points rather than pixels, so those
        // labels are allowed through.
        QVERIFY(label->font().pixelSize() == 14 || label->font().pixelSize() == 16 ||
                label->font().pixelSize() == -1);
    }
}

void MainWindowTest::switchTogglesAnywhereAndByKey()
{
    Windows w;
    w.main->TabControl->setCurrentWidget(w.main->tiOptions);
    QVERIFY(ShowActive(*w.main));
    OnOffSwitch* sw = w.main->swConvertFramNoToInt;
    // The switch is 78 by 27 pixels: the three clicks land near its top-left corner, in its middle
    // and near its bottom-right corner, and each click must toggle it.
    for (const QPoint at : {QPoint(2, 2), QPoint(39, 13), QPoint(76, 25)}) {
        const bool before = sw->isChecked();
        QTest::mouseClick(sw, Qt::LeftButton, {}, at);
        QCOMPARE(sw->isChecked(), !before);
    }
    sw->setFocus();
    const bool before = sw->isChecked();
    QTest::keyClick(sw, Qt::Key_Space);
    QCOMPARE(sw->isChecked(), !before);
}

void MainWindowTest::tabOrder()
{
    Windows w;
    QVERIFY(ShowActive(*w.main));
    // Each chain is the Tab order on one page; focus starts on the first member with that member's
    // page made current.
    const QList<QList<QWidget*>> chains = {
        {w.main->edFirstFrame, w.main->mmSource, w.main->btClear},
        {w.main->swConvertFramNoToInt, w.main->mmVisemesMapping},
    };
    for (const QList<QWidget*>& chain : chains) {
        w.main->TabControl->setCurrentWidget(chain.front()->parentWidget());
        chain.front()->setFocus();
        for (qsizetype i = 1; i < chain.size(); ++i) {
            QTest::keyClick(w.main->windowHandle(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), chain[i]);
        }
    }
    // Labels take no focus, so Tab never stops on them.
    for (QLabel* label : w.main->findChildren<QLabel*>())
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
}

void MainWindowTest::shortcuts_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("runsNew");
    QTest::addColumn<bool>("runsExit");
    // Four controls times four key combinations give sixteen rows; the rows with an extra Shift or
    // Alt check that only plain Ctrl+N and Ctrl+Q act.
    const char* controls[] = {"edFirstFrame", "mmSource", "mmVisemesMapping",
                              "swConvertFramNoToInt"};
    const struct
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool runsNew, runsExit;
    } keys[] = {
        {"Ctrl+N", Qt::Key_N, Qt::ControlModifier, true, false},
        {"Ctrl+Q", Qt::Key_Q, Qt::ControlModifier, false, true},
        {"Ctrl+Shift+N", Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, false, false},
        {"Ctrl+Alt+Q", Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, false, false},
    };
    for (const char* control : controls)
        for (const auto& k : keys)
            QTest::addRow("%s in %s", k.name, control)
                << control << int(k.key) << int(k.modifiers) << k.runsNew << k.runsExit;
}

void MainWindowTest::shortcuts()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, runsNew);
    QFETCH(bool, runsExit);
    Windows w;
    // A non-default start frame and source text make New's effect visible: it empties the source
    // and puts "1" back.
    w.main->edFirstFrame->setText("25");
    w.main->mmSource->setPlainText("Time Remap");
    auto* focus = w.main->findChild<QWidget*>(control);
    w.main->TabControl->setCurrentWidget(focus->parentWidget());
    QVERIFY(ShowActive(*w.main));
    focus->setFocus();
    QCOMPARE(QApplication::focusWidget(), focus);

    // Sent to the window rather than the focused widget, so the shortcut is matched as for a real
    // key press while focus stays on the control.
    QTest::keyClick(w.main->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(w.main->mmSource->document()->isEmpty(), runsNew);
    QCOMPARE(w.main->edFirstFrame->text() == "1", runsNew);
    // Exit hides the window; initTestCase keeps that from quitting the test.
    QCOMPARE(w.main->isVisible(), !runsExit);
}

void MainWindowTest::resize_data()
{
    QTest::addColumn<QSize>("growth");
    // The rows grow the window in both directions, in width only, and shrink it in both
    // directions.
    QTest::newRow("wider and taller") << QSize(120, 45);
    QTest::newRow("wider only") << QSize(37, 0);
    QTest::newRow("narrower and lower") << QSize(-55, -31);
}

void MainWindowTest::resize()
{
    QFETCH(QSize, growth);
    Windows w;
    w.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.main.get()));
    // For example, a growth of 120 by 45 should make TabControl 745 by 613 and move edFirstFrame
    // to x = 568, while btClear stays at 448,102.
    w.main->resize(w.main->size() + growth);
    const int dx = growth.width();
    const int dy = growth.height();
    // Three kinds of control are checked: those that stretch with the window (the central widget,
    // the tab control, both pages and mmSource), those that keep their size but move right by dx
    // (Label2, edFirstFrame, the switch and Label1), and those that stay put.
    const struct
    {
        QWidget* control;
        QRect expected;
    } expected[] = {
        {w.main->centralWidget(), QRect(w.main->centralWidget()->pos(), QSize(640 + dx, 583 + dy))},
        {w.main->TabControl, QRect(8, 8, 625 + dx, 568 + dy)},
        {w.main->tiConvert, QRect(0, 0, 625 + dx, 542 + dy)},
        {w.main->mmSource, QRect(8, 32, 409 + dx, 504 + dy)},
        {w.main->Label2, QRect(448 + dx, 42, 97, 17)},
        {w.main->edFirstFrame, QRect(448 + dx, 62, 113, 22)},
        {w.main->btClear, QRect(448, 102, 113, 22)},
        {w.main->Label3, QRect(8, 13, 120, 17)},
        {w.main->tiOptions, QRect(0, 0, 625 + dx, 542 + dy)},
        {w.main->swConvertFramNoToInt, QRect(328 + dx, 38, 78, 27)},
        {w.main->Label1, QRect(413 + dx, 43, 193, 17)},
        {w.main->Label4, QRect(8, 12, 120, 17)},
        {w.main->mmVisemesMapping, QRect(8, 32, 233, 497)},
    };
    // The Options page is made current and pending events are processed so that its controls are
    // laid out before their geometry is compared.
    w.main->TabControl->setCurrentWidget(w.main->tiOptions);
    QApplication::processEvents();
    for (const auto& e : expected)
        QCOMPARE(e.control->geometry(), e.expected);
}

void MainWindowTest::noMinimumSize()
{
    Windows w;
    w.main->show();
    // The window sets no minimum size, so it can shrink to 60 by 40.
    QCOMPARE(w.main->minimumSize(), QSize(0, 0));
    w.main->resize(60, 40);
    QApplication::processEvents();
    QCOMPARE(w.main->size(), QSize(60, 40));
    // The shrink takes away far more width than mmSource's 409 pixels, and its width stops at 0
    // instead of going negative.
    QCOMPARE(w.main->mmSource->width(), 0);
}

void MainWindowTest::switchingTabsChangesNothing()
{
    Windows w;
    QVERIFY(ShowActive(*w.main));
    w.main->edFirstFrame->setText("25");
    // Selects the "5" of "25", so both the cursor position and the selection differ from their
    // defaults.
    w.main->edFirstFrame->setSelection(1, 1);
    w.main->mmSource->setPlainText("Time Remap\n\n1\t2\n");
    // The extra line makes the mapping differ from its default.
    w.main->mmVisemesMapping->appendPlainText("15=X");
    w.main->swConvertFramNoToInt->setChecked(false);
    const QStringList before = Contents(*w.main);
    w.main->TabControl->setCurrentWidget(w.main->tiOptions);
    QCOMPARE(Contents(*w.main), before);
    w.main->TabControl->setCurrentWidget(w.main->tiConvert);
    QCOMPARE(Contents(*w.main), before);
}

void MainWindowTest::formShowSelectsConvertEachTimeShown()
{
    Windows w;
    // A page chosen before the window is shown is replaced by Convert once it is shown.
    w.main->TabControl->setCurrentWidget(w.main->tiOptions);
    w.main->show();
    QCOMPARE(w.main->TabControl->currentWidget(), w.main->tiConvert);
    w.main->TabControl->setCurrentWidget(w.main->tiOptions);
    w.main->hide();
    // Hiding keeps the current page; only showing the window resets it.
    QCOMPARE(w.main->TabControl->currentWidget(), w.main->tiOptions);
    w.main->show();
    QCOMPARE(w.main->TabControl->currentWidget(), w.main->tiConvert);
}

void MainWindowTest::windowsVariant()
{
    Windows w;
    const QSize size = w.main->size();
    // Applying the Windows variant changes the title but keeps the window's size and the start
    // frame text.
    ApplyLayoutVariant(*w.main, WindowsLayoutVariant);
    QCOMPARE(w.main->windowTitle(), "Orvalen 2022");
    QCOMPARE(w.main->size(), size);
    QCOMPARE(w.main->edFirstFrame->text(), "1");
}

void MainWindowTest::variantErrors_data()
{
    QTest::addColumn<QByteArray>("variant");
    // The rows are a truncated document that fails to parse, an object name no widget has, and a
    // property btClear does not have.
    QTest::newRow("not JSON") << QByteArray("{\"TfmMain\": ");
    QTest::newRow("unknown object") << QByteArray(R"({"fmNone": {"windowTitle": "x"}})");
    QTest::newRow("unknown property") << QByteArray(R"({"btClear": {"colour": "red"}})");
}

void MainWindowTest::variantErrors()
{
    QFETCH(QByteArray, variant);
    // The variant is read from a file, so each row's bytes are written to a temporary file, which
    // is closed so they are flushed before it is read.
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(variant);
    file.close();
    Windows w;
    // Each bad variant must make ApplyLayoutVariant throw std::runtime_error.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, ApplyLayoutVariant(*w.main, file.fileName()));
    QCOMPARE(w.main->windowTitle(), "Orvalen 2021");
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
