/*
 * Tests RunSideBySide, which runs two callables side by side and returns after both have run. A
 * table throws from the first side, the second, both or neither, then checks which exception
 * reaches the caller and that its type is kept. Whatever is thrown, the second side must have
 * finished by the time RunSideBySide returns or throws, since it may use the caller's locals.
 */
#include "base/SideBySide.h"

#include <QTest>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
// Some work, so that the other side has time to do something meanwhile.
quint64 Work(int rounds)
{
    std::vector<quint64> values(size_t(rounds), 1);
    quint64 sum = 0;
    // The result depends only on rounds, so each test can compute the expected value again.
    for (int i = 0; i < rounds; ++i)
        sum += values[size_t(i)] * quint64(i);
    return sum;
}
} // namespace

class SideBySideTest : public QObject
{
    Q_OBJECT

private slots:
    void bothRunToTheirEnd();
    void failures_data();
    void failures();
};

void SideBySideTest::bothRunToTheirEnd()
{
    quint64 first = 0, second = 0;
    // Each side writes only its own variable, so the two share no state.
    RunSideBySide([&] { first = Work(200000); }, [&] { second = Work(300000); });
    QCOMPARE(first, Work(200000));
    QCOMPARE(second, Work(300000));
}

void SideBySideTest::failures_data()
{
    QTest::addColumn<bool>("firstFails");
    QTest::addColumn<bool>("secondFails");
    QTest::addColumn<int>("secondWork"); // before it ends or fails
    QTest::addColumn<QString>("thrown"); // empty: nothing
    QTest::newRow("none") << false << false << 1000 << "";
    QTest::newRow("first only") << true << false << 1000 << "first";
    QTest::newRow("second only") << false << true << 1000 << "second";
    QTest::newRow("second only, after long work") << false << true << 2000000 << "second";
    // With no work the second side fails almost at once, before the first; the first side's
    // exception is still the one expected.
    QTest::newRow("both, second sooner") << true << true << 0 << "first";
    QTest::newRow("both, second later") << true << true << 2000000 << "first";
}

void SideBySideTest::failures()
{
    QFETCH(bool, firstFails);
    QFETCH(bool, secondFails);
    QFETCH(int, secondWork);
    QFETCH(QString, thrown);
    // Atomic because the second side sets these while this thread reads them afterwards.
    std::atomic<bool> secondStarted = false, secondEnded = false;
    QString caught;
    try {
        RunSideBySide(
            [&] {
                Work(100000);
                if (firstFails)
                    throw std::runtime_error("first");
            },
            [&] {
                secondStarted = true;
                Work(secondWork);
                secondEnded = true;
                if (secondFails)
                    throw std::out_of_range("second");
            });
    } catch (const std::out_of_range& e) { // thrown as it was, not wrapped
        caught = QString::fromUtf8(e.what());
        // Only the second side throws out_of_range, so its text must be "second".
        QCOMPARE(caught, QStringLiteral("second"));
    } catch (const std::runtime_error& e) {
        caught = QString::fromUtf8(e.what());
    }
    // An empty string means nothing was thrown.
    QCOMPARE(caught, thrown);
    // Whatever happened, second no longer runs: it may use what the caller is about to free.
    QCOMPARE(bool(secondEnded), bool(secondStarted));
    // When the first side succeeds, the second must have run to its end, not been skipped.
    if (!firstFails)
        QVERIFY(secondEnded);
}

// The tests need no Qt application object.
QTEST_APPLESS_MAIN(SideBySideTest)
#include "tst_sidebyside.moc"
