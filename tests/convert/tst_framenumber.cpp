#include "convert/TextServices.h"

#include <QTest>

#include <QRandomGenerator>

#include <charconv>
#include <cstring>
#include <limits>

namespace {
// A text from a UTF-16 literal.
QString U(QStringView text)
{
    return text.toString();
}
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
};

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
    QTest::newRow("tiny written out, scaled up")
        << "0." + Repeat(u'0', 99999) + "1e100005" << point << 1e5;
    QTest::newRow("tiny written out reads 0") << "0." + Repeat(u'0', 99999) + "1" << point << 0.0;
    QTest::newRow("trailing zeros") << "12,5" + Repeat(u'0', 100000) << comma << 12.5;
    QTest::newRow("many significant digits") << "0." + Repeat(u'3', 100000) << point << 1.0 / 3;
    // 2^53 + 1 is halfway between two doubles: a non-zero digit far behind decides upward.
    QTest::newRow("halfway, decided far behind")
        << "9007199254740993." + Repeat(u'0', 5000) + "1" << point << 9007199254740994.0;
    QTest::newRow("halfway exactly goes to even")
        << "9007199254740993." + Repeat(u'0', 5000) << point << 9007199254740992.0;
}

void FrameNumberTest::accepted()
{
    QFETCH(QString, field);
    QFETCH(QChar, separator);
    QFETCH(double, value);
    const std::optional<double> read = ReadFrameNumber(field, separator);
    QVERIFY(read);
    // Exact, sign of zero included: no fuzzy comparison.
    QVERIFY2(std::memcmp(&*read, &value, sizeof value) == 0,
             QByteArray::number(*read, 'g', 17) + " != " + QByteArray::number(value, 'g', 17));
}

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
    QTest::newRow("too large") << "1.8e308" << point;
    QTest::newRow("far too large") << "1e999999999" << point;
    QTest::newRow("exponent beyond 64 bits") << "1e99999999999999999999999" << point;
    QTest::newRow("100 000 digits") << "1" + Repeat(u'0', 100000) << point;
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
    QRandomGenerator random(20240611);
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
        if (random.bounded(3) == 0)
            fraction = "5" + QByteArray(random.bounded(18), '0');
        if (integer.isEmpty() && fraction.isEmpty())
            continue;
        QByteArray number = integer + "." + fraction;
        if (random.bounded(3) == 0) {
            const int exponent = random.bounded(-30, 30);
            number += random.bounded(2) ? "e" : "E";
            number += exponent < 0 ? "-" : random.bounded(2) ? "+" : "";
            number += QByteArray(random.bounded(3), '0') + QByteArray::number(std::abs(exponent));
        }
        const QByteArray sign = random.bounded(2) ? "-" : "";

        double expected = 0;
        const auto [end, error] =
            std::from_chars(number.constData(), number.constData() + number.size(), expected);
        QVERIFY(error == std::errc() && end == number.constData() + number.size());
        if (!sign.isEmpty())
            expected = -expected;

        for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
            QString field = QString::fromLatin1(sign + number);
            field.replace(u'.', separator);
            const std::optional<double> value = ReadFrameNumber(field, separator);
            QVERIFY2(value && std::memcmp(&*value, &expected, sizeof expected) == 0,
                     qPrintable(field));
            const std::optional<qint64> rounded = ReadRoundedFrameNumber(field, separator);
            QVERIFY2(rounded == RoundHalfEven(expected), qPrintable(field));
        }
    }
}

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
    QTest::newRow("2^53 + 1 goes to the double") << "9007199254740993" << qint64(9007199254740992);
}

void FrameNumberTest::roundedFrameNumber()
{
    QFETCH(QString, field);
    QFETCH(qint64, rounded);
    QCOMPARE(ReadRoundedFrameNumber(field, u'.').value_or(-1), rounded);
}

QTEST_APPLESS_MAIN(FrameNumberTest)
#include "tst_framenumber.moc"
