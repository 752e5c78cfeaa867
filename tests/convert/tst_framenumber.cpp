/*
 * Checks the frame-number readers against fixed tables, against std::from_chars and against a
 * plain reference model of the field grammar. ReadFrameNumber, ReadRoundedFrameNumber and the row
 * loop's padded reader are exercised, and several checks feed one field to more than one reader
 * and compare the answers. Each QTest slot named with "_data" fills a table of columns that its
 * partner slot reads row by row through QFETCH. The helpers PaddedDisagreement and
 * ReferenceDisagreement run the readers on a UTF-16 view and, when the field is Latin-1, on a byte
 * view. Both views sit over a buffer that continues past the field, so the readers are tested
 * while text follows the field. Random fields come from generators with fixed seeds, so every run
 * checks the same fields and a failure repeats.
 */
#include "ReferenceExport.h"
#include "TestText.h"

#include "convert/FrameNumber.h"

#include <QTest>

#include <QRandomGenerator>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {
// Builds n copies of c, which keeps the 100 000-unit fields in the tables short to write.
QString Repeat(QChar c, qsizetype n)
{
    return QString(n, c);
}
} // namespace

class FrameNumberTest : public QObject
{
    Q_OBJECT

private slots:
    void accepted_data();
    void accepted();
    void rejected_data();
    void rejected();
    void agreesWithFromChars();
    void roundedFrameNumber_data();
    void roundedFrameNumber();
    void paddedReaderAgrees_data();
    void paddedReaderAgrees();
    void paddedReaderAgreesOnGeneratedFields();
    void signAsSeparator_data();
    void signAsSeparator();
    void agreesWithPlainReference();
};

// Each row gives the text, the separator in force and the exact double expected. Values too small
// to represent read as zero of the same sign, while values too large are rejected in
// rejected_data.
void FrameNumberTest::accepted_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<double>("value");
    const QChar point = u'.';
    const QChar comma = u',';
    QTest::newRow("integer") << "12" << point << 12.0;
    QTest::newRow("decimal") << "12.5" << point << 12.5;
    QTest::newRow("plus") << "+12.5" << point << 12.5;
    QTest::newRow("minus") << "-0.4" << point << -0.4;
    QTest::newRow("no integer digits") << ".5" << point << 0.5;
    QTest::newRow("no fraction digits") << "5." << point << 5.0;
    QTest::newRow("exponent") << "1e3" << point << 1000.0;
    QTest::newRow("capital exponent with sign") << "1E+3" << point << 1000.0;
    QTest::newRow("negative exponent") << "2.5e-1" << point << 0.25;
    QTest::newRow("all parts") << "-.5e1" << point << -5.0;
    QTest::newRow("leading zeros") << "0007" << point << 7.0;
    QTest::newRow("nearest double") << "0.1" << point << 0.1;
    QTest::newRow("15 digits") << "123456789.012345" << point << 123456789.012345;
    QTest::newRow("17 digits") << "1.2345678901234567" << point << 1.2345678901234567;
    QTest::newRow("comma") << "12,5" << comma << 12.5;
    QTest::newRow("comma, no integer digits") << ",5" << comma << 0.5;
    QTest::newRow("comma and exponent") << "1,5e1" << comma << 15.0;
    // With a comma separator the comma is the decimal point, not grouping, so "1,000" is 1.000,
    // that is 1.
    QTest::newRow("comma: 1,000 is one") << "1,000" << comma << 1.0;

    QTest::newRow("largest double")
        << "1.7976931348623157e308" << point << std::numeric_limits<double>::max();
    QTest::newRow("smallest subnormal")
        << "4.9406564584124654e-324" << point << std::numeric_limits<double>::denorm_min();
    QTest::newRow("too small reads 0") << "1e-400" << point << 0.0;
    QTest::newRow("far too small reads 0") << "1e-999999999" << point << 0.0;
    QTest::newRow("exponent beyond 64 bits, too small")
        << "1e-99999999999999999999999" << point << 0.0;
    QTest::newRow("zero with a huge exponent") << "0e999999999" << point << 0.0;
    QTest::newRow("negative too small") << "-1e-400" << point << -0.0;

    // 100 000 digits: the position of the first non-zero digit and the exponent decide.
    QTest::newRow("1e100000 written out, scaled back")
        << "1" + Repeat(u'0', 100000) + "e-99995" << point << 1e5;
    // The mantissa is 1e-100000, since its 1 is the 100 000th fraction digit. With the exponent
    // 100005 the value is 1e5.
    QTest::newRow("tiny written out, scaled up")
        << "0." + Repeat(u'0', 99999) + "1e100005" << point << 1e5;
    // Without an exponent, 1e-100000 underflows and reads as 0 rather than being rejected.
    QTest::newRow("tiny written out reads 0") << "0." + Repeat(u'0', 99999) + "1" << point << 0.0;
    QTest::newRow("trailing zeros") << "12,5" + Repeat(u'0', 100000) << comma << 12.5;
    QTest::newRow("many significant digits") << "0." + Repeat(u'3', 100000) << point << 1.0 / 3;
    // 2^53 + 1 is halfway between two doubles: a non-zero digit far behind decides upward.
    QTest::newRow("halfway, decided far behind")
        << "9007199254740993." + Repeat(u'0', 5000) + "1" << point << 9007199254740994.0;
    // With nothing non-zero behind, the value is an exact tie, and it goes to 2^53, whose last
    // mantissa bit is even.
    QTest::newRow("halfway exactly goes to even")
        << "9007199254740993." + Repeat(u'0', 5000) << point << 9007199254740992.0;
}

void FrameNumberTest::accepted()
{
    QFETCH(QString, field);
    QFETCH(QChar, separator);
    QFETCH(double, value);
    const std::optional<double> read = ReadFrameNumber(field, separator);
    // The read must succeed before *read is used in the byte comparison below.
    QVERIFY(read);
    // Exact, sign of zero included: no fuzzy comparison.
    QVERIFY2(std::memcmp(&*read, &value, sizeof value) == 0,
             QByteArray::number(*read, 'g', 17) + " != " + QByteArray::number(value, 'g', 17));
}

// Every row must give an empty optional. Only the separator passed counts as a decimal point, so a
// point under a comma separator, or a comma under a point, is rejected.
void FrameNumberTest::rejected_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QChar>("separator");
    const QChar point = u'.';
    const QChar comma = u',';
    QTest::newRow("empty") << "" << point;
    QTest::newRow("sign only") << "-" << point;
    QTest::newRow("separator only") << "." << point;
    QTest::newRow("sign and separator") << "+." << point;
    QTest::newRow("exponent without digits") << "1e" << point;
    QTest::newRow("exponent sign without digits") << "1e+" << point;
    QTest::newRow("exponent only") << "e3" << point;
    QTest::newRow("fraction in exponent") << "1e3.5" << point;
    QTest::newRow("two separators") << "1.2.3" << point;
    QTest::newRow("two signs") << "+-1" << point;
    QTest::newRow("grouping") << "1,000" << point;
    QTest::newRow("comma where point") << "12,5" << point;
    QTest::newRow("point where comma") << "12.5" << comma;
    QTest::newRow("hex") << "0x10" << point;
    QTest::newRow("dollar hex") << "$10" << point;
    QTest::newRow("hex float") << "0x1p3" << point;
    QTest::newRow("INF") << "INF" << point;
    QTest::newRow("inf") << "-inf" << point;
    QTest::newRow("NAN") << "NAN" << point;
    QTest::newRow("blank before") << " 12" << point;
    QTest::newRow("blank after") << "12 " << point;
    QTest::newRow("word") << "Time" << point;
    QTest::newRow("fullwidth digits") << U(u"\uFF11\uFF12") << point;
    QTest::newRow("Arabic-Indic digits") << U(u"\u0661\u0662") << point;
    // 1.8e308 is above the largest double, 1.797…e308, so it is rejected rather than read as
    // infinity.
    QTest::newRow("too large") << "1.8e308" << point;
    QTest::newRow("far too large") << "1e999999999" << point;
    QTest::newRow("exponent beyond 64 bits") << "1e99999999999999999999999" << point;
    // A 1 followed by 100 000 zeros is 1e100000, which overflows.
    QTest::newRow("100 000 digits") << "1" + Repeat(u'0', 100000) << point;
    // A malformed unit at the very end still rejects the field after 100 000 good digits.
    QTest::newRow("100 000 digits and a word") << Repeat(u'9', 100000) + "x" << point;
}

void FrameNumberTest::rejected()
{
    QFETCH(QString, field);
    QFETCH(QChar, separator);
    QVERIFY(!ReadFrameNumber(field, separator));
}

// Generated decimals, many close to a half: the value is the nearest double exactly as
// std::from_chars gives it, and the rounded frame is that double rounded.
void FrameNumberTest::agreesWithFromChars()
{
    // The fixed seed makes the 30 000 generated numbers the same on every run.
    QRandomGenerator random(20240611);
    // Half of the calls draw only from 0, 4, 5 and 9. This makes runs such as 4999… and 5000…
    // common, and these lie near a half.
    const auto digits = [&](int count) {
        QByteArray text;
        const char* const alphabet = random.bounded(2) ? "0123456789" : "0459";
        const int letters = int(std::strlen(alphabet));
        for (int i = 0; i < count; ++i)
            text += alphabet[random.bounded(letters)];
        return text;
    };
    for (int round = 0; round < 30000; ++round) {
        const QByteArray integer = digits(random.bounded(12));
        QByteArray fraction = digits(random.bounded(20));
        // In one round of three, the fraction becomes 5 followed by 0 to 17 zeros, an exact half
        // whatever the integer part.
        if (random.bounded(3) == 0)
            fraction = "5" + QByteArray(random.bounded(18), '0');
        // Skips the field ".", which has no digits at all.
        if (integer.isEmpty() && fraction.isEmpty())
            continue;
        // The number is built with a point, which std::from_chars reads. The loop below swaps in
        // the separator under test.
        QByteArray number = integer + "." + fraction;
        if (random.bounded(3) == 0) {
            // bounded(-30, 30) gives exponents from -30 to 29. Zero to two leading zeros go before
            // the magnitude, and positive exponents are written with or without "+".
            const int exponent = random.bounded(-30, 30);
            number += random.bounded(2) ? "e" : "E";
            number += exponent < 0 ? "-" : random.bounded(2) ? "+" : "";
            number += QByteArray(random.bounded(3), '0') + QByteArray::number(std::abs(exponent));
        }
        // The sign is kept out of the text given to std::from_chars and applied to expected by
        // negation. A zero field with "-" thus expects -0.0.
        const QByteArray sign = random.bounded(2) ? "-" : "";

        double expected = 0;
        const auto [end, error] =
            std::from_chars(number.constData(), number.constData() + number.size(), expected);
        // Confirms that the generated text is one complete decimal, so any mismatch below belongs
        // to the readers under test.
        QVERIFY(error == std::errc() && end == number.constData() + number.size());
        if (!sign.isEmpty())
            expected = -expected;

        for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
            QString field = QString::fromLatin1(sign + number);
            // Only the decimal point is replaced. The exponent letters, signs and digits stay as
            // they were.
            field.replace(u'.', separator);
            const std::optional<double> value = ReadFrameNumber(field, separator);
            QVERIFY2(value && std::memcmp(&*value, &expected, sizeof expected) == 0,
                     qPrintable(field));
            const std::optional<qint64> rounded = ReadRoundedFrameNumber(field, separator);
            // The rounded reader must round the double, not the decimal text. For example
            // "1.4999999999999999" reads as 1.5, which rounds to 2.
            QVERIFY2(rounded == RoundHalfEven(expected), qPrintable(field));
        }
    }
}

// Halves go to the even neighbour: 2.5 → 2, 3.5 → 4, -2.5 → -2, 0.5 → 0. Any excess over the half,
// as in 2.5001, rounds up.
void FrameNumberTest::roundedFrameNumber_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<qint64>("rounded");
    QTest::newRow("2.5") << "2.5" << qint64(2);
    QTest::newRow("3.5") << "3.5" << qint64(4);
    QTest::newRow("-2.5") << "-2.5" << qint64(-2);
    QTest::newRow("0.5") << "0.5" << qint64(0);
    QTest::newRow("2.50") << "2.50" << qint64(2);
    QTest::newRow("2.5001") << "2.5001" << qint64(3);
    QTest::newRow("2.4999") << "2.4999" << qint64(2);
    QTest::newRow("15 digits under a half") << "1.49999999999999" << qint64(1);
    // Beyond 15 digits the double decides: this one is read as 1.5 exactly.
    QTest::newRow("17 digits, double is a half") << "1.4999999999999999" << qint64(2);
    QTest::newRow("exponent") << "25e-1" << qint64(2);
    // 9007199254740993 lies halfway between two doubles and reads as 9007199254740992, so it
    // rounds to that integer.
    QTest::newRow("2^53 + 1 goes to the double") << "9007199254740993" << qint64(9007199254740992);
}

void FrameNumberTest::roundedFrameNumber()
{
    QFETCH(QString, field);
    QFETCH(qint64, rounded);
    // A rejected field gives -1, which no row expects, so a rejection fails the comparison.
    QCOMPARE(ReadRoundedFrameNumber(field, u'.').value_or(-1), rounded);
}

namespace {
// The row loop's reader on a field followed by the read-ahead of text lines, its answer as
// the general reader gives it.
template <class Char> std::optional<qint64> PaddedRead(Units<Char> field, QChar separator)
{
    // Adapts the reader's bool result and out-parameter to an optional. The readable length passed
    // is the field size plus kReadAheadUnits. Callers therefore place the field in a longer buffer
    // whose units after the field may be read.
    qint64 rounded = 0;
    if (!ReadRoundedPaddedFrameNumber(field, qsizetype(field.size()) + kReadAheadUnits, separator,
                                      rounded))
        return std::nullopt;
    return rounded;
}

// Both readers on field, in UTF-16 and, when it is Latin-1, as bytes, with room to read
// ahead behind it as text lines give; a description of the first disagreement, or empty.
QString PaddedDisagreement(const QString& field, QChar separator)
{
    // Formats which view disagreed, the field, the separator and both answers, with "none" for a
    // rejection.
    const auto describe = [&](const char* kind, std::optional<qint64> padded,
                              std::optional<qint64> general) {
        const auto shown = [](std::optional<qint64> value) {
            return value ? QString::number(*value) : QStringLiteral("none");
        };
        return QStringLiteral("%1 '%2' separator '%3': %4 instead of %5")
            .arg(QLatin1StringView(kind), field, QString(separator), shown(padded), shown(general));
    };
    // Sixteen NUL units follow the field. The view below keeps only the field's length, but the
    // buffer behind it goes on, so the padded reader's read-ahead stays inside the string.
    const QString padded = field + QString(16, QChar(u'\0'));
    const std::u16string_view units = UnitsOf(padded).substr(0, size_t(field.size()));
    // The general reader's answer on the same view is the expected result.
    const auto general = ReadRoundedFrameNumber(units, separator);
    if (const auto read = PaddedRead(units, separator); read != general)
        return describe("UTF-16", read, general);
    // toLatin1 cannot keep units beyond Latin-1. The round trip detects such fields, and for them
    // only the UTF-16 comparison is made.
    const QByteArray bytes = padded.toLatin1();
    if (QString::fromLatin1(bytes) != padded)
        return {};
    // The byte view has the field's length over the padded bytes, which mirrors the UTF-16 case.
    const std::string_view byteUnits(bytes.data(), size_t(field.size()));
    if (const auto read = PaddedRead(byteUnits, separator);
        read != ReadRoundedFrameNumber(byteUnits, separator))
        return describe("bytes", read, ReadRoundedFrameNumber(byteUnits, separator));
    return {};
}
} // namespace

// The row loop reads frame fields through a faster reader for fields in text lines: it must
// give what the general reader gives, for the fields it reads and those it passes on.
void FrameNumberTest::paddedReaderAgrees_data()
{
    // The list mixes fields the faster reader should take (plain integers, halves, short
    // exponents) with near misses it must pass on unchanged: an incomplete exponent, two
    // separators, a stray letter or a space.
    QTest::addColumn<QString>("field");
    const QStringList fields{"0",
                             "7",
                             "12",
                             "1234567",
                             "12345678",
                             "123456789",
                             "123456789012345",
                             "1234567890123456",
                             "9007199254740993",
                             "2.5",
                             "3.5",
                             "0.5",
                             ".5",
                             "5.",
                             ".",
                             "12345678.5",
                             "1234567.25",
                             "1.49999999999999",
                             "1.4999999999999999",
                             "0.0000001",
                             "1.66527e+06",
                             "1.66527E+06",
                             "1.66527e06",
                             "1.66527e+6",
                             "1.66527e+006",
                             "1.66527e+0006",
                             "1e5",
                             "1e+15",
                             "1e+16",
                             "1.5e0",
                             "1.25e1",
                             "1.5e-1",
                             "1e-0",
                             "25e-1",
                             "9.007199254740993e15",
                             "9.99e+14",
                             "1.5e+",
                             "1.5e",
                             "e5",
                             "1.5e+-3",
                             "1e5.0",
                             "+1",
                             "-1.5",
                             "-1.66527e+06",
                             "1,5",
                             "1,5e+06",
                             "1.2.3",
                             "12x",
                             "1 2",
                             "99999999.5",
                             "0.5e1",
                             "12345678901234.5",
                             "1234567890123.45e+2"};
    for (const QString& field : fields)
        QTest::newRow(qPrintable(field)) << field;
    // These rows hold a unit beyond Latin-1, so PaddedDisagreement checks them in UTF-16 only.
    QTest::newRow("digit beyond Latin-1") << U(u"1\u0131");
    QTest::newRow("unit that saturates to 0") << U(u"1\u80302");
    QTest::newRow("Arabic-Indic digit") << U(u"1\u0661");
    // Fields of exactly 16 and 17 units, on either side of the 16-unit boundary noted in
    // signAsSeparator_data.
    QTest::newRow("sixteen units") << "123456789.123456";
    QTest::newRow("seventeen units") << "123456789.1234567";
}

void FrameNumberTest::paddedReaderAgrees()
{
    QFETCH(QString, field);
    // Each field is checked under eight separators, among them a sign, the exponent letter, a
    // digit, a letter and one beyond Latin-1, so a separator that collides with the grammar cannot
    // make the readers part ways.
    for (const QChar separator : {QChar(u'.'), QChar(u','), QChar(u'e'), QChar(u'\u066B'),
                                  QChar(u'-'), QChar(u'+'), QChar(u'5'), QChar(u'k')})
        QCOMPARE(PaddedDisagreement(field, separator), QString());
}

void FrameNumberTest::paddedReaderAgreesOnGeneratedFields()
{
    // Fields of the shapes the faster reader takes, and near misses of them.
    QRandomGenerator random(20261212);
    // Appends count decimal digits, each formed as '0' plus 0 to 9.
    const auto digits = [&random](QString& field, int count) {
        for (int i = 0; i < count; ++i)
            field += QChar(u'0' + int(random.bounded(10)));
    };
    // A field has an optional sign in one case of ten, up to nine digits, and with even chance a
    // separator with up to eight digits. With even chance it also has an exponent letter, an
    // optional sign and up to four digits.
    for (int i = 0; i < 200'000; ++i) {
        const QChar separator = random.bounded(2) != 0 ? QChar(u'.') : QChar(u',');
        QString field;
        if (random.bounded(10) == 0)
            field += random.bounded(2) != 0 ? u'+' : u'-';
        digits(field, int(random.bounded(10)));
        if (random.bounded(2) != 0) {
            field += separator;
            digits(field, int(random.bounded(9)));
        }
        if (random.bounded(2) != 0) {
            field += random.bounded(2) != 0 ? u'e' : u'E';
            if (const quint32 sign = random.bounded(3); sign != 0)
                field += sign == 1 ? u'+' : u'-';
            digits(field, int(random.bounded(5)));
        }
        // One field in twenty has one unit replaced by "x", ".", "e", "+" or a letter beyond
        // Latin-1, making a near miss of a valid shape.
        if (random.bounded(20) == 0 && !field.isEmpty())
            field[random.bounded(int(field.size()))] =
                QStringView(u"x.e+\u0130")[random.bounded(5)];
        const QString disagreement = PaddedDisagreement(field, separator);
        // The first disagreement fails the test and reports its description.
        if (!disagreement.isEmpty())
            QFAIL(qPrintable(disagreement));
    }
}

// A separator that is also a sign: a leading one is the sign, as the grammar takes the sign
// first, in the row loop's reader as in the general one, however many digits follow.
void FrameNumberTest::signAsSeparator_data()
{
    // The expected value is the rounded result, and the rows expect both readers to agree on it.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<qint64>("rounded");
    for (const QChar sign : {QChar(u'-'), QChar(u'+')}) {
        // unit carries the sign's value, so a leading "-" gives negative results and a leading "+"
        // positive ones.
        const qint64 unit = sign == u'-' ? -1 : 1;
        const QString s(sign);
        const auto row = [&](const QString& field, qint64 rounded) {
            QTest::addRow("'%s' separator '%s'", qPrintable(field), qPrintable(s))
                << field << sign << rounded;
        };
        row(s + "5", 5 * unit);
        row(s + "00000000000000005", 5 * unit); // 17 units, past the vector front's digits
        row(s + "000000000000005", 5 * unit);   // 16 units, within it
        // In the middle the sign can only be the separator. "5-5" and "5+5" are both 5.5, which
        // goes to 6.
        row("5" + s + "5", 6);                  // 5.5 to even
        row("4" + s + "5", 4);                  // 4.5 to even
        row(s + "4" + s + "5", 4 * unit);       // sign, 4, separator, 5
        row(s + s + "5", 0);                    // sign, separator, 5: -0.5 and 0.5 go to 0
        row(s + "1" + s + "5e" + s + "1", sign == u'-' ? 0 : 15); // -1.5e-1, +1.5e+1
        // The exponent sign is read as a sign, not as the separator: 15e-1 is 1.5, which goes to
        // 2, and 15e+1 is 150.
        row("15e" + s + "1", sign == u'-' ? 2 : 150);
    }
}

void FrameNumberTest::signAsSeparator()
{
    QFETCH(QString, field);
    QFETCH(QChar, separator);
    QFETCH(qint64, rounded);
    // The general reader must give the row's integer, and the padded reader must then match it.
    QCOMPARE(ReadRoundedFrameNumber(field, separator), std::optional<qint64>(rounded));
    QCOMPARE(PaddedDisagreement(field, separator), QString());
}

namespace {
// The frame field by the plain model of the rules (tests/support): its value, rounded.
std::optional<qint64> PlainRounded(double value)
{
    // An empty reference result stays empty, so a field without an integer result compares as
    // "none".
    const std::optional<std::int64_t> rounded = reference::RoundHalfEven(value);
    return rounded ? std::optional<qint64>(*rounded) : std::nullopt;
}

QString Shown(QStringView field)
{
    QString shown;
    for (const QChar c : field)
        shown += c.unicode() >= 0x20 && c.unicode() < 0x7F
                     ? QString(c)
                     : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
    return shown;
}

// Every entry of the frame reader against the plain reference, for field in UTF-16 and, when
// it is Latin-1, as bytes. The field is followed by other characters of a line, as the row
// loop's reader meets it: digits, signs and separators that must not count. Empty when all
// agree, else what differs.
QString ReferenceDisagreement(const QString& field, QChar separator)
{
    // Each stage depends on the one before: no parse gives no value, and no value gives no rounded
    // integer.
    const std::optional<reference::FrameNumber> plain =
        reference::ParseFrameNumber(field.toStdU16String(), separator.unicode());
    const std::optional<double> value = plain ? reference::ValueOf(*plain) : std::nullopt;
    const std::optional<qint64> rounded = value ? PlainRounded(*value) : std::nullopt;
    const auto differs = [&](const char* entry, const QString& got, const QString& expected) {
        return QStringLiteral("'%1' separator '%2', %3: %4 instead of %5")
            .arg(Shown(field), Shown(QString(separator)), QLatin1StringView(entry), got, expected);
    };
    const auto shownValue = [](std::optional<double> v) {
        return v ? QString::number(*v, 'g', 17) : QStringLiteral("none");
    };
    const auto shownRounded = [](std::optional<qint64> v) {
        return v ? QString::number(*v) : QStringLiteral("none");
    };

    // The value must match bit for bit, sign of zero included, or both readers must reject the
    // field.
    const std::optional<double> read = ReadFrameNumber(field, separator);
    if (read.has_value() != value.has_value() ||
        (read && std::memcmp(&*read, &*value, sizeof(double)) != 0))
        return differs("ReadFrameNumber", shownValue(read), shownValue(value));

    // The characters after the field would extend a number if read: with field "12", running on
    // would read "129.5e". The views below keep only the field's length.
    const QString line = field + QStringLiteral("9.5e+-,9") + QString(16, QChar(u'\0'));
    const std::u16string_view units = UnitsOf(line).substr(0, size_t(field.size()));
    if (const auto got = ReadRoundedFrameNumber(units, separator); got != rounded)
        return differs("UTF-16 ReadRoundedFrameNumber", shownRounded(got), shownRounded(rounded));
    if (const auto got = PaddedRead(units, separator); got != rounded)
        return differs("UTF-16 row loop", shownRounded(got), shownRounded(rounded));
    const QByteArray bytes = line.toLatin1();
    // Fields with units beyond Latin-1 stop after the UTF-16 checks.
    if (QString::fromLatin1(bytes) != line)
        return {};
    const std::string_view byteUnits(bytes.data(), size_t(field.size()));
    if (const auto got = ReadRoundedFrameNumber(byteUnits, separator); got != rounded)
        return differs("bytes ReadRoundedFrameNumber", shownRounded(got), shownRounded(rounded));
    if (const auto got = PaddedRead(byteUnits, separator); got != rounded)
        return differs("bytes row loop", shownRounded(got), shownRounded(rounded));
    return {};
}
} // namespace

// The frame reader against std::from_chars and a plain rounding: fields made of the grammar's
// parts (signs, leading zeros, 15, 16 and 17 significant digits, halves and near halves,
// exponents that leave integers, fractions, too large and too small values, malformed
// exponents), every short field over a small alphabet, and random fields of every length up to
// 20 units, each under separators that are plain, that are signs, a digit, "e", and one beyond
// Latin-1.
void FrameNumberTest::agreesWithPlainReference()
{
    // Eight separators: plain ones, both signs, a letter, one beyond Latin-1, the exponent letter
    // and a digit.
    const QList<QChar> separators{u'.', u',', u'-', u'+', u'k', u'\u066B', u'e', u'5'};
    // The fields are counted and only the first disagreement is kept, so one failure reports how
    // many fields differ.
    int checked = 0, disagreeing = 0;
    QString first;
    const auto check = [&](const QString& field, QChar separator) {
        ++checked;
        const QString disagreement = ReferenceDisagreement(field, separator);
        // The post-increment makes the test true only for the first disagreement.
        if (!disagreement.isEmpty() && disagreeing++ == 0)
            first = disagreement;
    };

    const QStringList signs{"", "-", "+"};
    const QStringList integers{"",
                               "0",
                               "2",
                               "3",
                               "00",
                               "12",
                               "0000000000007",
                               "99999999",
                               "123456789",
                               "2147483646",
                               "123456789012345",   // 15 digits
                               "1234567890123456",  // 16
                               "12345678901234567", // 17
                               "9007199254740993",
                               "9223372036854775807"};
    const QStringList fractions{"<none>",
                                "",
                                "0",
                                "5",
                                "50",
                                "25",
                                "4999999",
                                "5000001",
                                "4",
                                "00000000000000001",
                                "4999999999999999",
                                "5000000000000001",
                                "49999999999999999"};
    const QStringList exponents{"",    "e0",   "E+3",  "e-1",   "e-2",  "e+06",  "e15",
                                "e16", "e22",  "e-16", "e308",  "e309", "e-400", "e",
                                "e+",  "E--1", "e1.5", "e0003", "e-0"};
    for (const QChar separator : separators) {
        for (const QString& sign : signs) {
            for (const QString& integer : integers) {
                for (const QString& fraction : fractions) {
                    for (const QString& exponent : exponents) {
                        QString field = sign + integer;
                        if (fraction != u"<none>")
                            field += separator + fraction;
                        field += exponent;
                        // Empty fields and fields over 20 units are skipped.
                        if (!field.isEmpty() && field.size() <= 20)
                            check(field, separator);
                    }
                }
            }
        }
    }

    // Every field of up to 4 characters over digits, signs, the separators, "e" and a letter.
    const QString alphabet = QStringLiteral("059-+.,eEk") + QChar(u'\u066B');
    for (const QChar separator : separators) {
        // There are 11 + 121 + 1331 + 14641 = 16 104 fields per separator.
        for (size_t length = 1; length <= 4; ++length) {
            // at works as an odometer: each position holds an index into alphabet.
            std::vector<qsizetype> at(length, 0);
            for (;;) {
                QString field;
                for (const qsizetype k : at)
                    field += alphabet[k];
                check(field, separator);
                size_t k = 0;
                // Steps the odometer: a position that reaches the alphabet's size goes back to 0
                // and carries into the next. A carry out of the last position means every field of
                // this length has been checked.
                while (k < length && ++at[k] == alphabet.size())
                    at[k++] = 0;
                if (k == length)
                    break;
            }
        }
    }

    // Random fields of each length 1 to 20, mostly digits.
    QRandomGenerator random(20261213);
    const QString rare = QStringLiteral("-+.,eEkx ") + QChar(u'\u066B');
    for (const QChar separator : separators) {
        for (int length = 1; length <= 20; ++length) {
            for (int n = 0; n < 400; ++n) {
                QString field;
                for (int k = 0; k < length; ++k) {
                    // One unit in five is rare, and the rest is one in eight the separator,
                    // otherwise a digit. Each condition draws a fresh random number.
                    field += random.bounded(5) == 0   ? rare[random.bounded(int(rare.size()))]
                             : random.bounded(8) == 0 ? separator
                                                      : QChar(u'0' + int(random.bounded(10)));
                }
                check(field, separator);
            }
        }
    }
    // A single verdict covers every field, after all of them have been checked.
    QVERIFY2(disagreeing == 0, qPrintable(QStringLiteral("%1 of %2 fields disagree, first %3")
                                              .arg(disagreeing)
                                              .arg(checked)
                                              .arg(first)));
}

// QTEST_APPLESS_MAIN creates no application object. The moc include supplies the meta-object code
// for the Q_OBJECT class declared in this file.
QTEST_APPLESS_MAIN(FrameNumberTest)
#include "tst_framenumber.moc"
