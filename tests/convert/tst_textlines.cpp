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
    void longTextAllBreaks();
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
    QTest::newRow("NULs in a long text")
        << QString(70, u'a') + QChar(u'\0') + QString(70, u'b') + QChar(u'\0') + "\r\nc"
        << QStringList{QString(70, u'a') + QString(70, u'b'), "c"};
    QTest::newRow("tabs kept") << "\t0\t0\t\r\n" << QStringList{"\t0\t0\t", ""};
}

void TextLinesTest::fromText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(LinesOf(TextLines::FromText(text)), lines);
}

void TextLinesTest::longTextAllBreaks()
{
    // Lines of every length up to 150, every kind of break in turn: breaks fall at every
    // place of a 64-character block, CR LF also across two blocks. (A lone CR is never
    // followed by an LF here: the two would make one break.)
    const QStringList breaks{"\r\n", "\n", "\r", U(u"\u2029")};
    QStringList lines;
    QString text;
    for (int length = 0; length <= 150; ++length) {
        for (const QString& lineBreak : breaks) {
            lines << QString(length, QChar(u'a' + length % 26));
            text += lines.back() + lineBreak;
        }
    }
    lines << "";
    QCOMPARE(LinesOf(TextLines::FromText(text)), lines);

    // A CR ending one block and its LF starting the next make one break.
    const QString straddling = QString(63, u'x') + "\r\n" + QString(70, u'y') + "\r\n\r\nz";
    QCOMPARE(LinesOf(TextLines::FromText(straddling)),
             (QStringList{QString(63, u'x'), QString(70, u'y'), "", "z"}));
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
