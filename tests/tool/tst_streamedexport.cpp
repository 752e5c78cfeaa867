// A source file that is all ASCII is converted piece by piece, its halves side by side: the
// result must be that of converting the whole text at once, wherever pieces and halves end.
#include "convert/DefaultVisemesMapping.h"
#include "convert/StreamedExport.h"
#include "convert/Thresholds.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype kPiece = qsizetype(kPieceBytes);

// Rows of the usual form: frames with and without halves, values in and out of the mapping.
QByteArray Rows(int first, int count)
{
    QByteArray rows;
    for (int i = first; i < first + count; ++i)
        rows += "\t" + QByteArray::number(i) + (i % 3 == 0 ? ".5" : "") + "\t" +
                QByteArray::number(i % 17) + "\t\r\n";
    return rows;
}

// Lines that are no rows, up to exactly size bytes.
QByteArray Filler(qsizetype size)
{
    QByteArray filler;
    while (filler.size() + 40 <= size)
        filler += "Keyframe comment line without fields\r\n";
    filler += QByteArray(size - filler.size() - 2, 'x') + "\r\n";
    return filler;
}

const QByteArray kHead = "Keyframe Data\r\n\r\nTime Remap\r\n\tFrame\tseconds\t\r\n";

// The text as a file in folder; empty when it cannot be written.
QString SourceFile(const QTemporaryDir& folder, const QByteArray& text)
{
    const QString fileName = folder.filePath("source.txt");
    QFile file(fileName);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    return fileName;
}

struct Outcome
{
    bool converted = false;
    QByteArray text; // the switch file's lines, or the error's kind and message
};

// The file converted piece by piece through one opening; hook runs after every read.
Outcome Streamed(const QString& fileName, qint64 begin, const ReadHook& hook = {})
{
    const std::optional<AsciiLines> mapping = AsciiLines::FromAsciiLines(DefaultVisemesMapping());
    try {
        const platform::InputFile file(UnitsOf(fileName));
        const auto parts = ConvertAsciiFile(file, begin, 0, *mapping, ConversionOptions{}, hook);
        if (!parts)
            return {};
        Outcome outcome{true, {}};
        for (const ByteOutputLineList& part : *parts)
            outcome.text += QByteArray(part.Text().data(), qsizetype(part.Text().size()));
        return outcome;
    } catch (const ConversionError& error) {
        return {true, QByteArray("ConversionError: ") + error.what()};
    } catch (const platform::ChangedError&) {
        return {true, "ChangedError"};
    }
}

Outcome Whole(QByteArray text)
{
    const std::optional<AsciiLines> mapping = AsciiLines::FromAsciiLines(DefaultVisemesMapping());
    const std::optional<AsciiLines> source = AsciiLines::FromAscii(text);
    if (!source)
        return {};
    try {
        const ByteOutputLineList output =
            ConvertTimeRemap(*source, 0, *mapping, ConversionOptions{});
        return {true, QByteArray(output.Text().data(), qsizetype(output.Text().size()))};
    } catch (const ConversionError& error) {
        return {true, QByteArray("ConversionError: ") + error.what()};
    }
}

} // namespace

class StreamedExportTest : public QObject
{
    Q_OBJECT

private slots:
    void sameAsWholeText_data();
    void sameAsWholeText();
    void leftToWholeText_data();
    void leftToWholeText();
    void changeWhileReadFails_data();
    void changeWhileReadFails();
};

void StreamedExportTest::sameAsWholeText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("begin");
    QTest::newRow("one piece") << kHead + Rows(0, 100) << qint64(0);
    QTest::newRow("empty rows") << kHead << qint64(0);
    QTest::newRow("several pieces") << kHead + Rows(0, 50'000) << qint64(0);
    QTest::newRow("two halves of several pieces") << kHead + Rows(0, 200'000) << qint64(0);
    QTest::newRow("signature skipped") << "\xEF\xBB\xBF" + kHead + Rows(0, 200'000) << qint64(3);
    QTest::newRow("no final break") << kHead + Rows(0, 200'000) + "\t7\t1" << qint64(0);
    // Where the first piece ends decides where its rows begin.
    for (int before : {0, 1, 2}) {
        // The marker line ends before-lines before the first piece does.
        QByteArray tail = "Time Remap\r\n";
        for (int i = 0; i < before; ++i)
            tail += "\tFrame\tseconds\t\r\n";
        const QByteArray text = Filler(kPiece - tail.size()) + tail +
                                (before < 2 ? QByteArray("\tFrame\tseconds\t\r\n") : "") +
                                Rows(0, 100'000);
        QTest::addRow("marker %d lines before the first piece ends", before) << text << qint64(0);
    }
    // A long first line makes the first piece end with the marker line, and the middle of
    // the file falls on that line: the rows begin in the half after it.
    for (int headerInFirstPiece : {0, 1}) {
        const QByteArray header = "\tFrame\tseconds\t\r\n";
        const QByteArray marker = "Time Remap\r\n" + (headerInFirstPiece ? header : "");
        const QByteArray head = QByteArray(3 * kPiece - 2 - marker.size(), 'x') + "\r\n" + marker;
        QByteArray text = head + (headerInFirstPiece ? "" : header) + Rows(0, 50'000);
        text += QByteArray(2 * head.size() - 6 - text.size(), 'y') + "\r\n";
        QTest::addRow("middle on the marker line, frame header %s",
                      headerInFirstPiece ? "before the middle" : "after it")
            << text << qint64(0);
    }
    QTest::newRow("line longer than a piece")
        << kHead + Rows(0, 10) + "\t1\t" + QByteArray(kPiece + 10, '1') + "\r\n" + Rows(10, 10)
        << qint64(0);
    QByteArray breaks = kHead;
    for (int i = 0; i < 150'000; ++i)
        breaks += "\t" + QByteArray::number(i) + "\t" + QByteArray::number(i % 15) +
                  (i % 3 == 0   ? "\r"
                   : i % 3 == 1 ? "\n"
                                : "\r\n");
    QTest::newRow("every kind of break") << breaks << qint64(0);
    QByteArray nuls = kHead + Rows(0, 150'000);
    for (qsizetype at = 100; at < nuls.size(); at += 99'991)
        nuls.insert(at, '\0');
    QTest::newRow("NULs dropped") << nuls << qint64(0);
    // A failure names the line of the whole text, wherever its piece and half begin.
    const QByteArray bad = "\tx\t1\r\n";
    QTest::newRow("unreadable frame in the second half")
        << kHead + Rows(0, 150'000) + bad + Rows(0, 10) << qint64(0);
    QTest::newRow("unreadable frame in the first piece")
        << kHead + Rows(0, 10) + bad + Rows(0, 150'000) << qint64(0);
    QTest::newRow("unreadable frame in a later piece of the first half")
        << kHead + Rows(0, 30'000) + bad + Rows(0, 150'000) << qint64(0);
    QTest::newRow("unreadable frames in both halves")
        << kHead + Rows(0, 60'000) + bad + Rows(0, 150'000) + bad << qint64(0);
    QTest::newRow("unreadable frame after every kind of break, in the second half")
        << breaks + bad << qint64(0);
    QTest::newRow("unreadable frame after NULs, in the second half") << nuls + bad << qint64(0);
    QTest::newRow("unreadable frame in a piece where the rows begin late")
        << Filler(kPiece - 12) + "Time Remap\r\n" + Filler(kPiece) + bad + Rows(0, 100'000)
        << qint64(0);
}

void StreamedExportTest::sameAsWholeText()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, begin);
    const QTemporaryDir folder;
    const QString fileName = SourceFile(folder, text);
    QVERIFY(!fileName.isEmpty());

    const Outcome streamed = Streamed(fileName, begin);
    const Outcome whole = Whole(text.sliced(begin));
    QVERIFY(streamed.converted);
    QVERIFY(whole.converted);
    QCOMPARE(streamed.text.size(), whole.text.size());
    QVERIFY(streamed.text == whole.text);
}

void StreamedExportTest::leftToWholeText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("no marker") << Rows(0, 100);
    QTest::newRow("marker after the first piece") << Filler(kPiece + 100) + kHead + Rows(0, 10);
    QTest::newRow("byte beyond ASCII in the first half") << kHead + "\xC3\xA9\r\n" + Rows(0, 10);
    QTest::newRow("byte beyond ASCII in the second half")
        << kHead + Rows(0, 150'000) + "\xC3\xA9\r\n" + Rows(0, 10);
    QTest::newRow("no marker, but an unreadable frame in the second half")
        << Rows(0, 150'000) + "\tx\t1\r\n";
    // Decoded, the first half may hold an earlier failure than the one the bytes found.
    QTest::newRow("byte beyond ASCII in the first half, unreadable frame in the second")
        << kHead + "\xC3\xA9\r\n" + Rows(0, 150'000) + "\tx\t1\r\n";
}

// Such texts are converted whole, by the caller; the pieces' work is dropped.
void StreamedExportTest::leftToWholeText()
{
    QFETCH(QByteArray, text);
    const QTemporaryDir folder;
    const QString fileName = SourceFile(folder, text);
    QVERIFY(!fileName.isEmpty());
    QVERIFY(!Streamed(fileName, 0).converted);
}

// A file changed between two reads may give pieces of two versions, which together make a text
// that was never there: the export fails instead, wherever the change falls.
void StreamedExportTest::changeWhileReadFails_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<double>("after"); // the change comes after the first read ending there
    QTest::addColumn<bool>("fails");
    QTest::newRow("emptied after the first piece") << "empty" << 0.0 << true;
    QTest::newRow("cut to a third after the first piece") << "cut" << 0.0 << true;
    QTest::newRow("cut to a third in the second half") << "cut" << 0.75 << true;
    QTest::newRow("saved again, same bytes, after the first piece") << "same" << 0.0 << true;
    QTest::newRow("saved again, other rows of the same size, in the second half")
        << "other" << 0.75 << true;
    QTest::newRow("grown after the last read") << "grow" << 1.0 << true;
    QTest::newRow("time of change moved after the last read") << "touch" << 1.0 << true;
    // The opening reads the file it opened, which stays whole and as it was.
    QTest::newRow("new file put in its place after the first piece") << "rename" << 0.0 << false;
}

void StreamedExportTest::changeWhileReadFails()
{
    QFETCH(QString, change);
    QFETCH(double, after);
    QFETCH(bool, fails);
    const QByteArray text = kHead + Rows(0, 200'000);
    const QTemporaryDir folder;
    const QString fileName = SourceFile(folder, text);
    QVERIFY(!fileName.isEmpty());
    const QByteArray path = QFile::encodeName(fileName);
    // Long ago, so that saving it again shows in its time of change however coarse.
    const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, path.constData(), past, 0), 0);

    const auto write = [](const QByteArray& name, const QByteArray& bytes, int flags) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | flags, 0666);
        const bool written = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) ==
                                            ssize_t(bytes.size());
        return ::close(fd) == 0 && written;
    };
    std::atomic<bool> done = false, changed = false;
    const qint64 at = std::max<qint64>(1, qint64(after * double(text.size())));
    const ReadHook hook = [&](qint64 end) {
        if (end < at || done.exchange(true))
            return;
        bool ok = true;
        if (change == u"empty")
            ok = ::truncate(path.constData(), 0) == 0;
        else if (change == u"cut")
            ok = ::truncate(path.constData(), text.size() / 3) == 0;
        else if (change == u"same")
            ok = write(path, text, O_TRUNC);
        else if (change == u"other")
            ok = write(path, kHead + Rows(1'000'000, 200'000).first(text.size() - kHead.size()),
                       O_TRUNC);
        else if (change == u"grow")
            ok = write(path, Rows(0, 10), O_APPEND);
        else if (change == u"touch")
            ok = ::utimensat(AT_FDCWD, path.constData(), nullptr, 0) == 0;
        else if (change == u"rename")
            ok = write(path + ".new", Rows(5, 5), O_TRUNC) &&
                 ::rename((path + ".new").constData(), path.constData()) == 0;
        changed = ok;
    };

    const Outcome streamed = Streamed(fileName, 0, hook);

    QVERIFY(changed);
    QVERIFY(streamed.converted);
    if (fails)
        QCOMPARE(streamed.text, QByteArray("ChangedError"));
    else
        QVERIFY(streamed.text == Whole(text).text);
}

QTEST_APPLESS_MAIN(StreamedExportTest)
#include "tst_streamedexport.moc"
