/*
 * Qt Test suite for the preview window that the main window's View > Preview command opens. init
 * and cleanup build a fresh Windows object for each test, so every test starts with no preview and
 * the controls at their defaults. Open triggers the menu command and waits until the preview
 * reports Current(). Tests replace the check with SetCheckRunner to count, hold, block or throw on
 * the worker's calls, and count finished checks with a QSignalSpy on Updated. Timing assertions
 * are scaled from PreviewChecker::kDelayMs, the pause the preview waits after an edit before it
 * checks.
 */
#include "DialogDriver.h"
#include "Windows.h"

#include "ui/ControlText.h"
#include "ui/SaveDialog.h"
#include "ui/uPreview.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <atomic>
#include <functional>

// View > Preview: the file the export would write and the problems the check finds, in a
// window of its own that follows the user's edits.
namespace {

// Line 4 has an unmapped value, line 5 an unreadable frame, line 6 a frame below line 4's.
const QString kSource = QStringLiteral("Time Remap\n\tFrame\tseconds\t\n\t1\t0\t\n\t5\t15\t\n"
                                       "\tten\t6\t\n\t3\t1\t\n");

// Flattens a model into one string per row, its cells joined by '|', so a whole list can be
// compared with a QStringList literal: a row with cells "3" and "1 Rest" becomes "3|1 Rest". An
// empty model gives an empty list.
QStringList Rows(const QAbstractItemModel& model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column)
            cells << model.index(row, column).data().toString();
        rows << cells.join(u'|');
    }
    return rows;
}

// The problems as "place|severity", without the messages.
QStringList Problems(const TfmPreview& preview)
{
    QStringList rows;
    const QAbstractItemModel& model = preview.ProblemModel();
    // Only the line and severity columns are read, so message wording can change without breaking
    // the tests that use this.
    for (int row = 0; row < model.rowCount(); ++row)
        rows << model.index(row, ProblemsModel::LineColumn).data().toString() + u'|' +
                    model.index(row, ProblemsModel::SeverityColumn).data().toString();
    return rows;
}

QString Summary(const TfmPreview& preview)
{
    // The summary may hold U+202F (narrow no-break space); it is turned into a plain space so
    // expectations can be written with ordinary spaces.
    return preview.lbSummary->text().replace(QChar(0x202F), u' ');
}

TfmPreview* Open(TfmMain& main)
{
    // The first trigger is what creates the preview; at start-up the main window has no TfmPreview
    // child.
    main.miPreview->trigger();
    auto* preview = main.findChild<TfmPreview*>();
    // Returns null if no preview was made or if no check finished within qWaitFor's default
    // timeout; callers QVERIFY the result before using it.
    if (preview && !QTest::qWaitFor([preview] { return preview->Current(); }))
        return nullptr;
    return preview;
}

// A check that waits for the test to let it go, and tells whether it was cancelled.
struct HeldCheck
{
    // Atomics because the runner reads and writes these on the worker while the test thread polls
    // and sets them. release lets a held call return, sawCancel records the cancel flag the runner
    // saw, and calls counts runner invocations.
    std::atomic<bool> release{false};
    std::atomic<bool> sawCancel{false};
    std::atomic<int> calls{0};
};

} // namespace

class PreviewTest : public QObject
{
    Q_OBJECT

private slots:
    // Without this, closing the preview or the main window in a test could end the event loop that
    // later QTRY macros and waits depend on.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init();
    void cleanup();

    void hiddenAtStartMainWindowUnchanged();
    void toggles_data();
    void toggles();
    void contents();
    void problemsOfStartFrameAndMapping();
    void updatesAfterEditsPause_data();
    void updatesAfterEditsPause();
    void hiddenPreviewChecksNothing();
    void staleCheckDropped();
    void sourceReadForAnOlderTextIsDropped();
    void checkThatCannotFinish();
    void closedWhileACheckRuns_data();
    void closedWhileACheckRuns();
    void problemTextFollowsTheList();
    void activationGoesToTheLine_data();
    void activationGoesToTheLine();
    void keyboardOnly();
    void failedExportShowsTheFailureFirst_data();
    void failedExportShowsTheFailureFirst();
    void accessibleNames();

private:
    // Reset in cleanup, which destroys the windows; closedWhileACheckRuns also resets it early to
    // close the main window while a check is running.
    std::unique_ptr<Windows> w_;
};

void PreviewTest::init()
{
    w_ = std::make_unique<Windows>();
}

void PreviewTest::cleanup()
{
    w_.reset();
}

void PreviewTest::hiddenAtStartMainWindowUnchanged()
{
    TfmMain& main = *w_->main;
    QVERIFY(ShowActive(main));
    QVERIFY(!main.findChild<TfmPreview*>());
    // The client size is checked again after the preview opens, to prove that opening it adds
    // nothing to the main window's layout.
    QCOMPARE(main.centralWidget()->size(), QSize(640, 583));
    const auto names = [](QWidget* menu) {
        QStringList list;
        for (QAction* action : menu->actions())
            list << (action->menu() ? action->menu()->objectName() : action->objectName());
        return list;
    };
    // The File and Help menus as they were; View after them.
    QCOMPARE(names(main.mmMainMenu), (QStringList{"miFile", "miHelp", "miView", "miMapping"}));
    QCOMPARE(names(main.miFile),
             (QStringList{"miNew", "MenuItem5", "miExport", "MenuItem1", "miExit"}));
    QCOMPARE(names(main.miHelp), QStringList{"miAbout"});
    QCOMPARE(names(main.miView), QStringList{"miPreview"});
    QCOMPARE(main.miView->title(), "View");
    QCOMPARE(main.miPreview->text(), "Preview");
    QCOMPARE(main.miPreview->shortcut(), QKeySequence(Qt::Key_F8));
    QVERIFY(main.miPreview->isCheckable());
    QVERIFY(!main.miPreview->isChecked());
    // No specified shortcut is taken, nor one of a memo or the edit box.
    for (QAction* action : main.findChildren<QAction*>())
        if (action != main.miPreview)
            QVERIFY(action->shortcut() != main.miPreview->shortcut());

    // Taken before opening, so the comparisons after it show the preview is a separate top-level
    // window that leaves the main window's frame and tab geometry alone.
    const QRect frame = main.frameGeometry();
    const QRect tabs = main.TabControl->geometry();
    TfmPreview* preview = Open(main);
    QVERIFY(preview);
    QVERIFY(preview->isVisible());
    QVERIFY(preview->isWindow());
    QCOMPARE(main.frameGeometry(), frame);
    QCOMPARE(main.centralWidget()->size(), QSize(640, 583));
    QCOMPARE(main.TabControl->geometry(), tabs);
    main.miPreview->trigger();
    QVERIFY(preview->isHidden());
    QCOMPARE(main.frameGeometry(), frame);
}

void PreviewTest::toggles_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("menu command") << "menu";
    QTest::newRow("F8 in the main window") << "F8 main";
    QTest::newRow("F8 in the preview") << "F8 preview";
    QTest::newRow("Escape in the preview") << "Escape";
    QTest::newRow("close box") << "close";
}

void PreviewTest::toggles()
{
    QFETCH(QString, way);
    TfmMain& main = *w_->main;
    QVERIFY(ShowActive(main));
    // Focus sits in a memo so the F8 shortcut must work even while a text editor has focus.
    main.mmSource->setFocus();
    QTest::keyClick(main.windowHandle(), Qt::Key_F8);
    auto* preview = main.findChild<TfmPreview*>();
    QVERIFY(preview);
    QVERIFY(preview->isVisible());
    QVERIFY(main.miPreview->isChecked());

    // Each data row hides the preview in a different way; all of them must also clear the menu
    // check mark and leave the main window up.
    if (way == "menu") {
        main.miPreview->trigger();
    } else if (way == "F8 main") {
        QVERIFY(ShowActive(main));
        QTest::keyClick(main.windowHandle(), Qt::Key_F8);
    } else {
        QVERIFY(ShowActive(*preview));
        if (way == "F8 preview")
            QTest::keyClick(preview->windowHandle(), Qt::Key_F8);
        else if (way == "Escape")
            QTest::keyClick(preview->windowHandle(), Qt::Key_Escape);
        else
            preview->close();
    }
    QVERIFY(preview->isHidden());
    QVERIFY(!main.miPreview->isChecked());
    QVERIFY(main.isVisible());

    // And back, the same window.
    main.miPreview->trigger();
    QVERIFY(preview->isVisible());
    QCOMPARE(main.findChildren<TfmPreview*>().size(), 1);
}

void PreviewTest::contents()
{
    TfmMain& main = *w_->main;
    main.mmSource->setPlainText(kSource);
    TfmPreview* preview = Open(main);
    QVERIFY(preview);
    // No file is written: the pane says so and where, and shows nothing after that line.
    QCOMPARE(Rows(preview->FileModel()),
             (QStringList{"5|No file is written: the export stops at line 5 with \"Error "
                          "Source!\". The records it reads before that line follow.",
                          "3|1 Rest", "4|5 "}));
    QCOMPARE(Problems(*preview), (QStringList{"4|Warning", "5|Failure", "6|Warning"}));
    // Row 1 is the failure because the problems are listed in line order 4, 5, 6.
    QCOMPARE(preview->ProblemModel().index(1, ProblemsModel::ProblemColumn).data().toString(),
             "'ten' is not a frame number: the export stops with \"Error Source!\" and writes no "
             "file. Correct the frame, or remove the row.");
    QCOMPARE(Summary(*preview), "3 records, 2 warnings, 1 failure");
    QVERIFY(preview->windowTitle().startsWith("Preview - Orvalen 20"));
}

void PreviewTest::problemsOfStartFrameAndMapping()
{
    TfmMain& main = *w_->main;
    main.mmSource->setPlainText(QStringLiteral("Time Remap\n-\n1 0\n"));
    main.edFirstFrame->setText("abc");
    main.mmVisemesMapping->appendPlainText("junk");
    TfmPreview* preview = Open(main);
    QVERIFY(preview);
    QCOMPARE(Problems(*preview), (QStringList{"Start Frame|Failure", "Visemes Match 16|Note"}));
    QCOMPARE(preview->ProblemModel().index(0, ProblemsModel::ProblemColumn).data().toString(),
             "'abc' is not a valid integer value.");
    QCOMPARE(Summary(*preview), "1 record, 0 warnings, 1 failure, 1 note");
    // The start frame is rejected before any line is read, so the only file row has an empty line
    // column.
    QCOMPARE(Rows(preview->FileModel()),
             QStringList{"|No file is written: the export rejects the start frame before it "
                         "reads a line."});
}

void PreviewTest::updatesAfterEditsPause_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("file");
    // Each row names the input the test edits three times and the file rows expected once the
    // preview has settled. The start frame, for example, goes "", "1", "10" and ends as "3|10
    // Rest"; the switch is toggled only on the first pass and gives "1.4 Rest".
    QTest::newRow("source") << "source" << QStringList{"|MohoSwitch1", "3|1 Rest", "4|2 G"};
    QTest::newRow("start frame") << "start frame" << QStringList{"|MohoSwitch1", "3|10 Rest"};
    QTest::newRow("mapping") << "mapping" << QStringList{"|MohoSwitch1", "3|1 Closed"};
    QTest::newRow("switch") << "switch" << QStringList{"|MohoSwitch1", "3|1.4 Rest"};
}

void PreviewTest::updatesAfterEditsPause()
{
    QFETCH(QString, input);
    QFETCH(QStringList, file);
    TfmMain& main = *w_->main;
    main.mmSource->setPlainText(QStringLiteral("Time Remap\n-\n1.4 0"));
    TfmPreview* preview = Open(main);
    QVERIFY(preview);
    QCOMPARE(Rows(preview->FileModel()), (QStringList{"|MohoSwitch1", "3|1 Rest"}));
    QSignalSpy updated(preview, &TfmPreview::Updated);

    // Three edits in quick succession, as typing makes them. A busy machine may stretch the
    // waits past the pause; only what the clock allows is asserted.
    constexpr int kSure = PreviewChecker::kDelayMs - 50;
    bool quick = true;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer sinceEdit;
        sinceEdit.start();
        if (input == "source") {
            QTextCursor end(main.mmSource->document());
            end.movePosition(QTextCursor::End);
            end.insertText(i == 0 ? "\n" : i == 1 ? "2" : " 2");
        } else if (input == "start frame") {
            main.edFirstFrame->setText(i == 0 ? "" : i == 1 ? "1" : "10");
        } else if (input == "mapping") {
            // The first two passes set the same mapping text, so the last edit is the one that
            // changes the output to Closed.
            SetMemoText(*main.mmVisemesMapping, i < 2 ? "0=Rest" : "0=Closed");
        } else if (i == 0) {
            main.swConvertFramNoToInt->toggle();
        }
        // A quarter of the pause between edits keeps the three edits inside one pause on a machine
        // that is not loaded.
        QTest::qWait(PreviewChecker::kDelayMs / 4);
        const bool early = sinceEdit.elapsed() < kSure;
        quick = quick && early;
        if (early)
            QCOMPARE(updated.count(), 0); // still waiting for the pause
    }
    QTRY_VERIFY(updated.count() >= 1);
    QTRY_COMPARE(Rows(preview->FileModel()), file);
    // Two whole pauses give any extra check time to report, so the count of one shows that the
    // three edits were merged into a single check.
    QTest::qWait(PreviewChecker::kDelayMs * 2);
    if (quick)
        QCOMPARE(updated.count(), 1); // one check for the three edits
}

void PreviewTest::hiddenPreviewChecksNothing()
{
    TfmMain& main = *w_->main;
    TfmPreview* preview = Open(main);
    QVERIFY(preview);
    std::atomic<int> calls{0};
    // Installing a runner leads to one check with it: calls reaches 1 with no edit.
    preview->SetCheckRunner([&calls](const CheckInputs& inputs, const std::atomic<bool>& cancel) {
        ++calls;
        return CheckExport(inputs, cancel);
    });
    QTRY_VERIFY(preview->Current());
    QCOMPARE(calls.load(), 1);
    main.miPreview->trigger();
    // A closed preview keeps no check: a large one holds hundreds of megabytes.
    QCOMPARE(preview->FileModel().rowCount(), 0);
    QCOMPARE(preview->ProblemModel().rowCount(), 0);
    main.mmSource->setPlainText(kSource);
    main.edFirstFrame->setText("7");
    // Edits made while the preview is hidden must start no check, even after two pauses.
    QTest::qWait(PreviewChecker::kDelayMs * 2);
    QCOMPARE(calls.load(), 1);
    // Shown again, it checks what the controls hold now.
    main.miPreview->trigger();
    QTRY_VERIFY(preview->Current());
    QCOMPARE(calls.load(), 2);
    // Row 1, column 1 is the first record; its frame "1" with start frame 7 gives "7 Rest".
    QCOMPARE(preview->FileModel().index(1, 1).data().toString(), "7 Rest");
}

void PreviewTest::staleCheckDropped()
{
    TfmMain& main = *w_->main;
    main.mmSource->setPlainText(QStringLiteral("Time Remap\n-\n1 0\n"));
    TfmPreview* preview = Open(main);
    QVERIFY(preview);
    QSignalSpy updated(preview, &TfmPreview::Updated);
    HeldCheck held;
    // The first check waits to be let go and then reports what it read, cancelled or not.
    preview->SetCheckRunner([&held](const CheckInputs& inputs, const std::atomic<bool>& cancel) {
        // Only the first call is held. It ignores cancel and still returns a full result, so the
        // test shows that the preview drops a stale result rather than counting on the runner to
        // stop.
        if (held.calls++ == 0) {
            while (!held.release)
                QThread::msleep(1);
            held.sawCancel = cancel.load();
            return std::optional(CompactOf(*CheckTimeRemap(*inputs.source, inputs.startFrame,
                                                           *inputs.mapping, inputs.options)));
        }
        return CheckExport(inputs, cancel);
    });
    QTRY_COMPARE(held.calls.load(), 1);
    // The edit comes while call one is blocked, so its result is stale once it returns.
    main.edFirstFrame->setText("20"); // while the first check runs
    held.release = true;
    QTRY_COMPARE(updated.count(), 1);
    QVERIFY(held.sawCancel);
    QCOMPARE(held.calls.load(), 2);
    // The shown record uses start frame 20. The earlier result, with start frame 1, would have
    // read "1 Rest".
    QCOMPARE(preview->FileModel().index(1, 1).data().toString(), "20 Rest");
    QTest::qWait(PreviewChecker::kDelayMs * 2);
    // The dropped result must not emit Updated late.
    QCOMPARE(updated.count(), 1);
}

void PreviewTest::sourceReadForAnOlderTextIsDropped()
{
    TfmMain& main = *w_->main;
    main.mmSource->setPlainText(QStringLiteral("Time Remap\n-\n1 0\n"));
    TfmPreview* preview = Open(main);
    QVERIFY(preview);
    HeldCheck held;
    // Released for the first, untimed check; calls and release are reset afterwards so the next
    // call is the one held.
    held.release = true;
    preview->SetCheckRunner([&held](const CheckInputs& inputs, const std::atomic<bool>& cancel) {
        if (held.calls++ == 0) {
            while (!held.release)
                QThread::msleep(1);
        }
        return CheckExport(inputs, cancel);
    });
    QTRY_VERIFY(preview->Current());
    held.release = false;
    held.calls = 0;

    // A check of the second text reads its lines on the worker; the third text comes before
    // the worker's lines reach the window, which must not keep them as the source's.
    main.mmSource->setPlainText(QStringLiteral("Time Remap\n-\n2 0\n"));
    // The check is requested while the memo holds the second text; the third text replaces it
    // before the held call returns.
    preview->Recheck();
    main.mmSource->setPlainText(QStringLiteral("Time Remap\n-\n3 0\n"));
    QTRY_COMPARE(held.calls.load(), 1);
    held.release = true;
    QTRY_VERIFY(preview->Current());
    QCOMPARE(Rows(preview->FileModel()), (QStringList{"|MohoSwitch1", "3|3 Rest"}));

    // An edit elsewhere checks again with the lines kept for the source.
    main.edFirstFrame->setText("5");
    QTRY_VERIFY(preview->Current());
    // Frame 3 with start frame 5 gives 3 + 5 - 1 = 7. Had the second text's lines been kept for
    // the source, this would read "6 Rest".
    QCOMPARE(Rows(preview->FileModel()), (QStringList{"|MohoSwitch1", "3|7 Rest"}));
}

void PreviewTest::checkThatCannotFinish()
{
    TfmMain& main = *w_->main;
    main.mmSource->setPlainText(kSource);
    TfmPreview* preview = Open(main);
    QVERIFY(preview);
    const QStringList before = Rows(preview->FileModel());
    QSignalSpy updated(preview, &TfmPreview::Updated);
    preview->SetCheckRunner(
        [](const CheckInputs&, const std::atomic<bool>&) -> std::optional<CompactCheck> {
            // The exception replaces any result; the preview must catch it, still emit Updated
            // once, and keep showing the earlier lists.
            throw std::bad_alloc();
        });
    QTRY_COMPARE(updated.count(), 1);
    QVERIFY2(Summary(*preview).startsWith("The check could not finish (std::bad_alloc); the "
                                          "lists show an earlier check."),
             qPrintable(Summary(*preview)));
    QCOMPARE(Rows(preview->FileModel()), before);
    // Current() is true even after a failure, so callers that wait on Current() do not wait
    // forever.
    QVERIFY(preview->Current()); // reported, if as a failure: no check left running

    // The next edit checks again, with a runner that finishes.
    preview->SetCheckRunner(CheckExport);
    main.edFirstFrame->setText("2");
    QTRY_VERIFY(Summary(*preview).startsWith("3 records"));
}

void PreviewTest::closedWhileACheckRuns_data()
{
    QTest::addColumn<bool>("mainWindowToo");
    QTest::newRow("the preview") << false;
    QTest::newRow("the main window, which ends the preview") << true;
}

void PreviewTest::closedWhileACheckRuns()
{
    QFETCH(bool, mainWindowToo);
    TfmMain& main = *w_->main;
    main.mmSource->setPlainText(kSource);
    TfmPreview* preview = Open(main);
    QVERIFY(preview);
    // A check that ends only when it is cancelled.
    auto held = std::make_shared<HeldCheck>();
    preview->SetCheckRunner([held](const CheckInputs& inputs, const std::atomic<bool>& cancel) {
        ++held->calls;
        // This call ends only when the preview cancels it; a preview that fails to cancel would
        // leave the worker spinning.
        while (!cancel.load())
            QThread::msleep(1);
        held->sawCancel = true;
        return CheckExport(inputs, cancel);
    });
    QTRY_COMPARE(held->calls.load(), 1);
    if (mainWindowToo) {
        // Destroying the windows must cancel the worker before it returns, which is why sawCancel
        // is read at once, not with QTRY.
        w_.reset(); // waits for the worker, which must be let go
        QVERIFY(held->sawCancel);
        return;
    }
    preview->close();
    QTRY_VERIFY(held->sawCancel);
    // Closing while a check runs leaves both lists empty, as a plain hide does.
    QCOMPARE(preview->FileModel().rowCount(), 0);
    preview->SetCheckRunner(CheckExport);
    main.miPreview->trigger();
    QTRY_VERIFY(preview->Current());
    QCOMPARE(Problems(*preview), (QStringList{"4|Warning", "5|Failure", "6|Warning"}));
}

void PreviewTest::problemTextFollowsTheList()
{
    TfmMain& main = *w_->main;
    main.mmSource->setPlainText(QStringLiteral("Time Remap\n-\n1 0\nfive 3\n"));
    TfmPreview* preview = Open(main);
    QVERIFY(preview);
    QCOMPARE(Problems(*preview), QStringList{"4|Failure"});
    preview->tvProblems->setCurrentIndex(preview->ProblemModel().index(0, 0));
    QVERIFY(preview->lbProblemText->text().startsWith("'five' is not a frame number"));

    // The failure goes; the one problem left is another, and the text says that one or none.
    main.mmSource->setPlainText(QStringLiteral("1 0\n2 3\n"));
    QTRY_VERIFY(preview->Current());
    QCOMPARE(Problems(*preview), QStringList{"Source Visemes|Note"});
    const QModelIndex current = preview->tvProblems->currentIndex();
    // Either outcome is accepted, because the test does not fix whether the view keeps a current
    // index across the update; the label must match whichever holds.
    QCOMPARE(preview->lbProblemText->text(),
             current.isValid() ? preview->ProblemModel()
                                     .index(current.row(), ProblemsModel::ProblemColumn)
                                     .data()
                                     .toString()
                               : QStringLiteral("Choose a problem to read it whole here."));
    QVERIFY(!preview->lbProblemText->text().contains("five"));

    // And when the list empties.
    main.mmSource->setPlainText(QStringLiteral("Time Remap\n-\n1 0\n"));
    QTRY_VERIFY(preview->Current());
    QCOMPARE(preview->ProblemModel().rowCount(), 0);
    QCOMPARE(preview->lbProblemText->text(), "Choose a problem to read it whole here.");
}

void PreviewTest::activationGoesToTheLine_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("line");
    // Problems: start frame, mapping line 16, then source lines 4, 5 and 6.
    QTest::newRow("unreadable frame") << "problems" << 3 << "mmSource" << 5;
    QTest::newRow("mapping line") << "problems" << 1 << "mmVisemesMapping" << 16;
    QTest::newRow("start frame") << "problems" << 0 << "edFirstFrame" << 0;
    // The file with the start frame accepted: where it stops, then lines 3 and 4.
    QTest::newRow("record") << "file" << 2 << "mmSource" << 4;
    // Row 0 of a failing file is the stop notice; activating it goes to the line where the export
    // stops.
    QTest::newRow("where no file is written") << "file" << 0 << "mmSource" << 5;
    // A file that is written: its header line.
    QTest::newRow("header line") << "clean file" << 0 << "mmSource" << 1;
}

void PreviewTest::activationGoesToTheLine()
{
    QFETCH(QString, list);
    QFETCH(int, row);
    QFETCH(QString, focus);
    QFETCH(int, line);
    TfmMain& main = *w_->main;
    // The two file cases keep a valid start frame so the file lists records; the problem cases set
    // an invalid one to add the Start Frame row.
    const bool file = list.endsWith(u"file");
    main.mmSource->setPlainText(
        (list == "clean file" ? QStringLiteral("Time Remap\n-\n1 0\n") : kSource) +
        QString(200, u'\n')); // room to scroll
    if (!file)
        main.edFirstFrame->setText("x");
    main.mmVisemesMapping->appendPlainText("junk");
    // The tab set here differs per list, so activation may have to switch the main window's tab
    // before it can focus the target.
    main.TabControl->setCurrentWidget(file ? main.tiOptions : main.tiConvert);
    QVERIFY(ShowActive(main));
    TfmPreview* preview = Open(main);
    QVERIFY(preview);
    QVERIFY(ShowActive(*preview));
    QTableView* view = file ? preview->tvFile : preview->tvProblems;
    view->setFocus();
    view->setCurrentIndex(view->model()->index(row, 0));
    QTest::keyClick(view, Qt::Key_Return);

    auto* target = main.findChild<QWidget*>(focus);
    // The target's parent widget is its tab page, which must now be current.
    QCOMPARE(main.TabControl->currentWidget(), target->parentWidget());
    QTRY_COMPARE(QApplication::focusWidget(), target);
    if (auto* memo = qobject_cast<QPlainTextEdit*>(target)) {
        // The line is checked 1-based, with the cursor at its start and inside the visible part of
        // the memo.
        QCOMPARE(memo->textCursor().blockNumber() + 1, line);
        QCOMPARE(memo->textCursor().positionInBlock(), 0);
        QVERIFY(memo->viewport()->rect().intersects(memo->cursorRect()));
    }
}

void PreviewTest::keyboardOnly()
{
    TfmMain& main = *w_->main;
    main.mmSource->setPlainText(kSource);
    QVERIFY(ShowActive(main));
    main.mmSource->setFocus();
    QTest::keyClick(main.windowHandle(), Qt::Key_F8);
    auto* preview = main.findChild<TfmPreview*>();
    QVERIFY(preview);
    QTRY_VERIFY(preview->Current());
    QVERIFY(ShowActive(*preview));
    // Tab goes from list to list, then to the importing program and round; the arrows move in
    // a list, Enter goes to the line.
    preview->tvFile->setFocus();
    // From the file list, Tab goes to the import target box, then to the problems list, and back
    // to the file list, twice round.
    for (QWidget* next :
         {static_cast<QWidget*>(preview->cbImportTarget),
          static_cast<QWidget*>(preview->tvProblems), static_cast<QWidget*>(preview->tvFile),
          static_cast<QWidget*>(preview->cbImportTarget),
          static_cast<QWidget*>(preview->tvProblems)}) {
        QTest::keyClick(preview->windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    QTest::keyClick(preview->windowHandle(), Qt::Key_Home);
    QTest::keyClick(preview->windowHandle(), Qt::Key_Down);
    QCOMPARE(preview->tvProblems->currentIndex().row(), 1);
    // The current problem's whole text, which its cell may cut short, below the list.
    QVERIFY(preview->lbProblemText->text().startsWith("'ten' is not a frame number"));
    // Keypad Enter here, where activationGoesToTheLine uses Return; both must activate the row.
    QTest::keyClick(preview->windowHandle(), Qt::Key_Enter);
    QTRY_COMPARE(QApplication::focusWidget(), main.mmSource);
    QCOMPARE(main.mmSource->textCursor().blockNumber() + 1, 5);
}

void PreviewTest::failedExportShowsTheFailureFirst_data()
{
    QTest::addColumn<bool>("editJustBefore");
    QTest::newRow("preview up to date") << false;
    QTest::newRow("source edited just before the export") << true;
}

void PreviewTest::failedExportShowsTheFailureFirst()
{
    QFETCH(bool, editJustBefore);
    TfmMain& main = *w_->main;
    // Hundreds of warnings before the failing line and after it.
    QString source = QStringLiteral("Time Remap\n-\n");
    for (int i = 1; i <= 400; ++i)
        source += QStringLiteral("%1 99\n").arg(i);
    QString after;
    for (int i = 401; i <= 500; ++i)
        after += QStringLiteral("%1 99\n").arg(i);
    const QString failing = QStringLiteral("bad 1\n");
    // With editJustBefore the failing line is left out here and inserted just before the export,
    // so the preview is not current when the export runs.
    main.mmSource->setPlainText(editJustBefore ? source + after : source + failing + after);
    TfmPreview* preview = Open(main);
    QVERIFY(preview);
    // Rules out row 400 already being current, so the check after the export shows that the export
    // moved it.
    QVERIFY(preview->tvProblems->currentIndex().row() != 400);
    if (editJustBefore) {
        QTextCursor line(main.mmSource->document()->findBlockByNumber(402));
        line.insertText(failing);
        QVERIFY(!preview->Current());
    }

    QTemporaryDir folder;
    // The save dialog answers with a path in a temporary folder, and the recorder captures message
    // boxes instead of showing them.
    main.SaveDialog->AnswerWith([&folder] { return folder.filePath("take.dat"); });
    MessageBoxRecorder boxes;
    main.miMohoForBlender->trigger();
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen.front().text, "Error Source!");

    QTRY_VERIFY(preview->Current());
    const QModelIndex current = preview->tvProblems->currentIndex();
    // Row 400 follows the 400 warnings and carries line "403", the failing block 402 counted from
    // 1.
    QCOMPARE(current.row(), 400);
    QCOMPARE(current.data().toString(), "403");
    QCOMPARE(preview->ProblemModel().index(400, ProblemsModel::SeverityColumn).data().toString(),
             "Failure");
    QVERIFY(preview->tvProblems->selectionModel()->isRowSelected(400));
    // The failure row is scrolled to the top of the view, not only made current.
    QCOMPARE(preview->tvProblems->rowAt(0), 400); // the first row in sight
    // The main window shows the line too, as without the preview.
    QCOMPARE(main.TabControl->currentWidget(), main.tiConvert);
    // The main window selects the failing line itself, independent of the preview.
    QCOMPARE(main.mmSource->textCursor().blockNumber(), 402);
    QCOMPARE(main.mmSource->textCursor().selectedText(), "bad 1");
}

void PreviewTest::accessibleNames()
{
    TfmPreview* preview = Open(*w_->main);
    QVERIFY(preview);
    const struct
    {
        QWidget* control;
        QString name;
        QAccessible::Role role;
    } expected[] = {
        {preview->tvProblems, "Problems", QAccessible::Table},
        {preview->tvFile, "File as written", QAccessible::Table},
        {preview->lbProblems, "Problems:", QAccessible::StaticText},
        {preview->lbFile, "File as written:", QAccessible::StaticText},
        {preview->lbSummary, Summary(*preview), QAccessible::StaticText},
    };
    for (const auto& e : expected) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(e.control);
        QVERIFY(a);
        // Narrow no-break spaces are normalised as Summary does, so the summary label's accessible
        // name can be compared with its text.
        QCOMPARE(a->text(QAccessible::Name).replace(QChar(0x202F), u' '), e.name);
        QCOMPARE(a->role(), e.role);
    }
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(preview);
    QCOMPARE(window->text(QAccessible::Name), preview->windowTitle());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(preview->lbSummary->accessibleDescription(), "Summary");
    // Before a problem is chosen too.
    QVERIFY(!QAccessible::queryAccessibleInterface(preview->lbProblemText)
                 ->text(QAccessible::Name)
                 .isEmpty());
    QCOMPARE(preview->tvProblems->model()->headerData(0, Qt::Horizontal).toString(), "Line");
}

QTEST_MAIN(PreviewTest)
#include "tst_preview.moc"
