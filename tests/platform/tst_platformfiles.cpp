/*
 * Tests the platform library's file rules, each against a fresh temporary folder: FirstNonUtf8 by
 * a table and by a random comparison with Qt's decoder, ReadUtf8File and ReadTextFile with their
 * bound and failure kinds, and RunFiles refusing a second standard input, an output that is an
 * input, and an output that cannot be created. Each test builds its files through rawfiles on byte
 * paths and snapshots the folder with rawfiles::StateOf, so a refusal can be shown to have changed
 * nothing. FailureOf turns an expected exception into an optional, so one data column can describe
 * both success and failure.
 */
#include "RawFiles.h"

#include "platform/OutputFiles.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// What the platform library decides about files beyond the system calls: whether bytes are
// UTF-8 and where they stop being so, a whole text file read with its bound, and the run's
// rules (no output replaces an input, standard input read once, an output checked without
// creating it).
namespace {

// Valid UTF-8 comes back from Qt's decoding and encoding as it was; anything else has a
// U+FFFD where it was. (An ASCII letter ahead keeps a signature from being taken away.)
bool Utf8ByQt(QByteArrayView bytes)
{
    const QByteArray text = "x" + bytes.toByteArray();
    return QString::fromUtf8(text).toUtf8() == text;
}

// Runs the action and returns a copy of the caught Error, or nothing when the action returned
// normally; an exception of any other type passes through and fails the test function.
template <class Error, class Action> std::optional<Error> FailureOf(Action action)
{
    try {
        action();
    } catch (const Error& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

// Qt Test runs each private slot as a test function; a slot ending in _data supplies the rows of
// the slot of the same name, and init runs before every row.
class PlatformFilesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstNonUtf8_data();
    void firstNonUtf8();
    void firstNonUtf8MatchesQtsDecoder();
    void readUtf8File_data();
    void readUtf8File();
    void readTextFile();
    void standardInputReadOnce_data();
    void standardInputReadOnce();
    void outputThatIsAnInput_data();
    void outputThatIsAnInput();
    void interruptRemovesTheNewFile();
    void outputCheckedWithoutCreating_data();
    void outputCheckedWithoutCreating();

private:
    // Paths inside the current row's folder; dir_ is replaced by init, so files from one row never
    // reach the next.
    QString Path(const char* name) const { return dir_->filePath(QString::fromUtf8(name)); }
    std::unique_ptr<QTemporaryDir> dir_;
};

void PlatformFilesTest::init()
{
    // Replacing the pointer destroys the previous QTemporaryDir, which removes its folder with
    // everything in it.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void PlatformFilesTest::firstNonUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("offset");
    // -1 means the whole input is UTF-8; otherwise the offset is where the failing sequence
    // starts, not the byte inside it that breaks it, as the overlong and beyond-U+10FFFF rows
    // show.
    QTest::newRow("empty") << QByteArray() << qint64(-1);
    QTest::newRow("ASCII") << QByteArray("1=AH\r\n") << qint64(-1);
    QTest::newRow("every length") << QByteArray("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")
                                  << qint64(-1);
    QTest::newRow("U+10FFFF, the last") << QByteArray("\xF4\x8F\xBF\xBF") << qint64(-1);
    QTest::newRow("beyond U+10FFFF") << QByteArray("ab\xF4\x90\x80\x80") << qint64(2);
    QTest::newRow("a stray continuation") << QByteArray("a\x80") << qint64(1);
    QTest::newRow("Latin-1") << QByteArray("caf\xE9") << qint64(3);
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << qint64(0);
    QTest::newRow("overlong three bytes") << QByteArray("x\xE0\x80\xAF") << qint64(1);
    QTest::newRow("overlong four bytes") << QByteArray("\xF0\x80\x80\xAF") << qint64(0);
    QTest::newRow("encoded surrogate") << QByteArray("12\xED\xA0\x80") << qint64(2);
    QTest::newRow("cut short at the end") << QByteArray("ok\xE2\x82") << qint64(2);
    QTest::newRow("cut short by ASCII") << QByteArray("\xE2\x82z") << qint64(0);
    QTest::newRow("F5 and up") << QByteArray("\xF5\x80\x80\x80") << qint64(0);
}

void PlatformFilesTest::firstNonUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, offset);
    QCOMPARE(platform::FirstNonUtf8(bytes), offset);
}

// The plain reference: Qt's decoder. The offset is where the valid prefix ends.
void PlatformFilesTest::firstNonUtf8MatchesQtsDecoder()
{
    // A fixed seed draws the same 20000 inputs on every run, so a failure reproduces.
    QRandomGenerator random(23);
    // Whole characters mixed with fragments that cannot complete, a line break and a signature, so
    // random joins also produce sequences cut short by the next piece.
    const QByteArray pieces[] = {"a",    "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                 "\x80", "\xC3",     "\xED\xA0",     "\xF4\x90",
                                 "\xFF", "\r\n",     "\xEF\xBB\xBF"};
    for (int round = 0; round < 20000; ++round) {
        QByteArray bytes;
        // Zero to seven pieces, so the empty input is drawn too.
        for (int n = int(random.bounded(8)); n > 0; --n)
            bytes += pieces[random.bounded(int(std::size(pieces)))];
        const qint64 offset = platform::FirstNonUtf8(bytes);
        // The hex dump is printed on failure so the input can be rebuilt.
        QVERIFY2((offset < 0) == Utf8ByQt(bytes), bytes.toHex().constData());
        if (offset >= 0) { // valid up to there, and no character starts there
            QVERIFY(Utf8ByQt(bytes.first(offset)));
            // At most four bytes from the offset, the longest UTF-8 character: when even they fail
            // alone, no valid character starts at the offset.
            QVERIFY(!Utf8ByQt(bytes.sliced(offset, std::min<qsizetype>(4, bytes.size() - offset))));
        }
    }
}

void PlatformFilesTest::readUtf8File_data()
{
    QTest::addColumn<QByteArray>("content"); // "<folder>": a folder; "<none>": no file
    QTest::addColumn<qint64>("most");
    QTest::addColumn<QByteArray>("bytes"); // what is read
    QTest::addColumn<int>("failure");      // a TextFileError::Kind, or -1
    using Kind = platform::TextFileError::Kind;
    // Only the first signature is removed, as the next row shows.
    QTest::newRow("a signature skipped")
        << QByteArray("\xEF\xBB\xBFx=1\n") << qint64(64) << QByteArray("x=1\n") << -1;
    QTest::newRow("a second signature kept") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx")
                                             << qint64(64) << QByteArray("\xEF\xBB\xBFx") << -1;
    // The bound is inclusive: 64 bytes with a bound of 64 pass, while 65 fail as TooLarge with
    // nothing read.
    QTest::newRow("at the bound") << QByteArray(64, 'a') << qint64(64) << QByteArray(64, 'a') << -1;
    QTest::newRow("a byte beyond the bound")
        << QByteArray(65, 'a') << qint64(64) << QByteArray() << int(Kind::TooLarge);
    // A NotUtf8 error carries the bytes before the bad one, here the six bytes "1=A\n2=".
    QTest::newRow("not UTF-8, the bytes before it kept")
        << QByteArray("1=A\n2=\xE9") << qint64(64) << QByteArray("1=A\n2=") << int(Kind::NotUtf8);
    QTest::newRow("a folder") << QByteArray("<folder>") << qint64(64) << QByteArray()
                              << int(Kind::Folder);
    QTest::newRow("no file") << QByteArray("<none>") << qint64(64) << QByteArray()
                             << int(Kind::Open);
}

void PlatformFilesTest::readUtf8File()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, most);
    QFETCH(QByteArray, bytes);
    QFETCH(int, failure);
    const QString path = Path("text.txt");
    if (content == "<folder>")
        QVERIFY(QDir().mkdir(path));
    else if (content != "<none>")
        QVERIFY(rawfiles::Write(QFile::encodeName(path), content));
    QByteArray read;
    const auto error =
        FailureOf<platform::TextFileError>([&] { read = platform::ReadUtf8File(path, most); });
    // The kind is compared as an int so that -1 can stand for success in the same column.
    QCOMPARE(error ? int(error->WhatFailed()) : -1, failure);
    // On success the bytes column is compared with what was read, on failure with the error's
    // Before.
    QCOMPARE(error ? error->Before() : read, bytes);
    if (error)
        QVERIFY(!error->Reason().isEmpty());
}

// Decoded after the signature; bytes that are no UTF-8 refused, or replaced as a source's are.
void PlatformFilesTest::readTextFile()
{
    const QString path = Path("text.txt");
    // Two signatures, then the same word valid and with a lone byte: only the first signature is
    // dropped, so the second decodes to U+FEFF.
    QVERIFY(rawfiles::Write(QFile::encodeName(path), "\xEF\xBB\xBF\xEF\xBB\xBF"
                                                     "caf\xC3\xA9 caf\xE9"));
    QCOMPARE(platform::ReadTextFile(path, 64, platform::NonUtf8::Replaced),
             QStringLiteral("\uFEFFcaf\u00E9 caf\uFFFD"));
    // The same file under Refused throws NotUtf8 instead of returning text.
    const auto refused = FailureOf<platform::TextFileError>(
        [&] { (void)platform::ReadTextFile(path, 64, platform::NonUtf8::Refused); });
    QVERIFY(refused && refused->WhatFailed() == platform::TextFileError::Kind::NotUtf8);
    QVERIFY(rawfiles::Write(QFile::encodeName(path), "\xEF\xBB\xBF"
                                                     "caf\xC3\xA9"));
    // Called without a policy, a valid file decodes after its signature is dropped.
    QCOMPARE(platform::ReadTextFile(path, 64), QStringLiteral("caf\u00E9"));
}

void PlatformFilesTest::standardInputReadOnce_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("refused");
    // Any two names that both lead to standard input are refused, whichever spelling comes first;
    // the same regular file twice is allowed.
    QTest::newRow("- twice") << "-"
                             << "-" << true;
    QTest::newRow("- and /dev/stdin") << "-"
                                      << "/dev/stdin" << true;
    QTest::newRow("/dev/fd/0 and -") << "/dev/fd/0"
                                     << "-" << true;
    QTest::newRow("/proc/self/fd/0 and /dev/stdin") << "/proc/self/fd/0"
                                                    << "/dev/stdin" << true;
    QTest::newRow("- and a file") << "-"
                                  << "%D/text.txt" << false;
    QTest::newRow("a file twice") << "%D/text.txt"
                                  << "%D/text.txt" << false;
}

void PlatformFilesTest::standardInputReadOnce()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, refused);
    QVERIFY(rawfiles::Write(QFile::encodeName(Path("text.txt")), "x"));
    // %D is replaced by the row's folder, which exists only once init has run.
    first.replace(QStringLiteral("%D"), dir_->path());
    second.replace(QStringLiteral("%D"), dir_->path());
    platform::RunFiles run;
    run.AddInput(QStringLiteral("source"), first);
    // The first AddInput runs outside FailureOf and so must not throw; only the second may, naming
    // both roles in order.
    const auto error = FailureOf<platform::StandardInputTwice>(
        [&] { run.AddInput(QStringLiteral("mapping"), second); });
    QCOMPARE(bool(error), refused);
    if (error) {
        QCOMPARE(error->First(), QStringLiteral("source"));
        QCOMPARE(error->Second(), QStringLiteral("mapping"));
    }
}

void PlatformFilesTest::outputThatIsAnInput_data()
{
    QTest::addColumn<QString>("output"); // relative to the folder
    QTest::addColumn<QString>("role");   // of the input it replaces; empty: none
    // The same file is found by what the path reaches, not by its text or content: a path through
    // sub/.., a symbolic link and a hard link all hit an input, while a copy with equal bytes does
    // not.
    QTest::newRow("the source") << "source.txt"
                                << "source";
    QTest::newRow("the source by another path") << "sub/../source.txt"
                                                << "source";
    QTest::newRow("a link to the source") << "link.txt"
                                          << "source";
    QTest::newRow("a hard link to the mapping") << "hard.map"
                                                << "mapping";
    QTest::newRow("a file of the same content") << "copy.txt"
                                                << "";
    QTest::newRow("a new file") << "new.dat"
                                << "";
}

void PlatformFilesTest::outputThatIsAnInput()
{
    QFETCH(QString, output);
    QFETCH(QString, role);
    const QByteArray folder = QFile::encodeName(dir_->path());
    QVERIFY(rawfiles::Write(folder + "/source.txt", "keys"));
    QVERIFY(rawfiles::Write(folder + "/copy.txt", "keys"));
    QVERIFY(rawfiles::Write(folder + "/m.map", "1=A"));
    QVERIFY(QDir().mkdir(Path("sub")));
    // A relative target, resolved against the folder the link is in.
    QCOMPARE(::symlink("source.txt", (folder + "/link.txt").constData()), 0);
    // A hard link gives m.map's file a second name.
    QCOMPARE(::link((folder + "/m.map").constData(), (folder + "/hard.map").constData()), 0);
    platform::RunFiles run;
    run.AddInput(QStringLiteral("source"), Path("source.txt"));
    run.AddInput(QStringLiteral("mapping"), Path("m.map"));
    // Taken after the setup, so a refusal can be shown to have left everything as it was.
    const rawfiles::FolderState before = rawfiles::StateOf(folder);

    const QString path = dir_->filePath(output);
    // Both the check and the write must refuse; the write's callback would put "new" into the file
    // if the write went ahead.
    const auto checked = FailureOf<platform::ReplacesInput>([&] { run.CheckOutput(path); });
    const auto written = FailureOf<platform::ReplacesInput>(
        [&] { run.WriteOutput(path, [](platform::ReplacementFile& file) { file.Write("new"); }); });

    QCOMPARE(checked ? checked->Role() : QString(), role);
    QCOMPARE(written ? written->Role() : QString(), role);
    // When refused, names, modes, contents and link targets are unchanged; otherwise the output
    // holds what the callback wrote.
    if (!role.isEmpty())
        QCOMPARE(rawfiles::StateOf(folder), before);
    else
        QCOMPARE(rawfiles::Read(QFile::encodeName(path)), QByteArray("new"));
}

// What an interrupt does before the process ends: the new file goes while it is still open
// and written, the old one stays; a file committed since is no longer the interrupt's.
void PlatformFilesTest::interruptRemovesTheNewFile()
{
    const QByteArray folder = QFile::encodeName(dir_->path());
    QVERIFY(rawfiles::Write(folder + "/take.dat", "old"));
    const rawfiles::FolderState before = rawfiles::StateOf(folder);
    const QString native = Path("take.dat");
    // ReplacementFile is given the path as UTF-16.
    const std::u16string path = native.toStdU16String();
    {
        platform::ReplacementFile file(path);
        file.Write("part of the new");
        // While open, the new content sits in one new entry beside the old file, which is still in
        // place.
        QCOMPARE(rawfiles::StateOf(folder).size(), 2);
        // The new entry goes and the folder is back to its snapshot.
        platform::RemoveNewFilesNow();
        QCOMPARE(rawfiles::StateOf(folder), before);
        file.Write(" content");
        // After the removal, Commit fails with WriteError instead of replacing the old content.
        QVERIFY(FailureOf<platform::WriteError>([&] { file.Commit(); }));
    }
    // Destroying the uncommitted file still leaves the folder as before.
    QCOMPARE(rawfiles::StateOf(folder), before);
    platform::ReplacementFile again(path);
    again.Write("new");
    again.Commit();
    // A committed file is no longer the interrupt's, so this call leaves the new content in place.
    platform::RemoveNewFilesNow();
    QCOMPARE(rawfiles::Read(folder + "/take.dat"), QByteArray("new"));
}

void PlatformFilesTest::outputCheckedWithoutCreating_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QByteArray>("reason"); // empty: it may be written
    // The reason is the system's error text, compared exactly with what(); empty means CheckOutput
    // must not throw.
    QTest::newRow("a new file") << "new.dat" << QByteArray();
    QTest::newRow("an existing file") << "old.dat" << QByteArray();
    QTest::newRow("a folder that is not there")
        << "nowhere/new.dat" << QByteArray("No such file or directory");
    QTest::newRow("a folder") << "sub" << QByteArray("Is a directory");
    QTest::newRow("below a file") << "old.dat/new.dat" << QByteArray("Not a directory");
    // A trailing slash names a folder, so it is refused as one.
    QTest::newRow("a folder's name") << "sub/" << QByteArray("Is a directory");
    // An empty name is passed as it is, not joined to the folder, and must fail as a missing file.
    QTest::newRow("no name") << "" << QByteArray("No such file or directory");
}

void PlatformFilesTest::outputCheckedWithoutCreating()
{
    QFETCH(QString, output);
    QFETCH(QByteArray, reason);
    const QByteArray folder = QFile::encodeName(dir_->path());
    QVERIFY(rawfiles::Write(folder + "/old.dat", "old"));
    QVERIFY(QDir().mkdir(Path("sub")));
    const rawfiles::FolderState before = rawfiles::StateOf(folder);
    const QString path = output.isEmpty() ? output : dir_->filePath(output);
    const auto error =
        FailureOf<platform::CreateError>([&] { platform::RunFiles().CheckOutput(path); });
    QCOMPARE(error ? QByteArray(error->what()) : QByteArray(), reason);
    // Whatever the outcome, the check must leave no file behind and change nothing.
    QCOMPARE(rawfiles::StateOf(folder), before);
}

QTEST_GUILESS_MAIN(PlatformFilesTest)
#include "tst_platformfiles.moc"
