/*
 * Tests how TextLines (UTF-16 text) and AsciiLines (bytes) break text into lines: which characters
 * end a line, which are dropped or replaced, and that both agree with each other and with a
 * reference model from the test support code. Short rows each fix one rule. Long texts put breaks
 * at every place of a 64-character block and reach the size at which breaking runs in two halves.
 * Non-ASCII input must be refused by the byte path, which must leave the caller's bytes untouched.
 */
#include "ReferenceExport.h"
#include "TestText.h"

#include "convert/TextLines.h"

#include <QTest>

#include <algorithm>
#include <optional>

namespace {
// Copies each line out as a QString so a whole result compares with QCOMPARE against a
// QStringList, in line order.
QStringList LinesOf(const TextLines& lines)
{
    QStringList result;
    for (qsizetype i = 0; i < lines.Count(); ++i)
        result << lines[i].toString();
    return result;
}
// The same for byte lines, through ToString, so ASCII and UTF-16 results compare on equal terms.
QStringList LinesOf(const AsciiLines& lines)
{
    QStringList result;
    for (qsizetype i = 0; i < lines.Count(); ++i)
        result << ToString(lines.Line(i));
    return result;
}

// True when every UTF-16 unit is below 0x80, and for the empty text; decides which rows must also
// pass through the byte path.
bool IsAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The breaking rules by the plain model (tests/support).
QStringList ReferenceLines(const QString& text)
{
    // The reference works on std::u16string, so the text goes in and each line comes back through
    // that type.
    QStringList lines;
    for (const std::u16string& line : reference::BreakIntoLines(text.toStdU16String()))
        lines << QStringView(line).toString();
    return lines;
}

// pattern repeated and cut to length characters.
QString Repeat(QStringView pattern, qsizetype length)
{
    QString text;
    text.reserve(length);
    // Appends whole copies, then cuts the last one short: pattern "ab" with length 5 gives "ab",
    // "ab", then "a".
    while (text.size() < length)
        text += pattern.first(std::min(pattern.size(), length - text.size()));
    return text;
}

// Long texts are broken in two halves on two threads; half the size of the texts below,
// past the size from which that happens.
constexpr qsizetype kHalf = (qsizetype(1) << 19) + 50;

// A text of 2 * kHalf characters: before repeated, then piece starting shift characters after
// the middle, then after repeated.
QString AroundTheMiddle(QStringView before, QStringView piece, qsizetype shift, QStringView after)
{
    // The piece starts at index kHalf + shift; shift -1 with "\r\n" puts the CR last before the
    // middle and the LF first after it. When shift plus the piece size reaches kHalf, the second
    // Repeat adds nothing.
    return Repeat(before, kHalf + shift) + piece.toString() +
           Repeat(after, kHalf - shift - piece.size());
}
} // namespace

// Each slot is one test; a slot named x_data supplies the rows that QTest feeds to x one at a time
// through QFETCH.
class TextLinesTest : public QObject
{
    Q_OBJECT

private slots:
    void fromText_data();
    void fromText();
    void longTextAllBreaks();
    void fromLinesKeepsEmptyLines();
    void linesOutliveTheMove();
    void fromAscii_data();
    void fromAscii();
    void fromAsciiRefusesBeyondAscii_data();
    void fromAsciiRefusesBeyondAscii();
    void fromLinesAsGiven_data();
    void fromLinesAsGiven();
    void longTextInHalves_data();
    void longTextInHalves();
};

void TextLinesTest::fromText_data()
{
    // A break always starts a new line, so a text ending in a break has an empty last line, while
    // the empty text has no line at all.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("one line") << "a" << QStringList{"a"};
    QTest::newRow("CR LF") << "a\r\nb" << QStringList{"a", "b"};
    QTest::newRow("lone CR") << "a\rb" << QStringList{"a", "b"};
    QTest::newRow("lone LF") << "a\nb" << QStringList{"a", "b"};
    QTest::newRow("block separator") << U(u"a\u2029b") << QStringList{"a", "b"};
    // U+2028 stays inside its line; only CR, LF, CR LF and U+2029 break.
    QTest::newRow("line separator is no break") << U(u"a\u2028b") << QStringList{U(u"a\u2028b")};
    // U+FDD0 and U+FDD1 neither break nor vanish: each becomes U+FFFD where it stood, and the CR
    // LF after them still breaks.
    QTest::newRow("frame markers are no break, shown as U+FFFD")
        << U(u"1\t3\uFDD02\t4\uFDD1\r\n\uFDD1")
        << QStringList{U(u"1\t3\uFFFD2\t4\uFFFD"), U(u"\uFFFD")};
    // The code points right around those two, and U+FFFD itself, pass through unchanged.
    QTest::newRow("their neighbours stay") << U(u"\uFDCF\uFDD2\u2027\uFFFD\uFDF0")
                                           << QStringList{U(u"\uFDCF\uFDD2\u2027\uFFFD\uFDF0")};
    // The 70-character runs push the NUL and the markers past the first 64-character block; the
    // NUL is dropped and each marker becomes U+FFFD.
    QTest::newRow("false breaks and NULs in a long text")
        << QString(70, u'a') + QChar(u'\0') + U(u"\uFDD1") + QString(70, u'b') + U(u"\uFDD0\r\nc")
        << QStringList{QString(70, u'a') + U(u"\uFFFD") + QString(70, u'b') + U(u"\uFFFD"), "c"};
    QTest::newRow("ends with CR LF") << "a\r\n" << QStringList{"a", ""};
    QTest::newRow("ends with LF") << "a\n" << QStringList{"a", ""};
    QTest::newRow("ends with CR") << "a\r" << QStringList{"a", ""};
    QTest::newRow("break only") << "\r\n" << QStringList{"", ""};
    // The first CR breaks alone and the CR LF after it breaks once, leaving one empty line
    // between.
    QTest::newRow("CR then CR LF") << "a\r\r\nb" << QStringList{"a", "", "b"};
    // Only CR followed by LF pairs up.
    QTest::newRow("LF then CR is two breaks") << "a\n\rb" << QStringList{"a", "", "b"};
    QTest::newRow("mixed") << U(u"1\r\n2\r3\n4\u20295") << QStringList{"1", "2", "3", "4", "5"};
    // The explicit length keeps the embedded NULs in the string. NULs are removed wherever they
    // sit, so "\0c\0" leaves "c".
    QTest::newRow("NULs dropped") << QStringView(u"a\0b\r\n\0c\0", 8).toString()
                                  << QStringList{"ab", "c"};
    // The NUL is removed before pairing, so CR and LF still make a single break.
    QTest::newRow("NUL between CR and LF")
        << QStringView(u"a\r\0\nb", 5).toString() << QStringList{"a", "b"};
    // A text of NULs only behaves like the empty text: no lines, not one empty line.
    QTest::newRow("NUL only") << QStringView(u"\0", 1).toString() << QStringList{};
    QTest::newRow("NULs in a long text")
        << QString(70, u'a') + QChar(u'\0') + QString(70, u'b') + QChar(u'\0') + "\r\nc"
        << QStringList{QString(70, u'a') + QString(70, u'b'), "c"};
    // Tabs are ordinary characters and stay in the line.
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
    // Letters cycle with the length, so neighbouring lines differ; each length is used once per
    // break, giving 151 * 4 lines plus the empty one after the final break.
    for (int length = 0; length <= 150; ++length) {
        for (const QString& lineBreak : breaks) {
            lines << QString(length, QChar(u'a' + length % 26));
            text += lines.back() + lineBreak;
        }
    }
    // The text ends with a break, so an empty last line follows.
    lines << "";
    QCOMPARE(LinesOf(TextLines::FromText(text)), lines);

    // A CR ending one block and its LF starting the next make one break.
    const QString straddling = QString(63, u'x') + "\r\n" + QString(70, u'y') + "\r\n\r\nz";
    // 63 x's put the CR at the last place of the first block and its LF at the first of the
    // second; the two CR LF after the y's leave one empty line before z.
    QCOMPARE(LinesOf(TextLines::FromText(straddling)),
             (QStringList{QString(63, u'x'), QString(70, u'y'), "", "z"}));

    // The same as bytes, without the break that ASCII lacks.
    QStringList asciiLines;
    QByteArray bytes;
    for (int length = 0; length <= 150; ++length) {
        // U+2029 has no byte form, so only three breaks: 151 * 3 lines and the final empty one.
        for (const char* lineBreak : {"\r\n", "\n", "\r"}) {
            asciiLines << QString(length, QChar(u'a' + length % 26));
            bytes += asciiLines.back().toLatin1() + lineBreak;
        }
    }
    asciiLines << "";
    // Every byte here is below 0x80, so FromAscii must succeed.
    std::optional<AsciiLines> ascii = AsciiLines::FromAscii(bytes);
    QVERIFY(ascii);
    QCOMPARE(LinesOf(*ascii), asciiLines);
    QByteArray straddlingBytes = straddling.toLatin1();
    ascii = AsciiLines::FromAscii(straddlingBytes);
    QVERIFY(ascii);
    // The straddling text must give the same lines as bytes as it does as UTF-16.
    QCOMPARE(LinesOf(*ascii), LinesOf(TextLines::FromText(straddling)));
}

void TextLinesTest::fromLinesKeepsEmptyLines()
{
    // FromLines takes lines as they are: empty lines at the start and the end are kept, and an
    // empty list gives no lines.
    const QStringList lines{"", "a", "", ""};
    QCOMPARE(LinesOf(TextLines::FromLines(lines)), lines);
    QCOMPARE(TextLines::FromLines({}).Count(), 0);
}

void TextLinesTest::linesOutliveTheMove()
{
    // The lines read from target after the move assignment must be those broken in moved.
    TextLines moved = TextLines::FromText(QStringLiteral("first\nsecond"));
    TextLines target;
    target = std::move(moved);
    QCOMPARE(LinesOf(target), (QStringList{"first", "second"}));
}

void TextLinesTest::fromAscii_data()
{
    // Reuses every fromText row; fromAscii decides per row whether the text is ASCII.
    fromText_data();
}

void TextLinesTest::fromAscii()
{
    // The rows of fromText as UTF-8: the ASCII ones give the same lines as bytes, the others
    // are refused and left with the caller as they were.
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    // Non-ASCII rows become multi-byte UTF-8; bytes is a separate copy so a refusal can be checked
    // to leave it byte for byte as given.
    const QByteArray given = text.toUtf8();
    QByteArray bytes = given;
    const std::optional<AsciiLines> ascii = AsciiLines::FromAscii(bytes);
    // For ASCII text the UTF-8 bytes are the characters themselves, so the expected lines carry
    // over unchanged.
    if (IsAscii(text)) {
        QVERIFY(ascii);
        QCOMPARE(LinesOf(*ascii), lines);
    } else {
        QVERIFY(!ascii);
        QCOMPARE(bytes, given);
    }
}

void TextLinesTest::fromAsciiRefusesBeyondAscii_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Each repeat is 19 bytes; (1 << 20) / 19 + 10 gives 55198 repeats, 1048762 bytes, just over
    // 2^20, so the long rows reach the size where the text is worked in halves.
    const QByteArray rows = "Time Remap\r\n\t1\t2\t\r\n";
    const QByteArray longText = rows.repeated((1 << 20) / rows.size() + 10);
    // Takes the text by value and returns it with one byte inserted before index i.
    const auto at = [](QByteArray text, qsizetype i, char byte) { return text.insert(i, byte); };

    QTest::newRow("UTF-8 e acute") << QByteArray("caf\xC3\xA9\n1 2");
    QTest::newRow("lone 0x80") << QByteArray("\x80");
    QTest::newRow("0xFF last") << QByteArray("1 2\r\n\xFF");
    QTest::newRow("at 70 of a long text") << at(QByteArray(140, 'a'), 70, '\xE9');
    // 63 and 64 are the last place of the first 64-byte block and the first of the second; 129 of
    // 131 bytes lies in the 3 bytes after two full blocks.
    QTest::newRow("last of the first block") << at(QByteArray(140, '\n'), 63, '\x80');
    QTest::newRow("first of the second block") << at(QByteArray(140, '\r'), 64, '\x80');
    QTest::newRow("in the rest after the blocks") << at(QByteArray(130, 'b'), 129, '\x80');
    // The explicit size keeps the NUL ahead of the non-ASCII bytes.
    QTest::newRow("after a NUL") << QByteArray("a\0b\r\n\xC3\xA9", 7);
    QTest::newRow("after a NUL in a long text") << at(longText, 7, '\0').append("\xC3\xA9");
    // The quarter and three-quarter positions put the one bad byte in a single half, so either
    // half alone must cause the refusal.
    QTest::newRow("first half of a long text only") << at(longText, longText.size() / 4, '\xE9');
    QTest::newRow("second half of a long text only")
        << at(longText, longText.size() * 3 / 4, '\xE9');
    QTest::newRow("last byte of a long text") << longText + '\x80';
}

void TextLinesTest::fromAsciiRefusesBeyondAscii()
{
    QFETCH(QByteArray, bytes);
    // given keeps the input to compare with after the refusal.
    const QByteArray given = bytes;
    QVERIFY(!AsciiLines::FromAscii(bytes));
    // The caller still has the text to decode, NULs included: one may end a broken sequence.
    QCOMPARE(bytes, given);
}

void TextLinesTest::fromLinesAsGiven_data()
{
    // Rows are lines handed over ready-made; nothing in them may be split, joined or dropped.
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("none") << QStringList{};
    QTest::newRow("empty lines kept") << QStringList{"", "a", "", ""};
    // CR, LF and CR LF inside a line, or split across two lines, break nothing here.
    QTest::newRow("lone CR stays inside its line") << QStringList{"a\rb", "c"};
    QTest::newRow("CR LF inside a line") << QStringList{"a\r\nb"};
    QTest::newRow("line ending in CR, next starting with LF") << QStringList{"a\r", "\nb"};
    QTest::newRow("line ending in CR LF") << QStringList{"x\r\n", "y\r\n"};
    // A NUL inside a given line is kept, unlike in FromText.
    QTest::newRow("NUL kept") << QStringList{QStringView(u"a\0b", 3).toString(), "c"};
    QTest::newRow("long lines") << QStringList{QString(100, u'x'), QString(3, u'y'),
                                               QString(70, u'z')};
    QTest::newRow("e acute") << QStringList{"a", U(u"\u00E9=E")};
    // U+0080 is the first value outside ASCII, so FromAsciiLines must refuse it.
    QTest::newRow("U+0080") << QStringList{U(u"\u0080")};
    QTest::newRow("block separator inside a line") << QStringList{U(u"a\u2029b")};
}

void TextLinesTest::fromLinesAsGiven()
{
    // No breaking at all: the mapping memo's lines as the memo holds them.
    QFETCH(QStringList, lines);
    QCOMPARE(LinesOf(TextLines::FromLines(lines)), lines);
    // FromAsciiLines gives nothing as soon as any line has a character at or above 0x80, and
    // otherwise the same lines as bytes.
    const std::optional<AsciiLines> ascii = AsciiLines::FromAsciiLines(lines);
    const bool allAscii =
        std::all_of(lines.begin(), lines.end(), [](const QString& line) { return IsAscii(line); });
    QCOMPARE(bool(ascii), allAscii);
    if (ascii)
        QCOMPARE(LinesOf(*ascii), lines);
}

void TextLinesTest::longTextInHalves_data()
{
    QTest::addColumn<QString>("text");
    // A mix of CR LF, lone CR, LF, empty lines and tabs, repeated on both sides so breaks land at
    // many offsets around the middle.
    const QString rows = QStringLiteral("12\t3\r\n\r\n4 5\r6\n\n\t7\t8\t\r\n");
    const QString nul(QChar(u'\0'));
    // Shift -1 puts the CR just before the middle and the LF just after it.
    QTest::newRow("CR LF across the middle") << AroundTheMiddle(rows, u"\r\n", -1, rows);
    QTest::newRow("LF at the middle") << AroundTheMiddle(rows, u"\n", 0, rows);
    QTest::newRow("lone CRs and empty lines about the middle")
        << AroundTheMiddle(rows, u"a\r\rb\r\n\n\n\r\n\r\r\nc", -5, rows);
    // The 'a' ends the first half, so the NUL opens the second half right ahead of the LF.
    QTest::newRow("NUL before the LF after the middle")
        << AroundTheMiddle(rows, "a" + nul + "\nb", -1, rows);
    // CR is last in the first half, NUL and LF open the second; once the NUL is gone the pair
    // still makes one break.
    QTest::newRow("NUL between CR and LF at the middle")
        << AroundTheMiddle(rows, "\r" + nul + "\n", -1, rows);
    // A single NUL in one half only, the other half has none to drop.
    QTest::newRow("NUL in the first half only") << nul + AroundTheMiddle(rows, u"\n", 0, rows);
    QTest::newRow("NUL in the second half only") << AroundTheMiddle(rows, u"\n", 0, rows) + nul;
    QTest::newRow("NULs far from the middle")
        << nul + AroundTheMiddle(rows, u"\r\n", 3, rows) + nul;
    // 40000 characters of 'y' and lone CR come after the middle before the first LF.
    QTest::newRow("first LF far after the middle")
        << AroundTheMiddle(rows, Repeat(u"y\r", 40000) + "\n", 0, rows);
    // After the middle only "z\r\r" repeated: lone CRs and no LF at all.
    QTest::newRow("no LF after the middle") << AroundTheMiddle(rows, u"\r", 0, u"z\r\r");
    // The after part has length 0, so the single LF is the last character of the text.
    QTest::newRow("only LF after the middle ends the text")
        << AroundTheMiddle(rows, u"\n", kHalf - 1, u"");
    // kHalf is even, so the first half is whole CR LF pairs and its last LF sits right before the
    // middle.
    QTest::newRow("the middle LF ends a CR LF of the first half")
        << AroundTheMiddle(u"\r\n", u"", 0, u"\r\n");
    // 2 * kHalf LFs give 2 * kHalf + 1 empty lines.
    QTest::newRow("empty lines only") << Repeat(u"\n", 2 * kHalf);
    QTest::newRow("long lines") << AroundTheMiddle(QString(3000, u'w') + "\r\n", u"\n", 0, rows);
    // U+FDD0, U+2028 and the final U+FDD1 appear only after the middle and break nothing.
    QTest::newRow("false breaks in the second half only")
        << AroundTheMiddle(rows, U(u"1\uFDD0\n2\u2028"), 4, rows) + U(u"\uFDD1");
    // U+2029 breaks next to CR and LF around the middle; a CR followed by U+2029 makes two breaks.
    QTest::newRow("block separators about the middle")
        << AroundTheMiddle(rows, U(u"\u2029\u2029\r\u2029\n\u2029"), -3, U(u"1\u20292\r\n"));
}

void TextLinesTest::longTextInHalves()
{
    QFETCH(QString, text);
    // The expected lines come from the reference model.
    const QStringList expected = ReferenceLines(text);
    QCOMPARE(LinesOf(TextLines::FromText(text)), expected);
    // Only all-ASCII rows also go through the byte path; Latin-1 of ASCII text is the same bytes.
    if (IsAscii(text)) {
        QByteArray bytes = text.toLatin1();
        const std::optional<AsciiLines> ascii = AsciiLines::FromAscii(bytes);
        QVERIFY(ascii);
        QCOMPARE(LinesOf(*ascii), expected);
    }
}

QTEST_APPLESS_MAIN(TextLinesTest)
#include "tst_textlines.moc"
