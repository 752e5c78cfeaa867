#include "DialogDriver.h"
#include "HostileInputs.h"
#include "SwitchFiles.h"
#include "TestFiles.h"
#include "Unprivileged.h"
#include "Windows.h"

#include "switchfile/OutputLineList.h"
#include "ui/SaveDialog.h"

#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>

// Write faults through the real export: the test answers the save dialog, the writer meets
// the fault. Each shows "Error Source!", leaves the disk as the writer's rules say (a failed
// creation changes nothing; a failed write leaves the file emptied and holding what was
// written before), and the next export succeeds.
namespace {

enum class Setup {
    Nothing,
    ReadOnlyFile,
    FolderAfterChoice, // the dialog opens a folder typed as the name; one can appear later
    RegularFile,
    LockedFolder,
    FullDevice,
    FullFileSystem,
};

enum class Disk {
    Unchanged,    // creation failed
    PartlyWritten // the file holds the start of what was to be written
};

const QString kSmallSource = QStringLiteral("Time Remap\r\n-\r\n1\t0\r\n2\t3\r\n");

QByteArray SmallFile()
{
    return SwitchFile({"1 Rest", "2 EE"});
}

QString WriterError(const QString& path)
{
    OutputLineList lines;
    lines.Add(u"MohoSwitch1");
    for (int i = 0; i < 10000; ++i)
        lines.AddRecord(QString::number(i), u"Rest");
    try {
        lines.SaveToFile(path);
    } catch (const std::runtime_error& error) {
        return QString::fromUtf8(error.what());
    }
    return QStringLiteral("<written>");
}

// Runs the export with the dialog answered by typing path; then does `after` while the
// dialog's choice is made but before the file is written. Returns the texts of the boxes.
QStringList ExportTo(TfmMain& window, const QString& path, const std::function<void()>& after = {})
{
    MessageBoxRecorder boxes;
    DialogDriver driver([&](QFileDialog& dialog) {
        TypeAndConfirm(dialog, path);
        if (after)
            after();
    });
    window.miMohoForBlender->trigger();
    QStringList texts;
    if (!driver.fault.isEmpty())
        texts << QStringLiteral("dialog: ") + driver.fault;
    for (const MessageBoxRecorder::Seen& box : boxes.seen)
        texts << box.caption + QStringLiteral(": ") + box.text;
    return texts;
}

// A tmpfs of 64 KiB, nearly filled, mounted in a mount namespace of this process alone, so
// it goes when the process ends. Needs root (CAP_SYS_ADMIN); empty text when it worked.
QString MountNearlyFullFileSystem(const QString& folder)
{
    if (::unshare(CLONE_NEWNS) != 0)
        return QStringLiteral("no mount namespace: ") + QString::fromLocal8Bit(strerror(errno));
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("mounts stay shared: ") + QString::fromLocal8Bit(strerror(errno));
    const QByteArray where = QFile::encodeName(folder);
    if (::mount("orvalen-full", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                "size=64k,mode=0777") != 0)
        return QStringLiteral("no tmpfs: ") + QString::fromLocal8Bit(strerror(errno));
    // Leave 8 KiB free: the export below needs far more.
    QFile filler(folder + QStringLiteral("/filler"));
    const QByteArray bytes(56 * 1024, 'f');
    if (!filler.open(QIODevice::WriteOnly) || filler.write(bytes) != bytes.size())
        return QStringLiteral("cannot fill it: ") + filler.errorString();
    return {};
}

// Takes a mount away again, so that the test's folder can go.
struct Unmount
{
    QByteArray folder;
    ~Unmount()
    {
        if (!folder.isEmpty())
            ::umount2(folder.constData(), MNT_DETACH);
    }
};

} // namespace

Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Disk)

class WriteFaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void faultShowsErrorSourceAndNextExportSucceeds_data();
    void faultShowsErrorSourceAndNextExportSucceeds();
    void symbolicLinkWritesThrough_data();
    void symbolicLinkWritesThrough();
};

void WriteFaultsTest::faultShowsErrorSourceAndNextExportSucceeds_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("target"); // typed into the dialog, below the test's folder
    QTest::addColumn<bool>("asUser");    // permission bits stop root nowhere
    QTest::addColumn<Disk>("disk");
    QTest::addColumn<QString>("cause"); // what the writer itself reports for the target

    const QString tooLong = QString(300, u'n');
    QTest::newRow("missing folder") << Setup::Nothing << "missing/take.dat" << false
                                    << Disk::Unchanged << "No such file or directory";
    QTest::newRow("read-only existing file")
        << Setup::ReadOnlyFile << "take.dat" << true << Disk::Unchanged << "Permission denied";
    QTest::newRow("folder as target")
        << Setup::FolderAfterChoice << "take.dat" << false << Disk::Unchanged << "Is a directory";
    QTest::newRow("path through a regular file") << Setup::RegularFile << "notes.txt/take.dat"
                                                 << false << Disk::Unchanged << "Not a directory";
    QTest::newRow("name too long for the file system")
        << Setup::Nothing << tooLong + "/take.dat" << false << Disk::Unchanged
        << "File name too long";
    QTest::newRow("no permission on the folder") << Setup::LockedFolder << "locked/take.dat" << true
                                                 << Disk::Unchanged << "Permission denied";
    QTest::newRow("device full") << Setup::FullDevice << "full.dat" << false << Disk::Unchanged
                                 << "Stream write error";
    QTest::newRow("file system full") << Setup::FullFileSystem << "small/take.dat" << false
                                      << Disk::PartlyWritten << "Stream write error";
}

void WriteFaultsTest::faultShowsErrorSourceAndNextExportSucceeds()
{
    QFETCH(bool, asUser);
    if (asUser && !unprivileged::PermissionsApply()) {
        QString log;
        QVERIFY2(unprivileged::RerunCurrentRow(log), qPrintable(log));
        return;
    }
    QFETCH(Setup, setup);
    QFETCH(QString, target);
    QFETCH(Disk, disk);
    QFETCH(QString, cause);

    QTemporaryDir dir(unprivileged::TempTemplate());
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(target);
    QString source = kSmallSource;
    std::function<void()> afterChoice;
    QMap<QString, QByteArray> before;
    Unmount mounted;
    switch (setup) {
    case Setup::ReadOnlyFile:
        QVERIFY(WriteAll(path, "old content"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
        break;
    case Setup::FolderAfterChoice:
        afterChoice = [&] {
            QVERIFY(QDir(dir.path()).mkpath(target));
            QVERIFY(WriteAll(path + QStringLiteral("/inside.txt"), "kept"));
            before = Snapshot(dir.path()); // as the writer finds it
        };
        break;
    case Setup::RegularFile:
        QVERIFY(WriteAll(dir.filePath(QStringLiteral("notes.txt")), "notes"));
        break;
    case Setup::LockedFolder:
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("locked")));
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("locked")),
                                      QFile::ReadOwner | QFile::ExeOwner));
        break;
    case Setup::FullDevice:
        // Typed as /dev/full, the dialog would add ".dat"; a link leads there instead.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), path));
        break;
    case Setup::FullFileSystem: {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("small")));
        const QString why = MountNearlyFullFileSystem(dir.filePath(QStringLiteral("small")));
        if (why.isEmpty())
            mounted.folder = QFile::encodeName(dir.filePath(QStringLiteral("small")));
        else
            QSKIP(qPrintable(QStringLiteral("cannot mount a small file system here: ") + why));
        source = hostile::MakeCase(QStringLiteral("paste of 50 MB of rows"),
                                   hostile::Size::Window)
                     .source; // 1 MB of rows, far beyond the 8 KiB left
        break;
    }
    case Setup::Nothing:
        break;
    }
    Windows windows;
    TfmMain& w = *windows.main;
    Paste(*w.mmSource, source);
    before = Snapshot(dir.path());

    const QStringList boxes = ExportTo(w, path, afterChoice);

    QCOMPARE(boxes, QStringList{QStringLiteral("Error: Error Source!")});
    if (disk == Disk::Unchanged) {
        QCOMPARE(Snapshot(dir.path()), before);
    } else {
        const QByteArray written = ReadAll(path);
        const QByteArray whole =
            hostile::MakeCase(QStringLiteral("paste of 50 MB of rows"), hostile::Size::Window).file;
        QVERIFY2(written.size() < whole.size() && whole.startsWith(written),
                 qPrintable(QString::number(written.size())));
    }

    // The box hides the cause; the writer on its own tells that the row met its fault.
    QVERIFY2(WriterError(path).contains(cause), qPrintable(WriterError(path)));

    // The program goes on: the next export, to a sound place, writes its file.
    Paste(*w.mmSource, kSmallSource);
    const QString next = dir.filePath(QStringLiteral("next.dat"));
    QCOMPARE(ExportTo(w, next), QStringList());
    QCOMPARE(ReadAll(next), SmallFile());
}

void WriteFaultsTest::symbolicLinkWritesThrough_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("to an existing file") << true;
    QTest::newRow("to a file not yet there") << false;
}

void WriteFaultsTest::symbolicLinkWritesThrough()
{
    QFETCH(bool, targetExists);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString real = dir.filePath(QStringLiteral("real.dat"));
    const QString link = dir.filePath(QStringLiteral("link.dat"));
    if (targetExists)
        QVERIFY(WriteAll(real, QByteArray(4096, 'x')));
    QVERIFY(QFile::link(real, link));
    Windows windows;
    TfmMain& w = *windows.main;
    Paste(*w.mmSource, kSmallSource);

    QCOMPARE(ExportTo(w, link), QStringList());

    QCOMPARE(ReadAll(real), SmallFile());
    QCOMPARE(QFileInfo(link).symLinkTarget(), real);
    QCOMPARE(w.SaveDialog->FileName(), link); // the name chosen, not where it leads
}

QTEST_MAIN(WriteFaultsTest)
#include "tst_writefaults.moc"
