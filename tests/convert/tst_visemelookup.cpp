// The index of a mapping's keys against the plain scan it stands in for, and value times
// computed exactly.
#include "convert/ValueTimes.h"
#include "convert/VisemeLookup.h"

#include <QRandomGenerator>
#include <QTest>

// Tests that `MappingIndex` gives exactly the answers of the plain `LookupViseme` scan, and that
// `ValueFrame` and `ValueFps::FromText` compute value times in exact decimals. The first slot
// builds random mappings from a fixed seed and checks every line prefix, plus random values, over
// UTF-16 and over ASCII bytes. The second slot pairs each Basic Multilingual Plane character with
// its case variants. The two data-driven slots take rows from their `_data` functions through
// `QFETCH`; there a -1 stands for an expected refusal.
class VisemeLookupTest : public QObject
{
    Q_OBJECT
private slots:
    void indexMatchesScan();
    void indexFoldsAsTheComparison();
    void valueFrame_data();
    void valueFrame();
    void valueFps_data();
    void valueFps();
};

namespace {
// The same answer: the same place in the mapping, or none from both.
template <class Char> bool SameAnswer(Units<Char> a, Units<Char> b)
{
    // Pointers and sizes are compared, not text, so an equal key found at a different line of the
    // mapping still counts as a mismatch.
    return a.data() == b.data() && a.size() == b.size();
}

// Characters that case folding treats in ways of their own: ASCII letters, the Kelvin and
// Angstrom signs (folded onto "k" and U+00E5), the long s (onto "s"), Greek sigmas, a Deseret
// pair (a surrogate pair folded as one), a lone surrogate, and "=" itself.
const char16_t kPieces[] = {u'k',   u'K',   0x212A, u's',   u'S',   0x017F, 0x00C5,
                            0x00E5, 0x212B, 0x03A3, 0x03C3, 0x03C2, u'1',   u'2',
                            u'=',   u'.',   0xD801, 0xDC00, 0xDC28, 0xD800};

// `bounded(most + 1)` excludes its bound, so `most` 4 gives 0 to 4 pieces. Surrogates are drawn
// one by one, so the text may hold lone or reversed halves as well as real pairs.
QString RandomText(QRandomGenerator& random, int most)
{
    QString text;
    const int length = int(random.bounded(most + 1));
    for (int i = 0; i < length; ++i)
        text += QChar(kPieces[random.bounded(int(std::size(kPieces)))]);
    return text;
}
} // namespace

void VisemeLookupTest::indexMatchesScan()
{
    // Random mappings of short keys over a few characters, so that keys repeat in every case
    // variant and "=" stands inside keys; every value that the mapping's lines begin with,
    // and random others. UTF-16, and the same over ASCII bytes.
    QRandomGenerator random(22);
    // The fixed seed 22 makes all 300 rounds the same on every run, so a failure printed by
    // `QFAIL` can be reproduced.
    for (int round = 0; round < 300; ++round) {
        QStringList lines;
        // Between 1 and 39 lines, since the upper bound is excluded.
        const int count = int(random.bounded(1, 40));
        // Each line is up to 4 pieces, then "=" three times in four (`bounded(4)` is 0 one time in
        // four), then up to 3 pieces; lines without "=" are tested too.
        for (int i = 0; i < count; ++i)
            lines << RandomText(random, 4) + (random.bounded(4) != 0 ? "=" : "") +
                         RandomText(random, 3);
        QStringList values;
        // Every prefix, from empty to the whole line, so values hit keys exactly, stop short of
        // them, or run past the "=".
        for (const QString& line : lines)
            for (qsizetype end = 0; end <= line.size(); ++end)
                values << line.left(end);
        for (int i = 0; i < 40; ++i)
            values << RandomText(random, 5);

        const TextLines mapping = TextLines::FromLines(lines);
        const MappingIndex<char16_t> index(mapping);
        // Every unit at or above 0x80 is dropped, so the byte mapping has the same number of lines
        // but its keys can differ from the UTF-16 ones; `FromAsciiLines` must accept what is left.
        QStringList ascii;
        for (const QString& line : lines) {
            QString kept;
            for (const QChar c : line)
                if (c.unicode() < 0x80)
                    kept += c;
            ascii << kept;
        }
        const std::optional<AsciiLines> asciiLines = AsciiLines::FromAsciiLines(ascii);
        QVERIFY(asciiLines);
        const AsciiLines& asciiMapping = *asciiLines;
        const MappingIndex<char> asciiIndex(asciiMapping);
        for (const QString& value : std::as_const(values)) {
            const auto units = UnitsOf(value);
            if (!SameAnswer(index.Find(units), LookupViseme(units, mapping)))
                QFAIL(qPrintable(QStringLiteral("\"%1\" in %2").arg(value, lines.join(u'|'))));
            const QByteArray bytes = value.toLatin1();
            // Only values whose Latin-1 bytes are all ASCII are put to the byte index; the rest
            // were already checked in UTF-16.
            if (!IsAscii(std::string_view(bytes.constData(), size_t(bytes.size()))))
                continue;
            const Units<char> byteUnits(bytes.constData(), size_t(bytes.size()));
            if (!SameAnswer(asciiIndex.Find(byteUnits), LookupViseme(byteUnits, asciiMapping)))
                QFAIL(
                    qPrintable(QStringLiteral("bytes \"%1\" in %2").arg(value, ascii.join(u'|'))));
        }
    }
}

void VisemeLookupTest::indexFoldsAsTheComparison()
{
    // Every character of the Basic Multilingual Plane against its case variants: where the
    // comparison finds two the same, the index finds the one from the other.
    for (char32_t c = 1; c <= 0xFFFF; ++c) {
        // Lone surrogates are not characters of their own, and "=" is left out so that each line
        // is one key character followed by "=found".
        if (QChar::isSurrogate(c) || c == u'=')
            continue;
        const QString key{QChar(char16_t(c))};
        const TextLines mapping = TextLines::FromLines({key + "=found"});
        const MappingIndex<char16_t> index(mapping);
        // Variants that `SameTextIgnoreCase` rejects are skipped, so this asserts only that the
        // index accepts every variant the comparison accepts.
        for (const char32_t variant : {QChar::toUpper(c), QChar::toLower(c), QChar::toTitleCase(c),
                                       QChar::toCaseFolded(c)}) {
            const QString value = QString::fromUcs4(&variant, 1);
            if (!SameTextIgnoreCase(QStringView(key), QStringView(value)))
                continue;
            if (ToString(index.Find(UnitsOf(value))) != u"found")
                QFAIL(qPrintable(QStringLiteral("U+%1 against U+%2")
                                     .arg(quint32(c), 4, 16, QChar(u'0'))
                                     .arg(quint32(variant), 4, 16, QChar(u'0'))));
        }
    }
    // And a pair beyond it, which folds as one character.
    const TextLines deseret = TextLines::FromLines({QString::fromUcs4(U"\U00010400=found")});
    // Both characters are surrogate pairs in UTF-16, so the index must fold the pair as one code
    // point rather than each half.
    QCOMPARE(ToString(MappingIndex(deseret).Find(UnitsOf(QString::fromUcs4(U"\U00010428")))),
             "found");
}

void VisemeLookupTest::valueFrame_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("fps");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<qint64>("frame"); // -1: none
    struct Row
    {
        const char* name;
        const char* value;
        const char* fps;
        char16_t separator;
        qint64 frame;
    };
    // Halves round to the even frame: 57.5 gives 58, 54.5 gives 54, 2.5 gives 2, -2.5 gives -2,
    // 56.5 gives 56. Other rows round to nearest: 10.01 × 29.97 = 299.9997 gives 300. For the
    // largest, 368934881474191032.28 × 25 = 9223372036854775807, the qint64 maximum; .32 would
    // give one more and is refused. The least lands exactly on the qint64 minimum, and .36 is
    // refused. A zero mantissa stays 0 whatever its exponent.
    const Row rows[] = {
        // Products that binary floating point lands on the wrong side of a half.
        {"2.3 at 25 is 57.5", "2.3", "25", u'.', 58},
        {"2.18 at 25 is 54.5", "2.18", "25", u'.', 54},
        {"2.05 at 30 is 61.5", "2.05", "30", u'.', 62},
        {"0.575 at 100 is 57.5", "0.575", "100", u'.', 58},
        {"4.6 at 12.5 is 57.5", "4.6", "12.5", u'.', 58},
        {"1.1 at 12.5 is 13.75", "1.1", "12.5", u'.', 14},
        {"0.7 at 30 is 21", "0.7", "30", u'.', 21},
        {"0.3 at 25 is 7.5", "0.3", "25", u'.', 8},
        {"0.1 at 25 is 2.5", "0.1", "25", u'.', 2},
        {"-2.3 at 25 is -57.5", "-2.3", "25", u'.', -58},
        {"-0.1 at 25 is -2.5", "-0.1", "25", u'.', -2},
        {"-0.01 at 25 is 0", "-0.01", "25", u'.', 0},
        {"10.01 at 29.97", "10.01", "29.97", u'.', 300},
        {"1001 at 29.97 is 29999.97", "1001", "29.97", u'.', 29'999 + 1},
        {"comma: 2,3 at 25", "2,3", "25", u',', 58},
        {"exponent: 23e-1 at 25", "23e-1", "25", u'.', 58},
        {"exponent: 0.00023E+4 at 25", "0.00023E+4", "25", u'.', 58},
        {"sign: +2.3 at 25", "+2.3", "25", u'.', 58},
        {"just above a half", "2.3000000000000000000000001", "25", u'.', 58},
        {"just below a half", "2.2999999999999999999999999", "25", u'.', 57},
        {"a half of an odd frame", "2.26", "25", u'.', 56},
        {"tiny", "1e-400", "1000", u'.', 0},
        {"the largest frame", "368934881474191032.28", "25", u'.', 9'223'372'036'854'775'807},
        {"beyond the largest", "368934881474191032.32", "25", u'.', -1},
        {"the least frame", "-368934881474191032.32", "25", u'.', -9'223'372'036'854'775'807 - 1},
        {"beyond the least", "-368934881474191032.36", "25", u'.', -1},
        {"a huge exponent", "1e1000000000000000000000", "1", u'.', -1},
        {"zero with a huge exponent", "0e1000000000000000000000", "1", u'.', 0},
        {"no number", "2.3s", "25", u'.', -1},
        {"full stop under a comma", "2.3", "25", u',', -1},
    };
    // The row name becomes the test tag shown when a row fails.
    for (const Row& r : rows)
        QTest::newRow(r.name) << QString::fromLatin1(r.value) << QString::fromLatin1(r.fps)
                              << QChar(r.separator) << r.frame;
}

void VisemeLookupTest::valueFrame()
{
    QFETCH(QString, value);
    QFETCH(QString, fps);
    QFETCH(QChar, separator);
    QFETCH(qint64, frame);
    const std::optional<ValueFps> exact = ValueFps::FromText(fps);
    QVERIFY(exact);
    // The -1 of the table becomes `std::nullopt`, meaning `ValueFrame` must refuse the value.
    const std::optional<qint64> expected =
        frame == -1 ? std::nullopt : std::optional<qint64>(frame);
    QCOMPARE(ValueFrame(QStringView(value), *exact, separator), expected);
    // The same value as Latin-1 bytes goes through the `char` overload, which must agree; every
    // value in the table is ASCII.
    const QByteArray bytes = value.toLatin1();
    QCOMPARE(ValueFrame(Units<char>(bytes.constData(), size_t(bytes.size())), *exact, separator),
             expected);
}

void VisemeLookupTest::valueFps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("digits"); // -1: refused
    QTest::addColumn<int>("scale");
    // `digits` and `scale` read as digits / 10^scale, so 29.97 is 2997 at scale 2. Trailing
    // fractional zeros are dropped ("29.970" gives the same), an exponent is folded in ("2.4e1"
    // gives 24 at scale 0), and whole-number zeros stay in `digits` ("1000" at scale 0).
    QTest::newRow("24") << "24" << qint64(24) << 0;
    QTest::newRow("29.97") << "29.97" << qint64(2997) << 2;
    QTest::newRow("trailing zeros") << "29.970" << qint64(2997) << 2;
    QTest::newRow("12.5") << "12.5" << qint64(125) << 1;
    QTest::newRow("blanks around") << " 25 " << qint64(25) << 0;
    QTest::newRow("exponent") << "2.4e1" << qint64(24) << 0;
    QTest::newRow("least") << "1" << qint64(1) << 0;
    QTest::newRow("most") << "1000" << qint64(1000) << 0;
    QTest::newRow("most as 1e3") << "1e3" << qint64(1000) << 0;
    // Rates outside 1 to 1000 inclusive are refused, as are signs, zero, commas, words, empty
    // text, and more digits than are kept exactly.
    QTest::newRow("below the least") << "0.999" << qint64(-1) << 0;
    QTest::newRow("above the most") << "1000.001" << qint64(-1) << 0;
    QTest::newRow("negative") << "-24" << qint64(-1) << 0;
    QTest::newRow("zero") << "0" << qint64(-1) << 0;
    QTest::newRow("a comma") << "29,97" << qint64(-1) << 0;
    QTest::newRow("a word") << "fast" << qint64(-1) << 0;
    QTest::newRow("empty") << "" << qint64(-1) << 0;
    QTest::newRow("more digits than kept exactly") << "24.0000000000000000001" << qint64(-1) << 0;
}

void VisemeLookupTest::valueFps()
{
    QFETCH(QString, text);
    QFETCH(qint64, digits);
    QFETCH(int, scale);
    const std::optional<ValueFps> fps = ValueFps::FromText(text);
    // A refused row carries -1, so the value must be absent exactly then; its scale is never read.
    QCOMPARE(fps.has_value(), digits >= 0);
    if (fps)
        QCOMPARE(fps->Exact(), (ExactDecimal{quint64(digits), scale}));
}

// No `QApplication` is created; the tests need only `QCoreApplication`-free Qt classes.
QTEST_APPLESS_MAIN(VisemeLookupTest)
#include "tst_visemelookup.moc"
