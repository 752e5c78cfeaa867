/*
 * Runs the main window's export menu item end to end and checks the written file, the message
 * boxes, and that the controls come through unchanged. Export sets up a MessageBoxRecorder and a
 * DialogDriver whose callback answers the save dialog, triggers the menu item, and returns the
 * driver's fault text with the boxes seen; ExportTo answers by typing a path and confirming.
 * ControlState snapshots both memo texts, the start frame and the rounding switch before an
 * export, so a test can compare them after it. init gives each test function new windows and an
 * empty temporary folder to write into.
 */
#include "DialogDriver.h"
#include "SwitchFiles.h"
#include "TestFiles.h"
#include "Windows.h"

#include "ui/SaveDialog.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <functional>

// File > Export > Moho for Blender as a user runs it: paste, choose the menu item, answer
// the save dialog, read the message boxes and the file on disk.
namespace {

struct Outcome
{
    // Empty when the driver answered the dialog as asked; tests print it through QVERIFY2 when it
    // is not.
    QString dialogFault;
    QList<MessageBoxRecorder::Seen> boxes;
};

Outcome Export(TfmMain& window, std::function<void(QFileDialog&)> answer)
{
    // Recorder and driver are in place before the trigger, so the dialog and any box the export
    // raises during it are answered and recorded; the seen list is copied into the returned
    // Outcome before the recorder is destroyed.
    MessageBoxRecorder boxes;
    DialogDriver driver(std::move(answer));
    window.miMohoForBlender->trigger();
    return {driver.fault, boxes.seen};
}

Outcome ExportTo(TfmMain& window, const QString& path)
{
    return Export(window, [path](QFileDialog& dialog) { TypeAndConfirm(dialog, path); });
}

// Everything a failed or cancelled export must leave as it was.
struct ControlState
{
    explicit ControlState(const TfmMain& w)
        : source(w.mmSource->document()->toRawText()),
          mapping(w.mmVisemesMapping->document()->toRawText()), start(w.edFirstFrame->text()),
          toInt(w.swConvertFramNoToInt->isChecked())
    {}
    // The defaulted comparison checks all four members, so any change to a memo, the start frame
    // or the switch fails the check.
    bool operator==(const ControlState&) const = default;
    QString source, mapping, start;
    bool toInt;
};

const QString kError = QStringLiteral("Error");

} // namespace

class ExportTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void sampleExportsByteForByte();
    void rows_data();
    void rows();
    void startFrameRejectedAfterTheDialog_data();
    void startFrameRejectedAfterTheDialog();
    void cancelDoesNothing();
    void unreadableRowWritesNothing_data();
    void unreadableRowWritesNothing();
    void failingLineShownAfterTheBox_data();
    void failingLineShownAfterTheBox();

private:
    std::unique_ptr<Windows> windows_;
    std::unique_ptr<QTemporaryDir> dir_;
};

void ExportTest::init()
{
    windows_ = std::make_unique<Windows>();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void ExportTest::sampleExportsByteForByte()
{
    TfmMain& w = *windows_->main;
    QFile sample(QStringLiteral(ORVALEN_TEST_DATA "/time-remap-24fps.txt"));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    Paste(*w.mmSource, QString::fromUtf8(sample.readAll())); // CR LF, as a clipboard gives it
    const ControlState before(w);

    const Outcome outcome = ExportTo(w, dir_->filePath(QStringLiteral("take1")));

    QVERIFY2(outcome.dialogFault.isEmpty(), qPrintable(outcome.dialogFault));
    QCOMPARE(outcome.boxes.size(), 0);
    // The save dialog adds .dat to take1, and FileName reports the chosen path with native
    // separators.
    QCOMPARE(w.SaveDialog->FileName(), QDir::toNativeSeparators(dir_->filePath("take1.dat")));
    // The written file must match the expected file byte for byte.
    QCOMPARE(ReadAll(dir_->filePath(QStringLiteral("take1.dat"))),
             ReadAll(QStringLiteral(ORVALEN_TEST_DATA "/time-remap-24fps.expected.dat")));
    QVERIFY(ControlState(w) == before);
}

void ExportTest::rows_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("toInt");
    QTest::addColumn<QStringList>("expected");

    // A marker line and a header line come first, then three tab-separated rows of frame and
    // value; the frames 2.5, 3.5 and 12.75 are expected as 2, 4 and 13, so a half goes to the even
    // neighbour.
    const QString block = QStringLiteral("Time Remap\r\n\tFrame\tseconds\t\r\n\t2.5\t3\t\r\n"
                                         "\t3.5\t14\t\r\n\t12.75\t15\t\r\n");
    QTest::newRow("rounded, not shifted")
        << block << "1" << true << QStringList{"2 EE", "4 OO", "13 "};
    // 10 − 1 = 9 is added after rounding: 2, 4 and 13 become 11, 13 and 22.
    QTest::newRow("start frame 10 shifts by 9")
        << block << "10" << true << QStringList{"11 EE", "13 OO", "22 "};
    // An empty start frame shifts nothing, as 1 does.
    QTest::newRow("empty start frame") << block << "" << true << QStringList{"2 EE", "4 OO", "13 "};
    // With the switch off, frames are written as in the source and the start frame 10 is not
    // applied.
    QTest::newRow("switch off copies the frame")
        << block << "10" << false << QStringList{"2.5 EE", "3.5 OO", "12.75 "};
    // Rows may be separated by spaces instead of tabs, and a last row with no line break is still
    // exported.
    QTest::newRow("last row without a line break is kept")
        << QStringLiteral("Time Remap\nFrame seconds\n1 0\n2 1") << "1" << true
        << QStringList{"1 Rest", "2 AH"};
    // An empty memo still exports, and the file must equal what SwitchFile makes from no rows.
    QTest::newRow("empty memo") << QString() << "1" << true << QStringList{};
}

void ExportTest::rows()
{
    QFETCH(QString, source);
    QFETCH(QString, start);
    QFETCH(bool, toInt);
    QFETCH(QStringList, expected);
    TfmMain& w = *windows_->main;
    Paste(*w.mmSource, source);
    w.edFirstFrame->setText(start);
    w.swConvertFramNoToInt->setChecked(toInt);

    const Outcome outcome = ExportTo(w, dir_->filePath(QStringLiteral("out.dat")));

    QVERIFY2(outcome.dialogFault.isEmpty(), qPrintable(outcome.dialogFault));
    QCOMPARE(outcome.boxes.size(), 0);
    QCOMPARE(ReadAll(dir_->filePath(QStringLiteral("out.dat"))), SwitchFile(expected));
}

void ExportTest::startFrameRejectedAfterTheDialog_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("targetExists");
    // None of these start frames is a plain integer; the error must come only after the dialog was
    // confirmed, whether or not the target exists.
    QTest::newRow("word, new file") << "abc" << false;
    QTest::newRow("decimal, existing file") << "1.5" << true;
    QTest::newRow("trailing blank") << "25 " << true;
    QTest::newRow("leading TAB") << "\t25" << false;
    QTest::newRow("markup is shown as text") << "<b>7</b>" << false;
}

void ExportTest::startFrameRejectedAfterTheDialog()
{
    QFETCH(QString, start);
    QFETCH(bool, targetExists);
    TfmMain& w = *windows_->main;
    Paste(*w.mmSource, QStringLiteral("Time Remap\n-\n1 0\n"));
    w.edFirstFrame->setText(start);
    const QString target = dir_->filePath(QStringLiteral("take.dat"));
    if (targetExists)
        QVERIFY(WriteAll(target, "old content"));
    const ControlState before(w);

    const Outcome outcome = ExportTo(w, target);

    QVERIFY2(outcome.dialogFault.isEmpty(), qPrintable(outcome.dialogFault));
    QCOMPARE(outcome.boxes.size(), 1);
    const MessageBoxRecorder::Seen& box = outcome.boxes.front();
    QCOMPARE(box.caption, kError);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QStringList{"OK"});
    // The start frame is inserted as it stands, so markup and blanks appear in the box text
    // unchanged.
    QCOMPARE(box.text, QStringLiteral("'%1' is not a valid integer value.").arg(start));
    // A new target must not be created, and an existing one must keep its content.
    QCOMPARE(QFile::exists(target), targetExists);
    if (targetExists)
        QCOMPARE(ReadAll(target), QByteArray("old content"));
    QVERIFY(ControlState(w) == before);
    // The choice itself was confirmed, so the next dialog proposes it.
    QCOMPARE(w.SaveDialog->FileName(), QDir::toNativeSeparators(target));
}

void ExportTest::cancelDoesNothing()
{
    TfmMain& w = *windows_->main;
    Paste(*w.mmSource, QStringLiteral("Time Remap\n-\nword 0\n"));
    w.edFirstFrame->setText(QStringLiteral("abc")); // not even read
    const ControlState before(w);

    const Outcome outcome = Export(w, [this](QFileDialog& dialog) {
        // A name is typed before Cancel, so a remembered name would show in FileName; it must stay
        // empty.
        NameEdit(dialog)->setText(dir_->filePath(QStringLiteral("never")));
        Cancel(dialog);
    });

    QVERIFY2(outcome.dialogFault.isEmpty(), qPrintable(outcome.dialogFault));
    QCOMPARE(outcome.boxes.size(), 0);
    // The folder stays empty: nothing was written, not even a partial file.
    QVERIFY(QDir(dir_->path()).isEmpty());
    QCOMPARE(w.SaveDialog->FileName(), QString());
    QVERIFY(ControlState(w) == before);
}

void ExportTest::unreadableRowWritesNothing_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("a word among good rows") << "Time Remap\n-\n1 0\nword 3\n2 1\n";
    // 12,5 is rejected because the rows use a full stop as the decimal separator.
    QTest::newRow("comma where the separator is a full stop") << "Time Remap\n-\n12,5 0\n";
    // 4294967301 is 2^32 + 5, past what 32 bits hold.
    QTest::newRow("beyond 32 bits") << "Time Remap\n-\n4294967301 0\n";
    // A marker line after the header is read as a row and fails like any other unreadable row.
    QTest::newRow("second marker is a row") << "Time Remap\n-\n1 0\nTime Remap\n";
}

void ExportTest::unreadableRowWritesNothing()
{
    QFETCH(QString, source);
    TfmMain& w = *windows_->main;
    Paste(*w.mmSource, source);
    const QString existing = dir_->filePath(QStringLiteral("old.dat"));
    QVERIFY(WriteAll(existing, "old content"));
    const ControlState before(w);

    // The same failure is tried with a new target and then with an existing one.
    for (const QString& target : {dir_->filePath(QStringLiteral("new.dat")), existing}) {
        const Outcome outcome = ExportTo(w, target);
        QVERIFY2(outcome.dialogFault.isEmpty(), qPrintable(outcome.dialogFault));
        QCOMPARE(outcome.boxes.size(), 1);
        QCOMPARE(outcome.boxes.front().caption, kError);
        QCOMPARE(outcome.boxes.front().icon, QMessageBox::Critical);
        QCOMPARE(outcome.boxes.front().text, QStringLiteral("Error Source!"));
    }
    // Only old.dat remains, with its old content: a failing row leaves no new file and no partial
    // output.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{"old.dat"});
    QCOMPARE(ReadAll(existing), QByteArray("old content"));
    QVERIFY(ControlState(w) == before);

    // The program goes on: with the switch off the same rows are copied.
    w.swConvertFramNoToInt->setChecked(false);
    const Outcome next = ExportTo(w, existing);
    QCOMPARE(next.boxes.size(), 0);
    // The existing file is replaced and begins with the signature and the header line, so the
    // earlier failures left nothing behind that blocks a later export.
    QVERIFY(ReadAll(existing).startsWith("\xEF\xBB\xBFMohoSwitch1\r\n"));
}

void ExportTest::failingLineShownAfterTheBox_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("line"); // counted from 0
    QTest::addColumn<bool>("fromOptions");
    QTest::newRow("a word among good rows") << "Time Remap\n-\n1 0\nword 3\n2 1\n" << 3 << false;
    QTest::newRow("second marker, from the Options tab") << "Time Remap\n-\n1 0\nTime Remap\n"
                                                         << 3 << true;
    QString far = QStringLiteral("Time Remap\n-\n");
    for (int i = 1; i <= 600; ++i)
        far += QStringLiteral("%1 0 %2\n").arg(i).arg(QString(300, u'x'));
    far += QStringLiteral("12,5 0\n");
    for (int i = 0; i < 50; ++i)
        far += QStringLiteral("1 0\n");
    QTest::newRow("far down, after long lines, from the Options tab") << far << 602 << true;
}

// After "Error Source!" the user sees which line failed, whatever tab and place they were at.
void ExportTest::failingLineShownAfterTheBox()
{
    QFETCH(QString, source);
    QFETCH(int, line);
    QFETCH(bool, fromOptions);
    TfmMain& w = *windows_->main;
    QVERIFY(ShowActive(w));
    Paste(*w.mmSource, source);
    const ControlState before(w);
    // Starting on the Options tab with the mapping memo focused checks that the export itself
    // switches tab and moves the selection.
    if (fromOptions) {
        w.TabControl->setCurrentWidget(w.tiOptions);
        w.mmVisemesMapping->setFocus();
    } else {
        w.edFirstFrame->setFocus();
    }

    const Outcome outcome = ExportTo(w, dir_->filePath(QStringLiteral("take.dat")));

    QCOMPARE(outcome.boxes.size(), 1);
    QCOMPARE(outcome.boxes.front().text, QStringLiteral("Error Source!"));
    QVERIFY(ControlState(w) == before);
    // The export must bring the Convert tab, where mmSource sits, back to the front.
    QCOMPARE(w.TabControl->currentWidget(), w.tiConvert);
    // The whole line selected, the caret at its start.
    const QTextCursor cursor = w.mmSource->textCursor();
    const QTextBlock block = w.mmSource->document()->findBlockByNumber(line);
    // The selection runs from the line's last character before the break, as anchor, back to its
    // start, as position, which leaves the caret at the start.
    QCOMPARE(cursor.position(), block.position());
    QCOMPARE(cursor.anchor(), block.position() + block.length() - 1);
    QCOMPARE(cursor.selectedText(), block.text());
    // The caret lies inside the viewport and the view is scrolled fully left, so the start of the
    // failing line is on screen.
    QVERIFY(w.mmSource->viewport()->rect().contains(w.mmSource->cursorRect()));
    QCOMPARE(w.mmSource->horizontalScrollBar()->value(), 0);
    // A dialog that closes leaves no window active here, where a window manager would give
    // the main window back its keyboard.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Once the main window is active again, keyboard focus is on mmSource.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.mmSource));
}

QTEST_MAIN(ExportTest)
#include "tst_export.moc"
