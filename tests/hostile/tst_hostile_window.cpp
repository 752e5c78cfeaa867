#include "DialogDriver.h"
#include "HostileInputs.h"
#include "TestFiles.h"
#include "Windows.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

// The hostile inputs as a user meets them: pasted into the real window (offscreen), then
// File > Export > Moho for Blender with the dialog answered. The outcome is the library's,
// and the memos hold what was pasted. Set ORVALEN_HOSTILE_FULL=1 to paste the full sizes
// (50 MB of rows takes Qt's text widget minutes).
namespace {

// Caps the memory this process may take from now on at about what it has plus 1 GiB.
// Under AddressSanitizer, whose reserved shadow memory makes an address space limit
// meaningless, the cap is set by the environment of the process instead.
bool CapMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return false;
    const qint64 pages = statm.readAll().split(' ').value(0).toLongLong();
    const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 30);
    rlimit cap{limit, limit};
    return ::setrlimit(RLIMIT_AS, &cap) == 0;
#endif
}

constexpr char kCappedVariable[] = "ORVALEN_MEMORY_CAPPED";

hostile::Size WindowSize()
{
    return qEnvironmentVariableIntValue("ORVALEN_HOSTILE_FULL") != 0 ? hostile::Size::Full
                                                                     : hostile::Size::Window;
}

} // namespace

class HostileWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void pasteAndExport_data();
    void pasteAndExport();
    void outputBeyondMemoryShowsErrorSource();
};

void HostileWindowTest::pasteAndExport_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : hostile::CaseNames())
        QTest::newRow(qPrintable(name)) << name;
}

void HostileWindowTest::pasteAndExport()
{
    QFETCH(QString, name);
    const hostile::Case c = hostile::MakeCase(name, WindowSize());
    Windows windows;
    TfmMain& w = *windows.main;
    const QString defaultMapping = w.mmVisemesMapping->document()->toRawText();
    Paste(*w.mmSource, c.source);
    if (!c.mapping.isNull())
        Paste(*w.mmVisemesMapping, c.mapping);
    Paste(*w.edFirstFrame, c.startFrame);
    w.swConvertFramNoToInt->setChecked(c.toInt);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("take.dat"));

    MessageBoxRecorder boxes;
    {
        DialogDriver driver([&](QFileDialog& dialog) { TypeAndConfirm(dialog, path); });
        w.miMohoForBlender->trigger();
        QVERIFY2(driver.fault.isEmpty(), qPrintable(driver.fault));
    }

    switch (c.outcome) {
    case hostile::Outcome::File:
        QCOMPARE(boxes.seen.size(), 0);
        QVERIFY(ReadAll(path) == c.file); // no QCOMPARE: it would print megabytes
        break;
    case hostile::Outcome::ErrorSource:
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen.front().text, QStringLiteral("Error Source!"));
        QVERIFY(!QFile::exists(path));
        break;
    case hostile::Outcome::StartFrameMessage:
        QCOMPARE(boxes.seen.size(), 1);
        // The edit box takes at most 32767 characters of a paste (Qt's default maximum
        // length); it keeps NULs, which the message leaves out.
        QCOMPARE(w.edFirstFrame->text(), c.startFrame.left(w.edFirstFrame->maxLength()));
        QCOMPARE(boxes.seen.front().text,
                 QStringLiteral("'%1' is not a valid integer value.")
                     .arg(QString(w.edFirstFrame->text()).remove(QChar(u'\0'))));
        QVERIFY(!QFile::exists(path));
        break;
    }
    // The memos hold what was pasted, NULs and lone surrogates included; the document
    // keeps each line break as U+2029.
    QVERIFY(w.mmSource->document()->toRawText() == hostile::AsPasted(c.source));
    QVERIFY(w.mmVisemesMapping->document()->toRawText() ==
            (c.mapping.isNull() ? defaultMapping : hostile::AsPasted(c.mapping)));
}

void HostileWindowTest::outputBeyondMemoryShowsErrorSource()
{
    // The cap must not outlive the test, so the test runs in a process of its own.
    if (!qEnvironmentVariableIsSet(kCappedVariable)) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kCappedVariable), QStringLiteral("1"));
        // The sanitizer warns of each refused allocation: those warnings go to a folder of
        // this test, where they are expected, and nothing else may be there.
        QTemporaryDir reports;
        QVERIFY(reports.isValid());
        const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           asan +
                               QStringLiteral(":allocator_may_return_null=1"
                                              ":max_allocation_size_mb=1024:log_path=") +
                               reports.filePath(QStringLiteral("asan")));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(QTest::currentTestFunction())});
        const bool finished = child.waitForFinished(300000);
        const QString log = QString::fromLocal8Bit(child.readAll());
        QVERIFY2(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(log));
        for (const QFileInfo& report : QDir(reports.path()).entryInfoList(QDir::Files)) {
            QFile file(report.filePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            for (const QByteArray& line : file.readAll().split('\n')) {
                QVERIFY2(line.isEmpty() ||
                             line.contains("WARNING: AddressSanitizer failed to allocate"),
                         line.constData());
            }
        }
        return;
    }
    // A viseme of a million characters for each of 30 000 rows: 60 GB of output.
    Windows windows;
    TfmMain& w = *windows.main;
    const QString mapping = QStringLiteral("0=") + QString(1'000'000, u'x');
    QString source = QStringLiteral("Time Remap\r\n-\r\n");
    for (int row = 0; row < 30'000; ++row)
        source += QStringLiteral("%1\t0\r\n").arg(row);
    Paste(*w.mmSource, source);
    Paste(*w.mmVisemesMapping, mapping);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("take.dat"));
    QVERIFY(CapMemory());

    MessageBoxRecorder boxes;
    {
        DialogDriver driver([&](QFileDialog& dialog) { TypeAndConfirm(dialog, path); });
        w.miMohoForBlender->trigger();
        QVERIFY2(driver.fault.isEmpty(), qPrintable(driver.fault));
    }

    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen.front().text, QStringLiteral("Error Source!"));
    QVERIFY(!QFile::exists(path));
    QVERIFY(w.mmSource->document()->toRawText() == hostile::AsPasted(source));
    QVERIFY(w.mmVisemesMapping->document()->toRawText() == mapping);
}

QTEST_MAIN(HostileWindowTest)
#include "tst_hostile_window.moc"
