// A source file that is all ASCII is converted piece by piece, its halves side by side: the
// result must be that of converting the whole text at once, wherever pieces and halves end.
#include "convert/DefaultVisemesMapping.h"
#include "convert/StreamedExport.h"
#include "convert/Thresholds.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
    QByteArray text; // the switch file's lines, or the error's kind
};

Outcome Streamed(const QString& fileName, qint64 begin)
{
    const std::optional<AsciiLines> mapping = AsciiLines::FromAsciiLines(DefaultVisemesMapping());
    try {
        const auto parts = ConvertAsciiFile(fileName, begin, 0, *mapping, ConversionOptions{});
        if (!parts)
            return {};
        Outcome outcome{true, {}};
        for (const ByteOutputLineList& part : *parts)
            outcome.text += QByteArray(part.Text().data(), qsizetype(part.Text().size()));
        return outcome;
    } catch (const ConversionError&) {
        return {true, "ConversionError"};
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
    } catch (const ConversionError&) {
        return {true, "ConversionError"};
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
    QTest::newRow("unreadable frame in the second half")
        << kHead + Rows(0, 150'000) + "\tx\t1\r\n" + Rows(0, 10) << qint64(0);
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

QTEST_APPLESS_MAIN(StreamedExportTest)
#include "tst_streamedexport.moc"
