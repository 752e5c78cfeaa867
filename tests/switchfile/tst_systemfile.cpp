/*
 * Drives platform::ArgumentText and platform::MessageBytes, platform::ReplacementFile and
 * platform::InputFile against a real temporary folder. init gives each test a fresh folder in
 * dir_, and cleanup empties it through rawfiles and then drops it. Every path is built as raw
 * bytes by In and turned into text by Path, the same way a command-line argument would be.
 * ReplacementFile is constructed, written and then committed. Its destruction without Commit must
 * leave the folder as it was, and Direct tells whether it writes the target itself. InputFile is
 * checked for regular files and streams, and CheckUnchanged or ReadAt must throw ChangedError once
 * the file has been altered under the opening.
 */
#include "RawFiles.h"
#include "Unprivileged.h"

#include "platform/SystemFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// The system side of the tool's files on POSIX: names that reach the system as the bytes they
// came from, a file replaced only once its new content is whole, and a file read through one
// opening that tells when it changed.
namespace {

using rawfiles::Read;
using rawfiles::StateOf;
using rawfiles::Write;

std::u16string Path(const QByteArray& bytes)
{
    // The name goes through the argument conversion, so each test reaches files exactly as a
    // user-given name would.
    return platform::ArgumentText(std::string_view(bytes.constData(), size_t(bytes.size())));
}

template <class Error, class Action> QByteArray FailureOf(Action action)
{
    try {
        action();
    } catch (const Error& error) {
        // Only Error is caught. Any other exception leaves the test slot.
        return error.what();
    }
    // A marker text, so that a missing failure shows up as a mismatch and not as an empty string.
    return "<no failure>";
}

mode_t ModeOf(const QByteArray& path)
{
    struct stat status;
    // Masked with 07777, so the setuid, setgid and sticky bits count too. mode_t(-1) stands for a
    // failed stat and never equals an expected mode.
    return ::stat(path.constData(), &status) == 0 ? status.st_mode & 07777 : mode_t(-1);
}

} // namespace

class SystemFileTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void argumentsGoBackAsTheirBytes_data();
    void argumentsGoBackAsTheirBytes();
    void replacementTakesThePlaceOnlyWhenCommitted_data();
    void replacementTakesThePlaceOnlyWhenCommitted();
    void replacementFollowsLinksToTheTarget_data();
    void replacementFollowsLinksToTheTarget();
    void newFileGetsTheUsualPermissions();
    void devicesAndFifosAreWrittenDirectly();
    void replacementRefused_data();
    void replacementRefused();
    void inputReadsRegularFilesAndStreams();
    void inputTellsChanges_data();
    void inputTellsChanges();
    void inputRefusesFolders();

private:
    QByteArray In(const QByteArray& name) const
    {
        // The name's bytes are appended as they are, without any decoding, so names that are not
        // UTF-8 survive.
        return QFile::encodeName(dir_->path()) + '/' + name;
    }
    // Optional, so that init can build a fresh folder before each test and cleanup can drop it.
    std::optional<QTemporaryDir> dir_;
};

void SystemFileTest::init()
{
    dir_.emplace(unprivileged::TempTemplate());
    QVERIFY(dir_->isValid());
}

// Qt cannot name files whose names are not UTF-8.
void SystemFileTest::cleanup()
{
    rawfiles::Empty(QFile::encodeName(dir_->path()));
    // Reset only after emptying, so the folder's own removal finds nothing left in it.
    dir_.reset();
}

void SystemFileTest::argumentsGoBackAsTheirBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8"); // then the text is what UTF-8 decoding gives
    QTest::newRow("ASCII") << QByteArray("take.dat") << true;
    QTest::newRow("two, three and four bytes")
        << QByteArray("\xC3\xA9\xE6\x97\xA5\xF0\x9D\x84\x9E") << true;
    // The text of U+FFFD that really is in the name must come back as its three bytes.
    QTest::newRow("U+FFFD itself") << QByteArray("o\xEF\xBF\xBD.dat") << true;
    // Bytes that are not UTF-8 must still come back unchanged, even though the text differs from
    // Qt's decoding.
    QTest::newRow("lone 0xFF, not U+FFFD") << QByteArray("o\xFF.dat") << false;
    QTest::newRow("stray continuation byte") << QByteArray("a\x80z") << false;
    QTest::newRow("sequence cut by an ASCII byte") << QByteArray("\xC3(") << false;
    QTest::newRow("sequence cut by the end") << QByteArray("ab\xE6\x97") << false;
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << false;
    QTest::newRow("surrogate in UTF-8 form") << QByteArray("\xED\xA0\x80\xED\xB0\x80") << false;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
    QTest::newRow("Latin-1 name") << QByteArray("caf\xE9.txt") << false;
}

void SystemFileTest::argumentsGoBackAsTheirBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    const std::u16string text = Path(bytes);
    const std::string back = platform::MessageBytes(text);
    QCOMPARE(QByteArray(back.data(), qsizetype(back.size())), bytes);
    // For valid UTF-8 the text matches Qt's decoding. For every other row it must differ, since Qt
    // decoding cannot return the original bytes.
    if (utf8)
        QCOMPARE(QString::fromStdU16String(text), QString::fromUtf8(bytes));
    else
        QVERIFY(QString::fromStdU16String(text) != QString::fromUtf8(bytes));

    // The name reaches the system as given: a file of that name is created, no other.
    platform::ReplacementFile file(Path(In(bytes)));
    file.Write("new");
    file.Commit();
    // Exactly one entry, under the given bytes, so no file beside it is left behind.
    QCOMPARE(StateOf(QFile::encodeName(dir_->path())).keys(), QList<QByteArray>{bytes});
    QCOMPARE(Read(In(bytes)), QByteArray("new"));
    platform::InputFile input(Path(In(bytes)));
    // Opening by the same text finds the three bytes just committed.
    QCOMPARE(input.Size(), 3);
}

void SystemFileTest::replacementTakesThePlaceOnlyWhenCommitted_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("commit");
    QTest::newRow("existing file, committed") << true << true;
    QTest::newRow("existing file, abandoned") << true << false;
    QTest::newRow("new file, committed") << false << true;
    QTest::newRow("new file, abandoned") << false << false;
}

void SystemFileTest::replacementTakesThePlaceOnlyWhenCommitted()
{
    QFETCH(bool, exists);
    QFETCH(bool, commit);
    const QByteArray folder = QFile::encodeName(dir_->path());
    const QByteArray path = In("take.dat");
    if (exists) {
        QVERIFY(Write(path, "old content, longer than the new"));
        QCOMPARE(::chmod(path.constData(), 0604), 0);
    }
    const auto before = StateOf(folder);
    {
        platform::ReplacementFile file(Path(path));
        // A regular path is not written directly, so the bytes go into a file beside the target.
        QVERIFY(!file.Direct());
        file.Write("MohoSwitch1\r\n");
        file.Write("1 Rest\r\n");
        // Written beside it, under a name of its own; the file itself is as it was.
        const auto during = StateOf(folder);
        QCOMPARE(during.size(), before.size() + 1);
        for (auto it = before.begin(); it != before.end(); ++it)
            QCOMPARE(during.value(it.key()), it.value());
        // Without Commit, leaving this scope destroys the file object. The abandoned rows then
        // require the folder to be as it was.
        if (commit)
            file.Commit();
    }
    if (!commit) {
        QCOMPARE(StateOf(folder), before);
        return;
    }
    QCOMPARE(StateOf(folder).keys(), QList<QByteArray>{"take.dat"});
    QCOMPARE(Read(path), QByteArray("MohoSwitch1\r\n1 Rest\r\n"));
    if (exists)
        QCOMPARE(ModeOf(path), mode_t(0604));
}

void SystemFileTest::replacementFollowsLinksToTheTarget_data()
{
    QTest::addColumn<QByteArray>("link");      // relative to the folder
    QTest::addColumn<QByteArrayList>("links"); // "name>target" made before, in order
    QTest::addColumn<QByteArray>("target");    // the file that must receive the bytes
    QTest::newRow("link to an existing file")
        << QByteArray("link.dat") << QByteArrayList{"link.dat>real.dat"} << QByteArray("real.dat");
    QTest::newRow("link to a file not yet there")
        << QByteArray("link.dat") << QByteArrayList{"link.dat>missing.dat"}
        << QByteArray("missing.dat");
    // The second link's target is resolved from sub, so "../real.dat" lands back in the temporary
    // folder.
    QTest::newRow("chain of two links, the second relative to its own folder")
        << QByteArray("first.dat")
        << QByteArrayList{"first.dat>sub/second.dat", "sub/second.dat>../real.dat"}
        << QByteArray("real.dat");
}

void SystemFileTest::replacementFollowsLinksToTheTarget()
{
    QFETCH(QByteArray, link);
    QFETCH(QByteArrayList, links);
    QFETCH(QByteArray, target);
    // Made for every row, so that only the chain row puts a link in it.
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("sub")));
    QVERIFY(Write(In("real.dat"), "old"));
    QCOMPARE(::chmod(In("real.dat").constData(), 0640), 0);
    for (const QByteArray& made : links) {
        const QByteArrayList parts = made.split('>');
        // symlink takes the link's content first and the link's own name second.
        QCOMPARE(::symlink(parts[1].constData(), In(parts[0]).constData()), 0);
    }

    platform::ReplacementFile file(Path(In(link)));
    file.Write("new");
    file.Commit();

    QCOMPARE(Read(In(target)), QByteArray("new"));
    // The mode is checked only where a file with a known mode already existed.
    if (target == "real.dat")
        QCOMPARE(ModeOf(In(target)), mode_t(0640));
    // Each link must still be a link, so the bytes went to the file it leads to and not over the
    // link.
    for (const QByteArray& made : links) {
        struct stat status;
        QCOMPARE(::lstat(In(made.split('>')[0]).constData(), &status), 0);
        QVERIFY(S_ISLNK(status.st_mode));
    }
    // For the chain row, sub holds second.dat only, 1 = 2 − 1. For the single-link rows it is
    // empty, 0 = 1 − 1.
    QCOMPARE(StateOf(In("sub")).size(), links.size() - 1); // no file left beside
}

void SystemFileTest::newFileGetsTheUsualPermissions()
{
    // Two masks. The expected modes are 0644 and 0600.
    for (const mode_t mask : {mode_t(022), mode_t(077)}) {
        const mode_t old = ::umask(mask);
        {
            platform::ReplacementFile file(Path(In("take.dat")));
            // Committing with nothing written still creates the file, empty.
            file.Commit();
        }
        ::umask(old);
        QCOMPARE(ModeOf(In("take.dat")), mode_t(0666 & ~mask));
        // Removed so that the second mask creates the file anew instead of keeping the first one's
        // mode.
        QVERIFY(QFile::remove(QFile::decodeName(In("take.dat"))));
    }
}

void SystemFileTest::devicesAndFifosAreWrittenDirectly()
{
    {
        // A device is written directly, with no file beside it.
        platform::ReplacementFile file(u"/dev/null");
        QVERIFY(file.Direct());
        file.Write("anything");
        file.Commit();
    }
    QCOMPARE(::mkfifo(In("fifo").constData(), 0600), 0);
    const auto before = StateOf(QFile::encodeName(dir_->path()));
    QByteArray received;
    std::thread reader([&] {
        // Opening a FIFO for reading blocks until a writer opens it. The reader then reads until
        // the writing side is closed.
        const int fd = ::open(In("fifo").constData(), O_RDONLY);
        char buffer[4096];
        for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;)
            received.append(buffer, got);
        if (fd >= 0)
            ::close(fd);
    });
    // The writer blocks until the reader drains the FIFO, which is why the reader runs on its own
    // thread.
    const QByteArray large(200000, 'x'); // beyond what the fifo holds without a reader
    {
        platform::ReplacementFile file(Path(In("fifo")));
        QVERIFY(file.Direct());
        file.Write(std::string_view(large.constData(), size_t(large.size())));
        file.Commit();
    }
    // Joined after the writing scope has ended, since the reader sees the end of data only when
    // the writing side is closed.
    reader.join();
    QCOMPARE(received.size(), large.size());
    QCOMPARE(StateOf(QFile::encodeName(dir_->path())), before);
}

void SystemFileTest::replacementRefused_data()
{
    QTest::addColumn<QByteArray>("name"); // in the folder
    QTest::addColumn<bool>("asUser");
    QTest::addColumn<QByteArray>("cause");
    QTest::newRow("folder") << QByteArray("sub") << false << QByteArray("Is a directory");
    // A trailing slash on a name that does not exist yet is refused as a directory.
    QTest::newRow("name of a folder not there")
        << QByteArray("new/") << false << QByteArray("Is a directory");
    QTest::newRow("missing folder")
        << QByteArray("missing/take.dat") << false << QByteArray("No such file or directory");
    QTest::newRow("no name") << QByteArray("<none>") << false
                             << QByteArray("No such file or directory");
    QTest::newRow("read-only file")
        << QByteArray("read-only.dat") << true << QByteArray("Permission denied");
    QTest::newRow("folder without write permission")
        << QByteArray("locked/take.dat") << true << QByteArray("Permission denied");
}

void SystemFileTest::replacementRefused()
{
    QFETCH(bool, asUser);
    // Only the permission rows need the rerun. The others do not depend on permission checks.
    if (asUser && !unprivileged::PermissionsApply()) {
        QString log;
        QVERIFY2(unprivileged::RerunCurrentRow(log), qPrintable(log));
        return;
    }
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, cause);
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("sub")));
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("locked")));
    QVERIFY(Write(In("read-only.dat"), "old"));
    QCOMPARE(::chmod(In("read-only.dat").constData(), 0444), 0);
    // The locked folder can be entered but not written, so nothing can be created inside it.
    QCOMPARE(::chmod(In("locked").constData(), 0555), 0);
    const auto before = StateOf(QFile::encodeName(dir_->path()));

    const QByteArray path = name == "<none>" ? QByteArray() : In(name);
    // The constructor itself throws CreateError, and its text is the system's cause alone.
    QCOMPARE(FailureOf<platform::CreateError>([&] { platform::ReplacementFile file(Path(path)); }),
             cause);

    QCOMPARE(StateOf(QFile::encodeName(dir_->path())), before);
    // Nothing was created in the locked folder either.
    QCOMPARE(StateOf(In("locked")), (rawfiles::FolderState()));
}

void SystemFileTest::inputReadsRegularFilesAndStreams()
{
    QVERIFY(Write(In("source.txt"), "0123456789"));
    platform::InputFile regular(Path(In("source.txt")));
    QVERIFY(regular.Regular());
    QCOMPARE(regular.Size(), 10);
    char bytes[4] = {};
    // Reading at offset 6 and then at 0 shows that ReadAt takes its position from the call, not
    // from earlier reads.
    regular.ReadAt(6, bytes, 4);
    QCOMPARE(QByteArray(bytes, 4), QByteArray("6789"));
    regular.ReadAt(0, bytes, 2);
    QCOMPARE(QByteArray(bytes, 2), QByteArray("01"));
    // The file was left alone, so no ChangedError is thrown.
    regular.CheckUnchanged();

    // A pipe, and a file of /proc that tells no size: streams, read to their end.
    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    QCOMPARE(::write(ends[1], "piped text", 10), 10);
    ::close(ends[1]);
    // The path under /dev/fd reopens the read end of the pipe. Its write end is already closed, so
    // reading reaches the end.
    for (const QByteArray& name :
         {"/dev/fd/" + QByteArray::number(ends[0]), QByteArray("/proc/self/status")}) {
        platform::InputFile stream(Path(name));
        QVERIFY(!stream.Regular());
        // Streams report size 0, so they are read until Read returns 0.
        QCOMPARE(stream.Size(), 0);
        QByteArray read;
        char buffer[256];
        for (size_t got; (got = stream.Read(buffer, sizeof buffer)) > 0;)
            read.append(buffer, qsizetype(got));
        QVERIFY2(name.startsWith("/proc") ? read.startsWith("Name:") : read == "piped text",
                 read.constData());
        stream.CheckUnchanged(); // a stream has no size to compare
    }
    ::close(ends[0]);
}

void SystemFileTest::inputTellsChanges_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<bool>("changed");
    QTest::newRow("untouched") << QByteArray() << false;
    QTest::newRow("cut short") << QByteArray("truncate") << true;
    QTest::newRow("emptied and written again, as cp does") << QByteArray("rewrite") << true;
    QTest::newRow("grown") << QByteArray("append") << true;
    QTest::newRow("same size, time of change moved") << QByteArray("touch") << true;
    // The opening still reads the old file, whole and as it was.
    QTest::newRow("new file put in its place") << QByteArray("rename") << false;
}

void SystemFileTest::inputTellsChanges()
{
    QFETCH(QByteArray, change);
    QFETCH(bool, changed);
    const QByteArray content(100000, 'a');
    QVERIFY(Write(In("source.txt"), content));
    // The modification time is set one billion seconds after the epoch, so the "touch" row can
    // move it by exactly one second while the size stays the same.
    const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, In("source.txt").constData(), past, 0), 0);
    platform::InputFile file(Path(In("source.txt")));

    if (change == "truncate") {
        QCOMPARE(::truncate(In("source.txt").constData(), 1000), 0);
    } else if (change == "rewrite") {
        // Same size but new content, so only the time of change can reveal it.
        QVERIFY(Write(In("source.txt"), QByteArray(100000, 'b')));
    } else if (change == "append") {
        QFile grown(QFile::decodeName(In("source.txt")));
        QVERIFY(grown.open(QIODevice::Append));
        QCOMPARE(grown.write("more"), 4);
    } else if (change == "touch") {
        const timespec later[2] = {{1000000001, 0}, {1000000001, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, In("source.txt").constData(), later, 0), 0);
    } else if (change == "rename") {
        QVERIFY(Write(In("new.txt"), QByteArray(5, 'c')));
        // rename swaps in a different file under the name. The opening still refers to the old
        // one, which is why this row expects no change and the original content.
        QCOMPARE(::rename(In("new.txt").constData(), In("source.txt").constData()), 0);
    }

    // The buffer takes whatever size the opening reports.
    QByteArray read(file.Size(), Qt::Uninitialized);
    // ReadAt and CheckUnchanged run in one capture, so the change may be reported by either call.
    const QByteArray failure = FailureOf<platform::ChangedError>([&] {
        file.ReadAt(0, read.data(), size_t(read.size()));
        file.CheckUnchanged();
    });
    if (changed) {
        QVERIFY2(failure != "<no failure>", failure.constData());
    } else {
        QCOMPARE(failure, QByteArray("<no failure>"));
        QVERIFY(read == content);
    }
}

void SystemFileTest::inputRefusesFolders()
{
    // A folder is refused at opening, with the system's cause as the message.
    QCOMPARE(FailureOf<platform::OpenError>(
                 [&] { platform::InputFile file(Path(QFile::encodeName(dir_->path()))); }),
             QByteArray("Is a directory"));
    QCOMPARE(FailureOf<platform::OpenError>([&] { platform::InputFile file(Path(In("missing"))); }),
             QByteArray("No such file or directory"));
    // A name with an embedded NUL, three units long, is refused as an invalid argument.
    QCOMPARE(FailureOf<platform::OpenError>(
                 [&] { platform::InputFile file(std::u16string(u"a\0b", 3)); }),
             QByteArray("Invalid argument"));
}

QTEST_GUILESS_MAIN(SystemFileTest)
#include "tst_systemfile.moc"
