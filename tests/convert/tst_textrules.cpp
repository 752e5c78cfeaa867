/*
 * Tests the text rules the conversion is built on: trimming, splitting into fields, reading the
 * first two fields of a row, comparing text ignoring case, reading a start frame and the offset
 * derived from it, and rounding halves to even. Each slot pairs a data table with one check.
 * FirstTwoFields is run on a padded copy of each line, once limited to the line and once allowed
 * into the padding, and the two ways are also compared over many generated lines. Rejections are
 * checked through their exact exception text.
 */
#include "TestText.h"

#include "convert/Fields.h"
#include "convert/FrameNumber.h"
#include "convert/StartFrame.h"
#include "convert/TimeRemapExport.h"
#include "convert/VisemeLookup.h"

#include <QTest>

#include <limits>

class TextRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void trim_data();
    void trim();
    void split_data();
    void split();
    void firstTwoFields_data();
    void firstTwoFields();
    void firstTwoFieldsReadAheadAgrees();
    void sameTextIgnoreCase_data();
    void sameTextIgnoreCase();
    void startFrame_data();
    void startFrame();
    void rejectedStartFrame_data();
    void rejectedStartFrame();
    void rejectionMessageShowsTheWholeText();
    void startOffset_data();
    void startOffset();
    void roundHalfEven_data();
    void roundHalfEven();
    void roundingBeyond64Bits();
};

void TextRulesTest::trim_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << ""
                           << "";
    // Trim removes spaces and C0 controls from both ends; a text made only of those becomes empty.
    QTest::newRow("blanks and controls only") << " \t\r\n\x01\x1f "
                                              << "";
    QTest::newRow("both ends") << "\t a  b \r\n"
                               << "a  b";
    QTest::newRow("C0 controls at the ends") << "\x01x\x1f"
                                             << "x";
    // U+00A0, DEL and U+2028 are not trimmed: only characters up to the space count.
    QTest::newRow("no-break space stays") << U(u" \u00A0x\u00A0 ") << U(u"\u00A0x\u00A0");
    QTest::newRow("DEL and line separator stay") << U(u"\x7f\u2028") << U(u"\x7f\u2028");
}

void TextRulesTest::trim()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Trim(text).toString(), expected);
}

void TextRulesTest::split_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("tab") << "12\t3" << QStringList{"12", "3"};
    // Separators are spaces and tabs in any run; runs at the ends give no empty fields.
    QTest::newRow("mixed runs at both ends") << " \t12 \t \t3\t " << QStringList{"12", "3"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("separators only") << " \t \t" << QStringList{};
    QTest::newRow("three fields") << "a b c" << QStringList{"a", "b", "c"};
    QTest::newRow("no-break space is no separator")
        << U(u"a\u00A0b") << QStringList{U(u"a\u00A0b")};
    // CR and other controls are field characters here, unlike at the ends for Trim.
    QTest::newRow("controls are no separators") << "a\rb\x01 c" << QStringList{"a\rb\x01", "c"};
}

void TextRulesTest::split()
{
    QFETCH(QString, input);
    QFETCH(QStringList, fields);
    // output starts with a stale entry: Split must leave only the fields it found and return their
    // number.
    FieldList output{u"left over"};
    QCOMPARE(Split(input, output), fields.size());
    QStringList actual;
    for (QStringView field : output)
        actual << field.toString();
    QCOMPARE(actual, fields);
}

// A line as a TextLines row holds it: followed by room to read ahead.
struct PaddedLine
{
    // Sixteen NULs follow the line as the room that reading ahead may touch; View covers the line
    // alone.
    explicit PaddedLine(const QString& line) : text(line + QString(16, QChar(u'\0'))) {}
    QStringView View() const { return QStringView(text).first(text.size() - 16); }
    QString text;
};

// Lists at most the two fields that count says were found.
QStringList FieldsOf(const LeadingFields& fields)
{
    QStringList result;
    if (fields.count > 0)
        result << fields.first.toString();
    if (fields.count > 1)
        result << fields.second.toString();
    return result;
}

void TextRulesTest::firstTwoFields_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("fields");
    // count stops at 3, meaning three or more fields; only the first two are returned.
    QTest::newRow("empty") << "" << 0 << QStringList{};
    // \v counts as blank here, being a control at the ends.
    QTest::newRow("blanks only") << " \t \v" << 0 << QStringList{};
    QTest::newRow("keyframe row") << "\t6.5\t3\t" << 2 << QStringList{"6.5", "3"};
    QTest::newRow("one field") << "\t12\t" << 1 << QStringList{"12"};
    QTest::newRow("three fields") << "1 2 3" << 3 << QStringList{"1", "2"};
    QTest::newRow("many fields") << "1 2 3 4 5 6 7 8" << 3 << QStringList{"1", "2"};
    // The literal is split after \x01 so that the 2 is not taken into the hex escape.
    QTest::newRow("control inside a field") << "\t1\x01"
                                               "2\t3"
                                            << 2
                                            << QStringList{"1\x01"
                                                           "2",
                                                           "3"};
    QTest::newRow("control at the ends is trimmed") << "\v1 2\x1f" << 2 << QStringList{"1", "2"};
    QTest::newRow("no-break space is no separator")
        << U(u"1\u00A02 3") << 2 << QStringList{U(u"1\u00A02"), "3"};
    // Characters whose low byte looks like a separator or a control.
    QTest::newRow("U+0109 U+0120 U+8009")
        << U(u"\u0109 \u0120\t\u8009") << 3 << QStringList{U(u"\u0109"), U(u"\u0120")};
    // U+FF20's low byte is the space and U+8000's is NUL; neither splits or ends a field.
    QTest::newRow("U+FF20 U+8000")
        << U(u"\uFF20\t\u8000") << 2 << QStringList{U(u"\uFF20"), U(u"\u8000")};
    // Exactly 16 and 17 characters long, at and just past the 16 units of padding.
    QTest::newRow("sixteen characters")
        << "  123456789012 7" << 2 << QStringList{"123456789012", "7"};
    QTest::newRow("seventeen characters")
        << "\t1234567890123\t7\t" << 2 << QStringList{"1234567890123", "7"};
    // Many tabs after the second field, then a third field: count is 3.
    QTest::newRow("long row") << "\t1.00005e+06\t12\t\t\t\t\t\t\t\t\t\t\t\t x" << 3
                              << QStringList{"1.00005e+06", "12"};
}

void TextRulesTest::firstTwoFields()
{
    QFETCH(QString, line);
    QFETCH(int, count);
    QFETCH(QStringList, fields);
    const PaddedLine padded(line);
    // readable is how far FirstTwoFields may read: the line's size alone, or including the
    // padding; both must give the same fields.
    for (const qsizetype readable : {line.size(), line.size() + 16}) {
        const LeadingFields found = FirstTwoFields(padded.View(), readable);
        QCOMPARE(found.count, count);
        QCOMPARE(FieldsOf(found), fields);
        // Views into the line itself.
        if (count > 0)
            QVERIFY(found.first.data() >= padded.View().data() &&
                    found.first.data() + found.first.size() <= padded.View().data() + line.size());
    }
}

void TextRulesTest::firstTwoFieldsReadAheadAgrees()
{
    // Every line of up to 16 characters from a small alphabet: reading ahead gives what the
    // loop gives, views included.
    const QString alphabet = U(u" \t\v1a\u00A0\u8020\u0109");
    // A fixed seed and the common 32-bit linear congruential step give the same lines on every
    // run.
    quint32 seed = 7;
    for (int n = 0; n < 200000; ++n) {
        seed = seed * 1664525u + 1013904223u;
        QString line;
        // seed >> 27 is 0 to 31, so the length is 0 to 16.
        for (int length = int(seed >> 27) % 17; length > 0; --length) {
            seed = seed * 1664525u + 1013904223u;
            // seed >> 29 is 0 to 7, one of the alphabet's eight characters: blanks, a control,
            // ASCII, a no-break space, and two with separator-like low bytes.
            line += alphabet[qsizetype(seed >> 29)];
        }
        const PaddedLine padded(line);
        const LeadingFields loop = FirstTwoFields(padded.View(), line.size());
        const LeadingFields vector = FirstTwoFields(padded.View(), line.size() + 16);
        // Compares pointers and sizes rather than text: both ways must pick out the same part of
        // the line.
        const bool same = loop.count == vector.count &&
                          (loop.count < 1 || loop.first.data() == vector.first.data()) &&
                          (loop.count < 1 || loop.first.size() == vector.first.size()) &&
                          (loop.count < 2 || loop.second.data() == vector.second.data()) &&
                          (loop.count < 2 || loop.second.size() == vector.second.size());
        if (!same)
            QFAIL(qPrintable(QStringLiteral("differs for \"%1\"").arg(line)));
    }
}

void TextRulesTest::sameTextIgnoreCase_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("same case") << "Time Remap"
                               << "Time Remap" << true;
    QTest::newRow("small letters") << "Time Remap"
                                   << "time remap" << true;
    QTest::newRow("capitals") << "Time Remap"
                              << "TIME REMAP" << true;
    QTest::newRow("other length") << "Time Remap"
                                  << "Time  Remap" << false;
    QTest::newRow("prefix") << "Time"
                            << "Time Remap" << false;
    QTest::newRow("one letter differs") << "abc"
                                        << "abd" << false;
    QTest::newRow("empty") << ""
                           << "" << true;
    // '@' and '`', and "[\]^" and "{|}~", differ only in bit 0x20 like capital and small letters;
    // they are no letters, so they must differ.
    QTest::newRow("@ and backquote") << "@"
                                     << "`" << false;
    QTest::newRow("brackets and braces") << "[\\]^"
                                         << "{|}~" << false;
    QTest::newRow("accented") << U(u"a\u00C9b") << U(u"A\u00E9B") << true;
    QTest::newRow("accent differs") << U(u"\u00E8") << U(u"\u00E9") << false;
    // Qt folds U+212A and U+017F to k and s, so a non-ASCII text can equal an ASCII one.
    QTest::newRow("Kelvin sign folds to k") << U(u"k") << U(u"\u212A") << true;
    QTest::newRow("long s folds to s") << U(u"Ss") << U(u"\u017Fs") << true;
    // U+0130 does not equal i under Qt's folding.
    QTest::newRow("dotted capital I") << U(u"\u0130") << "i" << false;
    QTest::newRow("final sigma") << U(u"\u03A3") << U(u"\u03C2") << true;
    // Surrogate pairs: a capital and small Deseret letter that fold to each other.
    QTest::newRow("outside the BMP") << U(u"x\U00010400") << U(u"X\U00010428") << true;
    // Matching non-ASCII letters early must not end the comparison; the later ASCII letters still
    // decide.
    QTest::newRow("non-ASCII, ASCII differs after") << U(u"\u00E9a") << U(u"\u00C9b") << false;
}

void TextRulesTest::sameTextIgnoreCase()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(SameTextIgnoreCase(a, b), same);
    // Both argument orders, so the result must be symmetric.
    QCOMPARE(SameTextIgnoreCase(b, a), same);
    // The one rule is Qt's case folding; the ASCII shortcut must never disagree with it.
    QCOMPARE(same, a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0);
}

void TextRulesTest::startFrame_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    // The accepted forms: leading spaces, one sign, any leading zeros, hex after $, x, X, 0x or 0X
    // with digits in either case.
    QTest::newRow("default") << "1" << 1;
    QTest::newRow("decimal") << "25" << 25;
    QTest::newRow("leading blanks") << "   25" << 25;
    QTest::newRow("plus") << "+25" << 25;
    QTest::newRow("leading zero") << "025" << 25;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("minus zero") << "-0" << 0;
    QTest::newRow("negative") << "-4" << -4;
    QTest::newRow("blanks before the sign") << "  -4" << -4;
    QTest::newRow("dollar") << "$10" << 16;
    QTest::newRow("x") << "x10" << 16;
    QTest::newRow("X") << "X10" << 16;
    QTest::newRow("0x") << "0x10" << 16;
    QTest::newRow("0X") << "0X10" << 16;
    QTest::newRow("hex letters both cases") << "$aF" << 175;
    QTest::newRow("minus hex") << "-$10" << -16;
    QTest::newRow("plus hex") << "+0x10" << 16;
    // Hex takes all 32 bits as a signed int: $FFFFFFFF is -1 and its negation 1; negating
    // $80000000 stays at the smallest int.
    QTest::newRow("hex all ones") << "$FFFFFFFF" << -1;
    QTest::newRow("minus hex all ones") << "-$FFFFFFFF" << 1;
    QTest::newRow("hex largest") << "$7FFFFFFF" << std::numeric_limits<int>::max();
    QTest::newRow("hex sign bit") << "$80000000" << std::numeric_limits<int>::min();
    QTest::newRow("minus hex sign bit") << "-$80000000" << std::numeric_limits<int>::min();
    QTest::newRow("hex leading zeros") << "$0000000010" << 16;
    // Decimal must fit the int range: these pass, one further fails below.
    QTest::newRow("largest") << "2147483647" << std::numeric_limits<int>::max();
    QTest::newRow("smallest") << "-2147483648" << std::numeric_limits<int>::min();
    QTest::newRow("many leading zeros")
        << "000000000002147483647" << std::numeric_limits<int>::max();
}

void TextRulesTest::startFrame()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(ReadStartFrame(text), value);
}

void TextRulesTest::rejectedStartFrame_data()
{
    QTest::addColumn<QString>("text");
    // Every rejection throws std::runtime_error: no trailing blanks, points, grouping, exponents
    // or non-ASCII digits.
    QTest::newRow("blank after") << "25 ";
    QTest::newRow("decimal point") << "2.5";
    QTest::newRow("grouping") << "1,000";
    QTest::newRow("word") << "abc";
    // A leading tab is refused although leading spaces pass.
    QTest::newRow("leading tab") << "\t25";
    QTest::newRow("empty") << "";
    QTest::newRow("blank only") << " ";
    QTest::newRow("sign only") << "-";
    QTest::newRow("blank after sign") << "- 5";
    QTest::newRow("two signs") << "+-5";
    QTest::newRow("too large") << "2147483648";
    QTest::newRow("too small") << "-2147483649";
    QTest::newRow("far too large") << "99999999999999999999999";
    QTest::newRow("hex beyond 32 bits") << "$100000000";
    QTest::newRow("dollar only") << "$";
    QTest::newRow("0x only") << "0x";
    QTest::newRow("x only") << "x";
    QTest::newRow("sign after dollar") << "$-5";
    QTest::newRow("not a hex digit") << "$1G";
    // Only a single 0 may come before x.
    QTest::newRow("two zeros before x") << "00x10";
    QTest::newRow("exponent") << "5e2";
    QTest::newRow("no-break space after") << U(u"25\u00A0");
    QTest::newRow("fullwidth digit") << U(u"\uFF11");
}

void TextRulesTest::rejectedStartFrame()
{
    QFETCH(QString, text);
    // The message quotes the whole text between single quotes.
    try {
        ReadStartFrame(text);
        QFAIL("accepted");
    } catch (const std::runtime_error& error) {
        QCOMPARE(QString::fromStdString(error.what()),
                 "'" + text + "' is not a valid integer value");
    }
}

void TextRulesTest::rejectionMessageShowsTheWholeText()
{
    // A NUL would end the message early; the text after it is still shown.
    try {
        // The text is "2", NUL, "5 x"; the message leaves the NUL out, so what() reads on to the
        // end.
        ReadStartFrame(QStringLiteral("25 x").insert(1, QChar(u'\0')));
        QFAIL("accepted");
    } catch (const std::runtime_error& error) {
        QCOMPARE(QString::fromStdString(error.what()), "'25 x' is not a valid integer value");
    }
    try {
        // Non-ASCII text appears in the message as UTF-8.
        ReadStartFrame(QStringLiteral("\u00E9"));
        QFAIL("accepted");
    } catch (const std::runtime_error& error) {
        QCOMPARE(QString::fromUtf8(error.what()), U(u"'\u00E9' is not a valid integer value"));
    }
}

void TextRulesTest::startOffset_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("offset");
    // The offset is the start frame minus one: "1" gives 0, "25" gives 24, and "$10", 16, gives
    // 15.
    QTest::newRow("default") << "1" << qint64(0);
    // Empty or blank text, tabs included, gives 0 like the default, though ReadStartFrame refuses
    // it.
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("blanks and tabs") << " \t \t" << qint64(0);
    QTest::newRow("25") << "25" << qint64(24);
    QTest::newRow("0") << "0" << qint64(-1);
    QTest::newRow("-4") << "-4" << qint64(-5);
    QTest::newRow("$10") << "$10" << qint64(15);
    QTest::newRow("largest") << "2147483647" << qint64(2147483646);
    // Below the 32-bit range: kept exact rather than wrapped to 2^31 - 1.
    QTest::newRow("smallest does not wrap") << "-2147483648" << qint64(-2147483649);
}

void TextRulesTest::startOffset()
{
    QFETCH(QString, text);
    QFETCH(qint64, offset);
    QCOMPARE(ReadStartOffset(text), offset);
}

void TextRulesTest::roundHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("expected");
    // Exact halves go to the even neighbour on both sides of zero; anything else goes to the
    // nearest.
    QTest::newRow("2.5") << 2.5 << qint64(2);
    QTest::newRow("3.5") << 3.5 << qint64(4);
    QTest::newRow("-2.5") << -2.5 << qint64(-2);
    QTest::newRow("-3.5") << -3.5 << qint64(-4);
    QTest::newRow("0.5") << 0.5 << qint64(0);
    QTest::newRow("1.5") << 1.5 << qint64(2);
    QTest::newRow("-0.4") << -0.4 << qint64(0);
    QTest::newRow("-0.0") << -0.0 << qint64(0);
    QTest::newRow("2.4999") << 2.4999 << qint64(2);
    QTest::newRow("2.5001") << 2.5001 << qint64(3);
    // The largest double below 0.5: adding 0.5 to it rounds to 1.0 in double arithmetic, so
    // add-and-floor would give 1.
    QTest::newRow("just below a half") << 0.49999999999999994 << qint64(0);
    // The spacing of doubles here is 0.5, so the half is exact and goes to the even
    // 4503599627370496.
    QTest::newRow("2^52 - 0.5") << 4503599627370495.5 << qint64(4503599627370496);
    QTest::newRow("2^52 + 1") << 4503599627370497.0 << qint64(4503599627370497);
    // -2^63 is the smallest qint64 and fits.
    QTest::newRow("-2^63") << -9223372036854775808.0 << std::numeric_limits<qint64>::min();
}

void TextRulesTest::roundHalfEven()
{
    QFETCH(double, value);
    QFETCH(qint64, expected);
    // RoundHalfEven gives nothing when the result does not fit in qint64.
    const std::optional<qint64> rounded = RoundHalfEven(value);
    QVERIFY(rounded);
    QCOMPARE(*rounded, expected);
}

void TextRulesTest::roundingBeyond64Bits()
{
    // 2^63, the next double below -2^63, huge values, infinity and NaN all give nothing.
    for (double value :
         {9223372036854775808.0, -9223372036854777856.0, 1e300, -1e300,
          std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        QVERIFY2(!RoundHalfEven(value), QByteArray::number(value));
    // 2^63 - 1024, the largest double below 2^63, still fits and comes back exact.
    QCOMPARE(RoundHalfEven(9223372036854774784.0).value_or(0), qint64(9223372036854774784));
}

QTEST_APPLESS_MAIN(TextRulesTest)
#include "tst_textrules.moc"
