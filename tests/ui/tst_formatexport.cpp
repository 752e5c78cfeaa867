/*
 * Drives the export menu items of a fresh main window the way a user would: text goes into the
 * Source Visemes memo, a menu action is triggered, a scripted file dialog types the target path,
 * and any message boxes are recorded. Each test then reads the written file back from a temporary
 * directory and checks its exact bytes. It also checks the file names each format's dialog
 * remembers and that the directory holds nothing else. init gives every test its own windows and
 * directory, so no file or setting carries over from one test to the next.
 */
#include "DialogDriver.h"
#include "TestFiles.h"
#include "Windows.h"

#include "ui/SaveDialog.h"

#include <QAccessible>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// File > Export > TSV (seconds)… and JSON (mouth cues)…, the Frame rate box and "Tidy for
// importers", as a user runs them.
namespace {

// What one export run left behind: the dialog driver's fault text, empty when the path was typed
// and confirmed, and every message box shown while the action ran.
struct Outcome
{
    QString dialogFault;
    QList<MessageBoxRecorder::Seen> boxes;
};

// The recorder and the driver are set up before trigger so that both see the dialog and any boxes
// the action opens while it runs; their results are copied out before both go out of scope.
Outcome ExportTo(QAction& item, const QString& path)
{
    MessageBoxRecorder boxes;
    DialogDriver driver([path](QFileDialog& dialog) { TypeAndConfirm(dialog, path); });
    item.trigger();
    return {driver.fault, boxes.seen};
}

// Read once, at static initialisation; the text carries its own rate line, which the JSON metadata
// below reports as 24 because the Frame rate box is left at its lowest value.
const QByteArray kSample = ReadAll(QStringLiteral(ORVALEN_TEST_DATA "/time-remap-24fps.txt"));

} // namespace

class FormatExportTest : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs this before each test function, so replacing both pointers destroys the previous
    // windows and the previous temporary directory along with its files.
    void init()
    {
        windows_ = std::make_unique<Windows>();
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }

    // The sample's rate comes from its text; each format has its own dialog, extension and
    // remembered name, and the Moho dialog is left alone.
    void sampleInEachFormat()
    {
        TfmMain& w = *windows_->main;
        w.mmSource->setPlainText(QString::fromUtf8(kSample));
        // No extension is typed: each format's dialog adds its own, giving take.tsv here and
        // take.json below.
        Outcome outcome = ExportTo(*w.miTsvSeconds, Path("take"));
        QVERIFY2(outcome.dialogFault.isEmpty(), qPrintable(outcome.dialogFault));
        QCOMPARE(outcome.boxes.size(), 0);
        const QByteArray tsv = ReadAll(Path("take.tsv"));
        // One tab-separated cue per line, with the start time in seconds to three decimals.
        QVERIFY2(tsv.startsWith("0.000\tRest\n0.125\tMBP\n0.208\tAH\n"), tsv.constData());
        QVERIFY(tsv.endsWith("2.167\tRest\n"));

        outcome = ExportTo(*w.miJsonMouthCues, Path("take"));
        QCOMPARE(outcome.boxes.size(), 0);
        const QByteArray json = ReadAll(Path("take.json"));
        QVERIFY2(json.startsWith("{\n  \"metadata\": {\"frameRate\": 24, \"source\": null},\n"
                                 "  \"mouthCues\": [\n    {\"start\": 0.000, \"end\": 0.125, "
                                 "\"value\": \"Rest\"},\n"),
                 json.constData());

        // Each format's dialog remembers the path it last saved to, in native separators, while
        // the Moho dialog's name stays empty because no Moho export ran.
        QCOMPARE(w.FormatSaveDialog(ExportFormat::Tsv).FileName(),
                 QDir::toNativeSeparators(Path("take.tsv")));
        QCOMPARE(w.FormatSaveDialog(ExportFormat::Json).FileName(),
                 QDir::toNativeSeparators(Path("take.json")));
        QCOMPARE(w.SaveDialog->FileName(), QString());
        // Exactly the two exports, sorted by name, with no leftover temporary file beside them.
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), (QStringList{"take.json", "take.tsv"}));
    }

    // The box's rate wins over the text's; tidying applies to every format.
    void frameRateBoxAndTidy()
    {
        TfmMain& w = *windows_->main;
        w.mmSource->setPlainText(
            QStringLiteral("\tUnits Per Second\t24\nTime Remap\n\n3\t1\n3\t2\n"));
        // With the box at 12.5 and the text at 24, the times below follow 12.5: frames 1, 3 and 4
        // give 1/12.5 = 0.080, 3/12.5 = 0.240 and 4/12.5 = 0.320 seconds.
        w.seFrameRate->setValue(12.5);
        w.cbTidy->setChecked(true);
        // Tidied, the two cues on frame 3 collapse to the later one (G), a Rest opens the track at
        // frame 1, and another Rest follows at frame 4.
        QCOMPARE(ExportTo(*w.miTsvSeconds, Path("a.tsv")).boxes.size(), 0);
        QCOMPARE(ReadAll(Path("a.tsv")), QByteArray("0.080\tRest\n0.240\tG\n0.320\tRest\n"));
        QCOMPARE(ExportTo(*w.miMohoForBlender, Path("a.dat")).boxes.size(), 0);
        // The Moho file starts with a UTF-8 byte order mark and its header line, then gives one
        // "frame viseme" pair per line, with CRLF line ends.
        QCOMPARE(ReadAll(Path("a.dat")),
                 QByteArray("\xEF\xBB\xBFMohoSwitch1\r\n1 Rest\r\n3 G\r\n4 Rest\r\n"));
        w.cbTidy->setChecked(false);
        QCOMPARE(ExportTo(*w.miMohoForBlender, Path("a.dat")).boxes.size(), 0);
        // Untidied, both source lines come through as written: visemes 1 and 2 map to AH and G,
        // both on frame 3, with no added Rests.
        QCOMPARE(ReadAll(Path("a.dat")), QByteArray("\xEF\xBB\xBFMohoSwitch1\r\n3 AH\r\n3 G\r\n"));
    }

    // Each row must make both the TSV and the JSON exports fail with one critical box and leave an
    // existing file untouched.
    void failuresWriteNothing_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("keepFrames");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("failingLine"); // selected after the box; empty: none
        // The Frame rate box still shows its lowest value, and there is no rate line, so the
        // export has no rate to use.
        QTest::newRow("no frame rate")
            << "Time Remap\n\n1\t1\n"
            << false
            << "Nothing was written: the times in seconds need a frame rate, and Source Visemes "
               "has no \"Units Per Second\" line above \"Time Remap\". Choose the frame rate in "
               "the Frame rate box of the Options tab."
            << QString();
        // "fast" on the second line is not a number, and the message names that line.
        QTest::newRow("unreadable frame rate")
            << "x\nUnits Per Second\tfast\nTime Remap\n\n1\t1\n"
            << false
            << "Nothing was written: line 2 of Source Visemes, \"Units Per Second\", gives no "
               "frame rate from 1 to 1000. Correct it, or choose the frame rate in the Frame "
               "rate box of the Options tab."
            << QString();
        // The frame column holds "five", which is no number; this row also expects that failing
        // line to be selected once the box is closed.
        QTest::newRow("no number, frames kept")
            << "Units Per Second\t24\nTime Remap\n\n1\t1\nfive\t2\n"
            << true << "Error Source!"
            << "five\t2";
    }
    void failuresWriteNothing()
    {
        QFETCH(QString, source);
        QFETCH(bool, keepFrames);
        QFETCH(QString, message);
        QFETCH(QString, failingLine);
        TfmMain& w = *windows_->main;
        w.mmSource->setPlainText(source);
        // The column is about keeping frames, so true turns the Convert Frame No. to Integer
        // switch off.
        w.swConvertFramNoToInt->setChecked(!keepFrames);
        // A file with known content at the target path shows whether a failed export overwrote or
        // removed it.
        QVERIFY(WriteAll(Path("old.json"), "earlier"));
        for (QAction* item : {w.miTsvSeconds, w.miJsonMouthCues}) {
            const Outcome outcome = ExportTo(*item, Path("old.json"));
            QCOMPARE(outcome.boxes.size(), 1);
            QCOMPARE(outcome.boxes.front().icon, QMessageBox::Critical);
            QCOMPARE(outcome.boxes.front().text, message);
            // The line the export stopped at, shown on the Convert tab once the box is closed.
            if (!failingLine.isEmpty()) {
                QCOMPARE(w.TabControl->currentWidget(), w.tiConvert);
                QCOMPARE(w.mmSource->textCursor().selectedText(), failingLine);
            }
            // Moving away from Convert and putting the cursor at the start between runs means the
            // second export's tab switch and selection must come from its own failure.
            w.TabControl->setCurrentWidget(w.tiOptions);
            w.mmSource->moveCursor(QTextCursor::Start);
        }
        QCOMPARE(ReadAll(Path("old.json")), QByteArray("earlier"));
        // Nothing else may be written beside the old file, not even a partial or temporary file.
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{"old.json"});
    }

    // Named, reachable by Tab after "Values are times at", the box's lowest value the text's.
    void optionsAreReachable()
    {
        TfmMain& w = *windows_->main;
        // Shown and active, so the Tab key clicks below reach the window's focus widget.
        QVERIFY(ShowActive(w));
        w.TabControl->setCurrentWidget(w.tiOptions); // showing the window shows Convert
        QCOMPARE(w.seFrameRate->text(), QStringLiteral("from the text"));
        // The lowest value stands for no chosen rate, so FrameRate() gives an empty result.
        QVERIFY(!w.FrameRate());
        for (QWidget* control :
             {static_cast<QWidget*>(w.seFrameRate), static_cast<QWidget*>(w.cbTidy)}) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
            QVERIFY(a);
            QVERIFY(!a->text(QAccessible::Name).isEmpty());
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(w.seFrameRate)->text(QAccessible::Name),
                 QStringLiteral("Frame rate"));
        QCOMPARE(QAccessible::queryAccessibleInterface(w.cbTidy)->text(QAccessible::Name),
                 QStringLiteral("Tidy for importers"));
        QVERIFY(!w.cbTidy->isChecked());
        w.cbValueTimes->setFocus();
        for (QWidget* next :
             {static_cast<QWidget*>(w.seFrameRate), static_cast<QWidget*>(w.cbTidy)}) {
            // The key goes to the window, so Qt moves focus along the tab chain as it would for a
            // real key press.
            QTest::keyClick(w.windowHandle(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QTest::keyClick(w.cbTidy, Qt::Key_Space);
        QVERIFY(w.cbTidy->isChecked());
        // Below the least rate, a typed rate becomes the least.
        w.seFrameRate->setFocus();
        w.seFrameRate->selectAll();
        // Typed with the locale's decimal point so that 0.5 parses in any locale; it is below the
        // minimum, so Return clamps it to 1.
        QTest::keyClicks(w.seFrameRate, QStringLiteral("0") + w.locale().decimalPoint() + u'5');
        QTest::keyClick(w.seFrameRate, Qt::Key_Return);
        QCOMPARE(w.seFrameRate->value(), 1.0);
        // ToString drops trailing zeros: 1.0 reads "1", while 29.97 keeps its two decimals.
        QCOMPARE(w.FrameRate()->ToString(), QStringLiteral("1"));
        w.seFrameRate->setValue(29.97);
        QCOMPARE(w.FrameRate()->ToString(), QStringLiteral("29.97"));
    }

private:
    // Every file the tests touch lives in this test's own temporary directory.
    QString Path(const QString& name) const { return dir_->filePath(name); }

    std::unique_ptr<Windows> windows_;
    std::unique_ptr<QTemporaryDir> dir_;
};

QTEST_MAIN(FormatExportTest)
#include "tst_formatexport.moc"
