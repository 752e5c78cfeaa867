/*
 * Feeds the same input to the main window, through its menus and file dialogs, and to
 * orvalen-convert run as a process, then compares the bytes each writes and the first line of each
 * error. ExportThroughWindow copies a Settings into the window's fields, ExportWhatTheWindowHolds
 * triggers the export and collects the dialog's fault and the message boxes, and ExportThroughTool
 * turns the same Settings into command-line options. Other tests check the mapping and source
 * readers from both sides: a mapping saved by the window, a file dropped on the window, and
 * mapping files that both must refuse. Each test builds its own Windows and temporary folder.
 */
#include "DialogDriver.h"
#include "TestFiles.h"
#include "Windows.h"

#include "convert/DefaultVisemesMapping.h"
#include "convert/MappingPresets.h"
#include "ui/ControlText.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The tool and the window's export, given the same text and settings, write the same bytes
// and fail with the same message: the tool cannot drift from the window.
namespace {

// What one export produced, whether it came from the window or from the tool.
struct Outcome
{
    QByteArray file; // "<unreadable>" when none was written
    QString message; // what the error box or standard error says
    bool operator==(const Outcome&) const = default;
};

// One set of inputs, which is either copied into the window's fields or turned into tool options.
struct Settings
{
    QString source;
    // The start as typed; it goes to the first-frame field and to --start even when it is not a
    // number.
    QString start;
    // The window's switch converts frames when it is checked, so keeping frames means leaving it
    // unchecked.
    bool keepFrames;
    QString mapping;  // the default rows when null
    QString valueFps; // "Values are times at N" on; empty: off
};

// Declared in advance because ExportThroughWindow, defined first, ends by calling it.
Outcome ExportWhatTheWindowHolds(TfmMain& window, const QString& target);

Outcome ExportThroughWindow(TfmMain& window, const Settings& settings, const QString& target)
{
    // The source goes in through the clipboard and a paste over the whole memo, so the text takes
    // the same path as a user's paste.
    QGuiApplication::clipboard()->setText(settings.source);
    window.mmSource->selectAll();
    window.mmSource->paste();
    window.edFirstFrame->setText(settings.start);
    window.swConvertFramNoToInt->setChecked(!settings.keepFrames);
    // With a null mapping the memo stays as it is: the default rows in a fresh window, or whatever
    // a test put there before.
    if (!settings.mapping.isNull())
        SetMemoText(*window.mmVisemesMapping, settings.mapping);
    window.cbValueTimes->setChecked(!settings.valueFps.isEmpty());
    if (!settings.valueFps.isEmpty())
        window.seValueFps->setValue(settings.valueFps.toDouble());
    return ExportWhatTheWindowHolds(window, target);
}

Outcome ExportWhatTheWindowHolds(TfmMain& window, const QString& target)
{
    // Both helpers are created before trigger, so the file dialog and any box that the export
    // opens are handled and recorded; they stop at the end of this function.
    MessageBoxRecorder boxes;
    DialogDriver driver([&target](QFileDialog& dialog) { TypeAndConfirm(dialog, target); });
    window.miMohoForBlender->trigger();
    Outcome outcome{ReadAll(target), {}};
    // A dialog the driver could not fill shows up in the message, so the comparison with the tool
    // fails where it can be seen.
    if (!driver.fault.isEmpty())
        outcome.message = QStringLiteral("dialog: ") + driver.fault;
    // Box texts are appended in the order they appeared, with no separator.
    for (const MessageBoxRecorder::Seen& box : boxes.seen)
        outcome.message += box.text;
    return outcome;
}

Outcome ExportThroughTool(const QTemporaryDir& folder, const Settings& settings,
                          const QString& target)
{
    // --start is passed every time, even with frames kept, because the window's field is filled in
    // that case too.
    QStringList arguments{QStringLiteral("--start"), settings.start};
    if (settings.keepFrames)
        arguments << QStringLiteral("--keep-frames");
    if (!settings.valueFps.isEmpty())
        arguments << QStringLiteral("--value-fps") << settings.valueFps;
    // Writes the text as UTF-8 into the folder and returns the file's path, whether or not opening
    // it succeeded.
    const auto write = [&folder](const char* name, const QString& text) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
        return file.fileName();
    };
    // A null mapping passes no --mapping, so the tool uses its own defaults, which
    // defaultMappingIsTheWindows ties to the window's memo.
    if (!settings.mapping.isNull())
        arguments << QStringLiteral("--mapping") << write("mapping.txt", settings.mapping);
    arguments << write("source.txt", settings.source) << target;

    QProcess tool;
    tool.start(QStringLiteral(ORVALEN_CONVERT), arguments);
    // The wait is bounded at 30000 ms, so a hung tool gives a mismatching message rather than a
    // stuck test.
    if (!tool.waitForFinished(30000))
        return {{}, QStringLiteral("the tool did not finish")};
    // The window's message is the first line; the tool tells the reason on the next.
    const QString message = QString::fromUtf8(tool.readAllStandardError()).section(u'\n', 0, 0);
    return {ReadAll(target), message};
}

} // namespace

// Each data slot builds the rows for the slot of the same name, which Qt Test then runs once per
// row.
class ToolMatchesWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void defaultMappingIsTheWindows();
    void sameOutcome_data();
    void sameOutcome();
    void savedMappingReadsTheSame_data();
    void savedMappingReadsTheSame();
    void droppedSourceExportsAsTheTool_data();
    void droppedSourceExportsAsTheTool();
    void sameMappingRefusals_data();
    void sameMappingRefusals();
};

// A fresh window's mapping memo, split at line breaks, has to equal the rows the tool uses when no
// --mapping is given.
void ToolMatchesWindowTest::defaultMappingIsTheWindows()
{
    Windows windows;
    QCOMPARE(windows.main->mmVisemesMapping->toPlainText().split(u'\n'), DefaultVisemesMapping());
}

void ToolMatchesWindowTest::sameOutcome_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("keepFrames");
    QTest::addColumn<QString>("mapping");
    QTest::addColumn<QString>("valueFps"); // "Values are times at N"; empty: off

    // The shared sample read as UTF-8 text; the tool then gets it back as a file written by
    // ExportThroughTool.
    QFile sample(QStringLiteral(ORVALEN_TEST_DATA "/time-remap-24fps.txt"));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(sample.readAll());
    QTest::newRow("sample") << text << "1" << false << QString() << QString();
    QTest::newRow("sample, start 10") << text << "10" << false << QString() << QString();
    // With frames kept, abc is passed as the start on both sides, and both must handle it the same
    // way.
    QTest::newRow("sample, frames kept, start ignored")
        << text << "abc" << true << QString() << QString();
    // $10 and an empty start check that the tool reads the start field's text just as the window
    // does.
    QTest::newRow("sample, start $10") << text << "$10" << false << QString() << QString();
    QTest::newRow("sample, empty start") << text << "" << false << QString() << QString();
    // CR, CR LF and LF breaks, a NUL, a paragraph separator, a no-break space and a last row with
    // no break; the mapping has a name made of a no-break space and a second row for 3.
    QTest::newRow("mixed breaks, NUL, U+2029, U+00A0, no final break")
        << QStringLiteral("x\rTime Remap\r\n-\n1 0\r2\u0000 1\n3 2\u20294 \u00A0\n"
                          "\t 5.5e0 \t3\t\n7 7")
        << "1" << false << QStringLiteral("\u00A0=nbsp\r\n3=EE\n3=shadowed") << QString();
    // U+FDD0, U+FDD1 and U+2028 stay inside a row instead of splitting it, in the source and in
    // the mapping alike.
    QTest::newRow("frame markers and line separators are no breaks")
        << QStringLiteral(
               "Time Remap\n-\n1\t3\uFDD02\t4\n5\t1\uFDD1\n6\t2\u2028\n7 x\u20282\n8 9\n")
        << "1" << false << QStringLiteral("1\uFDD1=one\n2=T\uFDD0WO\n9=N\u2028INE\nx\u20282=X")
        << QString();
    // Viseme names are matched regardless of case, Cyrillic included, and frames may be negative
    // or written with an exponent such as 1e3.
    QTest::newRow("names ignore case; Cyrillic visemes; exponents and halves")
        << QStringLiteral("Time Remap\n-\n2.5 a\n3.5 B\n-0.4 \u0416\n1e3 b\n\n") << "0" << false
        << QStringLiteral("A=first\nb=second\n\u0436=\u0436\u0443\u043A") << QString();
    // Without a Time Remap line, rows are read from the very first line.
    QTest::newRow("no marker: examination from line 1")
        << QStringLiteral("1 0\n2 1\n3 2\n") << "1" << false << QString() << QString();
    // A start with a trailing blank is refused by both sides, and the messages must match.
    QTest::newRow("start frame rejected") << text << "25 " << false << QString() << QString();
    QTest::newRow("unreadable frame") << QStringLiteral("Time Remap\n-\n1 0\nword 3\n2 1\n") << "1"
                                      << false << QString() << QString();
    // A second Time Remap line after the rows is read as a row, not as a new marker.
    QTest::newRow("second marker is a row, switch off")
        << QStringLiteral("Time Remap\n-\n1 0\nTime Remap\n\n") << "1" << true
        << QStringLiteral("Remap=R") << QString();

    // The tool converts files that are all ASCII as bytes, others as UTF-16.
    const QString nul(QChar(u'\0'));
    // The NULs are added as a QString, because a NUL inside a plain char literal would end the
    // string there.
    QTest::newRow("ASCII: lone CRs, NULs, own mapping")
        << "Time Remap\r-\r1" + nul + " 0\r2.5 a\r3.5\tB\r" + nul + "\r-0.4 x=y\r7 7"
        << "5" << false << QStringLiteral("A=first\r\nb=second\rx=y=z\n7=") << QString();
    QTest::newRow("ASCII: frames kept") << QStringLiteral("x\n12.75 3\nabc 14\n1e3 0\r\n") << "10"
                                        << true << QString() << QString();
    // A single e acute makes the text non-ASCII, which sends the tool down its UTF-16 path; in a
    // comment line it must not change the result.
    QTest::newRow("e acute in a comment line")
        << QStringLiteral("Take: caf\u00E9\r\nTime Remap\r\n-\r\n1 0\r\n2.5 3\r\n") << "1" << false
        << QString() << QString();
    QTest::newRow("e acute in a viseme name")
        << QStringLiteral("Time Remap\n-\n1 0\n2 3\n") << "1" << false
        << QStringLiteral("3=\u00E9t\u00E9\n0=Rest") << QString();
    // A header row of column names, then 90000 rows at frames i.5 whose values cycle from 0 to 16.
    QString rows = QStringLiteral("Time Remap\r\n\tFrame\tseconds\t\r\n");
    for (int i = 0; i < 90000; ++i)
        rows += QStringLiteral("\t%1.5\t%2\t\r\n").arg(i).arg(i % 17);
    QTest::newRow("large paste, ASCII") << rows << "3" << false << QString() << QString();
    // One e acute in front sends the same 90000 rows through the tool's non-ASCII path.
    QTest::newRow("large paste, e acute in a comment line")
        << QStringLiteral("caf\u00E9\r\n") + rows << "3" << false << QString() << QString();
    // The bad row comes after the first 90000 rows, so the line number each side reports is
    // compared deep inside a large input.
    QTest::newRow("large paste, unreadable frame in the second half")
        << rows + QStringLiteral("bad 3\r\n") + rows << "1" << false << QString() << QString();

    // Values that are times: exact products, halves to even.
    const QString times = QStringLiteral("Time Remap\n-\n1 2.3\n2 2.18\n3 2.05\n4 0.575\n"
                                         "5 4.6\n6 10.01\n7 x\n8 -2.3\n");
    // At 25 per second, 2.3 s gives 57.5 and 2.18 s gives 54.5, exact halves that go to the even
    // frames 58 and 54; -2.3 gives -58 and 4.6 gives 115. At 30, 10.01 s gives 300.3 and so frame
    // 300.
    const QString frames = QStringLiteral("54=F54\n55=F55\n57=F57\n58=F58\n61=F61\n62=F62\n"
                                          "115=F115\n-58=F-58\n300=F300\nx=X");
    // addRow puts the rate into the row's name; 12.5 and 29.97 are rates that are not whole
    // numbers.
    for (const char* fps : {"25", "30", "100", "12.5", "29.97"})
        QTest::addRow("value times at %s", fps) << times << "1" << false << frames << fps;
    // Read as seconds at 25, the values 0, 1 and 2 become frames 0, 25 and 50, the only ones the
    // mapping names.
    QTest::newRow("value times, ASCII bytes, large")
        << rows << "1" << false << QStringLiteral("0=zero\n25=one\n50=two") << "25";
}

void ToolMatchesWindowTest::sameOutcome()
{
    QFETCH(QString, source);
    QFETCH(QString, start);
    QFETCH(bool, keepFrames);
    QFETCH(QString, mapping);
    QFETCH(QString, valueFps);
    const Settings settings{source, start, keepFrames, mapping, valueFps};
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A fresh window for each row, so no field or memo carries over from another row.
    Windows windows;

    // The window and the tool write different files in one folder, so neither sees the other's
    // output.
    const Outcome window =
        ExportThroughWindow(*windows.main, settings, folder.filePath(QStringLiteral("w.dat")));
    const Outcome tool =
        ExportThroughTool(folder, settings, folder.filePath(QStringLiteral("t.dat")));

    // The message is compared first, so a failure on one side shows its reason rather than a
    // difference in bytes.
    QCOMPARE(tool.message, window.message);
    QCOMPARE(tool.file, window.file);
}

void ToolMatchesWindowTest::savedMappingReadsTheSame_data()
{
    QTest::addColumn<QString>("mapping");
    QTest::newRow("Preston Blair, ASCII")
        << MappingPresetLines(MappingPreset::PrestonBlair).join(u'\n');
    // Blank lines, spaces around a value, a row with no number, a doubled = and non-ASCII text.
    QTest::newRow("blanks, =, empty lines, e acute")
        << QStringLiteral("\n3= open \n =x\n0=\u00E9t\u00E9\n1==\n2=B\n\n");
}

void ToolMatchesWindowTest::savedMappingReadsTheSame()
{
    // Mapping > Save Mapping As... writes a file that orvalen-convert --mapping reads as the
    // window reads its memo.
    QFETCH(QString, mapping);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Windows windows;
    TfmMain& window = *windows.main;
    // The memo holds the mapping before it is saved, and keeps it for the export further down.
    SetMemoText(*window.mmVisemesMapping, mapping);
    const QString saved = folder.filePath(QStringLiteral("mouths.txt"));
    {
        // The recorder and driver are scoped to the save, and any box shown during it would mean
        // the save went wrong.
        MessageBoxRecorder boxes;
        DialogDriver driver([&saved](QFileDialog& dialog) { TypeAndConfirm(dialog, saved); });
        window.miSaveMappingAs->trigger();
        QVERIFY2(driver.fault.isEmpty(), qPrintable(driver.fault));
        QCOMPARE(boxes.seen.size(), 0);
    }
    // Values 0 to 3, an unreadable x and an empty value; the mapping here is null, so
    // ExportThroughWindow leaves the saved memo in place.
    const Settings settings{QStringLiteral("Time Remap\n-\n1 0\n2 1\n3 2\n4 3\n5 x\n6 \n"),
                            QStringLiteral("1"), false, QString(), QString()};
    const Outcome fromWindow =
        ExportThroughWindow(window, settings, folder.filePath(QStringLiteral("w.dat")));

    // The tool is run directly rather than through ExportThroughTool, which would write its own
    // mapping file from Settings instead of using the saved one.
    const QString source = folder.filePath(QStringLiteral("source.txt"));
    QVERIFY(WriteAll(source, settings.source.toUtf8()));
    QProcess tool;
    tool.start(QStringLiteral(ORVALEN_CONVERT), {QStringLiteral("--mapping"), saved, source,
                                                 folder.filePath(QStringLiteral("t.dat"))});
    QVERIFY(tool.waitForFinished(30000));
    // An empty standard error means the tool read the saved file without complaint.
    QCOMPARE(tool.readAllStandardError(), QByteArray());
    QCOMPARE(ReadAll(folder.filePath(QStringLiteral("t.dat"))), fromWindow.file);
}

void ToolMatchesWindowTest::droppedSourceExportsAsTheTool_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The sample as raw bytes, so rows can prepend bytes to it or repeat it.
    QByteArray sample = ReadAll(QStringLiteral(ORVALEN_TEST_DATA "/time-remap-24fps.txt"));
    QVERIFY(sample.contains("Time Remap"));
    QTest::newRow("sample") << sample;
    // One and then two UTF-8 signatures, which the drop and the tool must read alike.
    QTest::newRow("sample after a signature") << "\xEF\xBB\xBF" + sample;
    QTest::newRow("two signatures") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFTime Remap\n-\n1 0\n");
    QTest::newRow("a byte that is no UTF-8 in a comment line")
        << QByteArray("caf\xE9\r\nTime Remap\r\n-\r\n1 0\r\n2 3\r\n");
    // The explicit length keeps the bytes after the NUL, and the literal is split after \xA9
    // because 3 is a hex digit that would otherwise join the escape.
    QTest::newRow("NUL, lone CRs, U+2029, no final break")
        << QByteArray("Time Remap\r-\r1\0 0\r2 1\xE2\x80\xA9"
                      "3 2",
                      25);
    // The literal is split so that the 2 after the last escape is not read as part of it.
    QTest::newRow("a false break in a row") << QByteArray("Time Remap\n-\n1\t3\xEF\xB7\x90"
                                                          "2\t4\n5 1\n");
    QTest::newRow("unreadable frame") << QByteArray("Time Remap\n-\n1 0\nword 3\n2 1\n");
    QByteArray rows("Time Remap\r\n\tFrame\tseconds\t\r\n");
    // 90000 CR LF rows below a header row, all ASCII, built as bytes.
    for (int i = 0; i < 90000; ++i)
        rows += QByteArray::number(i) + ".5\t" + QByteArray::number(i % 17) + "\r\n";
    QTest::newRow("large, ASCII") << rows;
}

void ToolMatchesWindowTest::droppedSourceExportsAsTheTool()
{
    // A file dropped on Source Visemes is read as orvalen-convert reads a SOURCE: the same
    // file comes out of both.
    QFETCH(QByteArray, bytes);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString source = folder.filePath(QStringLiteral("source.txt"));
    QVERIFY(WriteAll(source, bytes));
    Windows windows;
    {
        MessageBoxRecorder boxes;
        // A copy action with no message box means the window accepted the dropped file.
        QCOMPARE(DropFile(*windows.main->mmSource, source), Qt::CopyAction);
        QCOMPARE(boxes.seen.size(), 0);
    }
    // The window exports the memo as the drop left it, with every other setting at its default.
    const Outcome window =
        ExportWhatTheWindowHolds(*windows.main, folder.filePath(QStringLiteral("w.dat")));

    QProcess tool;
    // Only SOURCE and target, so the tool also runs with its defaults.
    tool.start(QStringLiteral(ORVALEN_CONVERT), {source, folder.filePath(QStringLiteral("t.dat"))});
    QVERIFY(tool.waitForFinished(30000));
    // Only the first line of standard error is kept, to compare with the window's box.
    const QString message = QString::fromUtf8(tool.readAllStandardError()).section(u'\n', 0, 0);
    QCOMPARE(message, window.message);
    QCOMPARE(ReadAll(folder.filePath(QStringLiteral("t.dat"))), window.file);
}

// One mapping reader: Mapping > Open Mapping... and orvalen-convert --mapping refuse the same
// files, and name the same line of one that is no UTF-8.
void ToolMatchesWindowTest::sameMappingRefusals_data()
{
    QTest::addColumn<QByteArray>("content"); // "<large>": a file of 64 MiB and a byte
    QTest::addColumn<QString>("refusal");    // what both say; empty when both read it
    QTest::newRow("UTF-8 with a signature") << QByteArray("\xEF\xBB\xBF"
                                                          "1=AH\r\n")
                                            << QString();
    QTest::newRow("Latin-1 on line 2")
        << QByteArray("1=AH\r\n2=caf\xE9\r\n") << QStringLiteral("line 2 is not UTF-8");
    QTest::newRow("a lone CR before a bad byte")
        << QByteArray("1=AH\r2=B\r\n3=\xC3") << QStringLiteral("line 3 is not UTF-8");
    QTest::newRow("an encoded surrogate")
        << QByteArray("1=\xED\xA0\x80\n") << QStringLiteral("line 1 is not UTF-8");
    QTest::newRow("an overlong form")
        << QByteArray("1=\xC0\xAF\n") << QStringLiteral("line 1 is not UTF-8");
    // One byte over 64 MiB, made during the test rather than stored.
    QTest::newRow("larger than the bound")
        << QByteArray("<large>") << QStringLiteral("larger than 64 MiB");
}

void ToolMatchesWindowTest::sameMappingRefusals()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, refusal);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString mapping = folder.filePath(QStringLiteral("mouths.txt"));
    // The <large> row starts from an empty file, which is grown right after.
    QVERIFY(WriteAll(mapping, content == "<large>" ? QByteArray() : content));
    if (content == "<large>") {
        QFile large(mapping);
        // (64 << 20) + 1 is 67108865 bytes, one past 64 MiB.
        QVERIFY(large.open(QIODevice::ReadWrite) && large.resize((qint64(64) << 20) + 1));
    }
    // The refusal is matched as a regular expression inside longer texts, and the texts used here
    // contain no special characters.
    const QRegularExpression refused(refusal);

    Windows windows;
    TfmMain& window = *windows.main;
    // The memo before opening, to show that a refused file leaves it unchanged.
    const QString before = window.mmVisemesMapping->toPlainText();
    // Kept until the end of the test, so any box raised while the opened file is read is counted
    // below.
    MessageBoxRecorder boxes;
    {
        // The driver is scoped to the Open dialog that trigger shows.
        DialogDriver driver([&mapping](QFileDialog& dialog) { TypeAndConfirm(dialog, mapping); });
        window.miOpenMapping->trigger();
        QVERIFY2(driver.fault.isEmpty(), qPrintable(driver.fault));
    }

    const QString source = folder.filePath(QStringLiteral("source.txt"));
    // A source with a single row, so only the mapping can make the tool fail.
    QVERIFY(WriteAll(source, "Time Remap\n-\n1 1\n"));
    const QString target = folder.filePath(QStringLiteral("t.dat"));
    QProcess tool;
    tool.start(QStringLiteral(ORVALEN_CONVERT),
               {QStringLiteral("--mapping"), mapping, source, target});
    QVERIFY(tool.waitForFinished(30000));
    const QString err = QString::fromUtf8(tool.readAllStandardError());

    // Both readers accepted the file: the signature and the CR LF end do not reach the memo, and
    // the tool succeeds without output.
    if (refusal.isEmpty()) {
        QCOMPARE(boxes.seen.size(), 0);
        QCOMPARE(window.mmVisemesMapping->toPlainText(), QStringLiteral("1=AH"));
        QCOMPARE(err, QString());
        QCOMPARE(tool.exitCode(), 0);
        return;
    }
    // Refused: exactly one box, giving the same reason as the tool.
    QCOMPARE(boxes.seen.size(), 1);
    QVERIFY2(boxes.seen.first().text.contains(refused), qPrintable(boxes.seen.first().text));
    QCOMPARE(window.mmVisemesMapping->toPlainText(), before);
    QCOMPARE(tool.exitCode(), 1);
    // The tool names the mapping after the shared first line, and gives the same reason.
    QVERIFY2(err.startsWith(QStringLiteral("Error Source!\nMAPPING: ")) && err.contains(refused),
             qPrintable(err));
    // A refused mapping leaves no target file behind.
    QVERIFY(!QFile::exists(target));
}

// QTEST_MAIN creates a full GUI application, which the window and the clipboard need.
QTEST_MAIN(ToolMatchesWindowTest)
#include "tst_toolmatcheswindow.moc"
