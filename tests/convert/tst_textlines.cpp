#include "convert/TextLines.h"

#include <QTest>

namespace {
// A text from a UTF-16 literal.
QString U(QStringView text)
{
    return text.toString();
}
QStringList LinesOf(const TextLines& lines)
{
    QStringList result;
    for (qsizetype i = 0; i < lines.Count(); ++i)
        result << lines[i].toString();
    return result;
}
} // namespace

class TextLinesTest : public QObject
{
    Q_OBJECT

private slots:
    void fromText_data();
    void fromText();
    void fromLinesKeepsEmptyLines();
    void linesOutliveTheMove();
};

void TextLinesTest::fromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("one line") << "a" << QStringList{"a"};
    QTest::newRow("CR LF") << "a\r\nb" << QStringList{"a", "b"};
    QTest::newRow("lone CR") << "a\rb" << QStringList{"a", "b"};
    QTest::newRow("lone LF") << "a\nb" << QStringList{"a", "b"};
    QTest::newRow("block separator") << U(u"a\u2029b") << QStringList{"a", "b"};
    QTest::newRow("line separator is no break") << U(u"a\u2028b") << QStringList{U(u"a\u2028b")};
    QTest::newRow("ends with CR LF") << "a\r\n" << QStringList{"a", ""};
    QTest::newRow("ends with LF") << "a\n" << QStringList{"a", ""};
    QTest::newRow("ends with CR") << "a\r" << QStringList{"a", ""};
    QTest::newRow("break only") << "\r\n" << QStringList{"", ""};
    QTest::newRow("CR then CR LF") << "a\r\r\nb" << QStringList{"a", "", "b"};
    QTest::newRow("LF then CR is two breaks") << "a\n\rb" << QStringList{"a", "", "b"};
    QTest::newRow("mixed") << U(u"1\r\n2\r3\n4\u20295") << QStringList{"1", "2", "3", "4", "5"};
    QTest::newRow("NULs dropped") << QStringView(u"a\0b\r\n\0c\0", 8).toString()
                                  << QStringList{"ab", "c"};
    QTest::newRow("NUL between CR and LF")
        << QStringView(u"a\r\0\nb", 5).toString() << QStringList{"a", "b"};
    QTest::newRow("NUL only") << QStringView(u"\0", 1).toString() << QStringList{};
    QTest::newRow("tabs kept") << "\t0\t0\t\r\n" << QStringList{"\t0\t0\t", ""};
}

void TextLinesTest::fromText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(LinesOf(TextLines::FromText(text)), lines);
}

void TextLinesTest::fromLinesKeepsEmptyLines()
{
    const QStringList lines{"", "a", "", ""};
    QCOMPARE(LinesOf(TextLines::FromLines(lines)), lines);
    QCOMPARE(TextLines::FromLines({}).Count(), 0);
}

void TextLinesTest::linesOutliveTheMove()
{
    TextLines moved = TextLines::FromText(QStringLiteral("first\nsecond"));
    TextLines target;
    target = std::move(moved);
    QCOMPARE(LinesOf(target), (QStringList{"first", "second"}));
}

QTEST_APPLESS_MAIN(TextLinesTest)
#include "tst_textlines.moc"
