/*
 * Drops local files and a web address onto the main window's two memos and checks what the memo
 * then holds, which message boxes appear, and what undo does. init gives each test function fresh
 * windows and an empty temporary folder, where the test writes the file to drop. Fill first gives
 * the memo text with undo history; the drop is made through DropUrls under a MessageBoxRecorder,
 * and afterwards the memo's lines, caret, focus and undo state are compared. A refused drop must
 * raise exactly one error box and leave both text and undo steps as they were.
 */
#include "DialogDriver.h"
#include "TestFiles.h"
#include "TestText.h"
#include "Windows.h"

#include "convert/MappingFile.h"
#include "ui/ControlText.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// Files dropped on the memos, as from a file manager: the memo takes the file's text as one
// edit, or tells why it cannot and stays as it was.
namespace {

// The memo's text as the user left it: pasted, then typed, so that there is history to keep.
void Fill(QPlainTextEdit& memo, const QString& pasted, const QString& typed)
{
    // The paste goes through the system clipboard, so whatever the clipboard held before is
    // replaced.
    QGuiApplication::clipboard()->setText(pasted);
    memo.setFocus();
    memo.paste();
    QTest::keyClicks(&memo, typed);
}

QPlainTextEdit& Memo(TfmMain& w, bool source)
{
    // true picks mmSource, false mmVisemesMapping; mmSource is cast so both branches yield the
    // same QPlainTextEdit reference.
    return source ? *static_cast<QPlainTextEdit*>(w.mmSource) : *w.mmVisemesMapping;
}

} // namespace

class DropTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void memoTakesTheFile_data();
    void memoTakesTheFile();
    void unreadableDropLeavesTheMemo_data();
    void unreadableDropLeavesTheMemo();
    void webAddressIsText();

private:
    std::unique_ptr<Windows> windows_;
    std::unique_ptr<QTemporaryDir> dir_;
};

void DropTest::init()
{
    // Qt runs init before every test function, so no window, memo text or file carries over from
    // one to the next.
    windows_ = std::make_unique<Windows>();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void DropTest::memoTakesTheFile_data()
{
    QTest::addColumn<bool>("source");
    // bytes is the file's raw content, and lines the memo lines MemoLineList must give after the
    // drop.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    // Source Visemes: as orvalen-convert reads a SOURCE.
    QTest::newRow("source: signature, CR LF")
        << true << QByteArray("\xEF\xBB\xBFTime Remap\r\n\t1\t0\r\n")
        << QStringList{"Time Remap", "\t1\t0", ""};
    // Literals are split where a hex escape is followed by a hex digit such as a, b, 4 or 0, which
    // would otherwise be read into the escape.
    QTest::newRow("source: a second signature is text") << true
                                                        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                                      "a")
                                                        << QStringList{U(u"\uFEFFa")};
    QTest::newRow("source: a byte that is no UTF-8") << true
                                                     << QByteArray("a\xC9"
                                                                   "b\n\xC3\xA9")
                                                     << QStringList{U(u"a\uFFFDb"), U(u"\u00E9")};
    // The length 10 is passed because the literal holds a NUL, where the char* constructor would
    // stop: 1, NUL, space, 2, CR, 3, three bytes, then 4.
    QTest::newRow("source: NUL dropped, lone CR, U+2029") << true
                                                          << QByteArray("1\0 2\r3\xE2\x80\xA9"
                                                                        "4",
                                                                        10)
                                                          << QStringList{"1 2", "3", "4"};
    QTest::newRow("source: a false break")
        << true << QByteArray("x\xEF\xB7\x90y") << QStringList{U(u"x\uFFFDy")};
    // An empty file leaves the memo with no lines at all.
    QTest::newRow("source: empty file") << true << QByteArray() << QStringList();
    // Visemes Match: as Mapping > Open Mapping reads a mapping file.
    QTest::newRow("mapping: signature, CR LF") << false
                                               << QByteArray("\xEF\xBB\xBF"
                                                             "0=X\r\n1=\xC3\x89\r\n")
                                               << QStringList{"0=X", U(u"1=\u00C9")};
    // A source file ending in a break shows a last empty line, but a mapping file's lines come out
    // with no empty line after them, whether or not it ends in a break.
    QTest::newRow("mapping: no break at the end")
        << false << QByteArray("0=X\n1=A") << QStringList{"0=X", "1=A"};
}

void DropTest::memoTakesTheFile()
{
    QFETCH(bool, source);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    TfmMain& w = *windows_->main;
    QVERIFY(ShowActive(w));
    QPlainTextEdit& memo = Memo(w, source);
    QPlainTextEdit& other = Memo(w, !source);
    // Each memo sits on its own tab, and that tab is made current before the memo is filled and
    // dropped on.
    w.TabControl->setCurrentWidget(source ? w.tiConvert : w.tiOptions);
    Fill(memo, QStringLiteral("Time Remap\n1 2"), QStringLiteral(" typed"));
    const QString before = memo.document()->toRawText();
    const QString otherBefore = other.document()->toRawText();
    // Focus is moved away first, so the focus check below shows that the drop itself hands focus
    // to the memo.
    w.edFirstFrame->setFocus();
    const QString path = dir_->filePath(QStringLiteral("dropped.txt"));
    QVERIFY(WriteAll(path, bytes));

    // The recorder exists before the drop so any box the drop raises is caught; none is expected
    // here.
    MessageBoxRecorder boxes;
    // Asked for as a move (Shift held), the drop is taken as a copy: the file stays where it is.
    QCOMPARE(DropUrls(memo, {QUrl::fromLocalFile(path)}, Qt::CopyAction | Qt::MoveAction,
                      Qt::ShiftModifier),
             Qt::CopyAction);

    QCOMPARE(boxes.seen.size(), 0);
    QCOMPARE(MemoLineList(memo), lines);
    // The file on disk is unchanged, so a drop asked for as a move did not take the file away.
    QCOMPARE(ReadAll(path), bytes);
    // The caret is left at the start of the taken text.
    QCOMPARE(memo.textCursor().position(), 0);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&memo));
    QCOMPARE(other.document()->toRawText(), otherBefore);
    // One edit: Ctrl+Z brings back what the user had, typing and all.
    QTest::keyClick(w.windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(memo.document()->toRawText(), before);
}

void DropTest::unreadableDropLeavesTheMemo_data()
{
    QTest::addColumn<bool>("source");
    // A trailing / makes a folder and a trailing | a pipe, the marker being cut from the path;
    // message holds %1 for the native path, or no marker at all for the two-files row.
    QTest::addColumn<QString>("name"); // made in the folder below; "*" two files
    QTest::addColumn<QString>("message");

    // arg with two arguments fills %1 and %2 at once, so %1 gets the literal "%1" back and %2 the
    // memo name, leaving %1 for the path filled in by the test.
    const QString folder = "Cannot take \"%1\" into %2: it is a folder. Drop a text file.";
    QTest::newRow("source: a folder") << true << "folder/" << folder.arg("%1", "Source Visemes");
    QTest::newRow("mapping: a folder") << false << "folder/" << folder.arg("%1", "Visemes Match");
    QTest::newRow("source: no such file")
        << true << "missing.txt"
        << "Cannot open \"%1\": No such file or directory. Check that the file is still there "
           "and that you may read it.";
#ifdef Q_OS_UNIX
    // Reading it would wait for a writer that never comes.
    QTest::newRow("source: a pipe")
        << true << "pipe|"
        << "Cannot take \"%1\" into Source Visemes: it is not a regular file (a device or a "
           "pipe). Save its text to a file and drop that.";
#endif
    QTest::newRow("mapping: not UTF-8")
        << false << "latin1.txt"
        << "Cannot open the mapping \"%1\": line 2 is not UTF-8 text. Save the file as UTF-8 in "
           "a text editor, then open it again.";
    // large.txt is written one byte past kMostMappingFileBytes, all line breaks, so only its size
    // can fail.
    QTest::newRow("mapping: larger than a mapping")
        << false << "large.txt"
        << "Cannot open the mapping \"%1\": it is larger than 64 MiB, which no mapping comes "
           "near. Choose a text file of value=viseme lines.";
    QTest::newRow("source: two files")
        << true << "*"
        << "2 files were dropped on Source Visemes, which takes one file. Drop one file at a "
           "time.";
}

void DropTest::unreadableDropLeavesTheMemo()
{
    QFETCH(bool, source);
    QFETCH(QString, name);
    QFETCH(QString, message);
    TfmMain& w = *windows_->main;
    QPlainTextEdit& memo = Memo(w, source);
    Fill(memo, QStringLiteral("0=rest\n1 2"), QStringLiteral(" typed"));
    const QString before = memo.document()->toRawText();
    // Undo steps are counted as well: a refused drop must add no edit, not even one that puts the
    // same text back.
    const int steps = memo.document()->availableUndoSteps();
    QList<QUrl> urls;
    QString path;
    if (name == "*") {
        for (const char* each : {"a.txt", "b.txt"}) {
            QVERIFY(WriteAll(dir_->filePath(each), "Time Remap\n"));
            urls << QUrl::fromLocalFile(dir_->filePath(each));
        }
    } else {
        // chopped removes the one marker character for folders and pipes and nothing for plain
        // names, so "folder/" is made as dir/folder.
        path = dir_->filePath(name.chopped(name.endsWith('/') || name.endsWith('|') ? 1 : 0));
        if (name.endsWith('/'))
            QVERIFY(QDir().mkdir(path));
        else if (name == "latin1.txt")
            QVERIFY(WriteAll(path, "0=rest\r\n1=\xC9t\xE9\r\n"));
        else if (name == "large.txt")
            QVERIFY(WriteAll(path, QByteArray(kMostMappingFileBytes + 1, '\n')));
#ifdef Q_OS_UNIX
        else if (name.endsWith('|'))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
        // For missing.txt nothing is written, so the URL points at a file that does not exist.
        urls << QUrl::fromLocalFile(path);
    }

    MessageBoxRecorder boxes;
    // DropUrls runs with its default action and modifiers; even a refused drop reports a copy.
    QCOMPARE(DropUrls(memo, urls), Qt::CopyAction);

    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen.front().caption, "Error");
    QCOMPARE(boxes.seen.front().icon, QMessageBox::Critical);
    QCOMPARE(boxes.seen.front().text,
             path.isEmpty() ? message : message.arg(QDir::toNativeSeparators(path)));
    QCOMPARE(memo.document()->toRawText(), before);
    QCOMPARE(memo.document()->availableUndoSteps(), steps);
}

// Only files are read: a web address dropped goes in as text, as before.
void DropTest::webAddressIsText()
{
    TfmMain& w = *windows_->main;
    // The memo is emptied first, so its only line can only be the dropped address.
    w.mmSource->setPlainText(QString());
    MessageBoxRecorder boxes;
    QVERIFY(DropUrls(*w.mmSource, {QUrl(QStringLiteral("https://example.org/take.txt"))},
                     Qt::CopyAction) != Qt::IgnoreAction);
    // No box is raised and the address becomes the memo's one line, so it went in as text instead
    // of being opened as a file.
    QCOMPARE(boxes.seen.size(), 0);
    QCOMPARE(MemoLineList(*w.mmSource), QStringList{"https://example.org/take.txt"});
}

QTEST_MAIN(DropTest)
#include "tst_drop.moc"
