/*
 * Tests the mapping-file layer: MappingLinesFromBytes splits bytes into lines and checks them as
 * UTF-8, and MappingFileBytes joins lines back with CR LF. ReadMappingFile and WriteMappingFile
 * carry the same work to disk and throw MappingFileError with a message for the user. Round trips
 * check that saving what was read gives the same bytes, and that the export's lookup finds the
 * same visemes in saved text as in the lines. Failure tables build each bad path in a fresh
 * temporary folder and compare the whole message, with the native absolute path filled in. A
 * scoped file size limit makes a save fail so the test can check that the old file is kept.
 */
#include "FileSizeLimit.h"
#include "TestFiles.h"
#include "TestText.h"

#include "convert/DefaultVisemesMapping.h"
#include "convert/MappingFile.h"
#include "convert/MappingPresets.h"
#include "convert/TextLines.h"
#include "convert/TimeRemapExport.h"
#include "convert/VisemeLookup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Returns the message of the MappingFileError a read throws, or an empty string when the read
// succeeds; any other exception reaches the test.
QString ReadError(const QString& path)
{
    try {
        (void)ReadMappingFile(path);
    } catch (const MappingFileError& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// Works like ReadError, but for a save of the given lines.
QString WriteError(const QString& path, const QStringList& lines)
{
    try {
        WriteMappingFile(path, lines);
    } catch (const MappingFileError& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

class MappingFileTest : public QObject
{
    Q_OBJECT
private slots:
    void linesOfBytes_data();
    void linesOfBytes();
    void notUtf8NamesTheLine();
    void bytesOfLines();
    void roundTrip_data();
    void roundTrip();
    void toolReadsTheSavedLines();
    void readFailures_data();
    void readFailures();
    void writeFailures_data();
    void writeFailures();
    void failedWriteKeepsTheOldFile();
};

void MappingFileTest::linesOfBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF, ending in a break")
        << QByteArray("0=Rest\r\n1=AH\r\n") << QStringList{"0=Rest", "1=AH"};
    QTest::newRow("no break at the end")
        << QByteArray("0=Rest\n1=AH") << QStringList{"0=Rest", "1=AH"};
    // A lone CR ends a line as LF does, and a final CR adds no empty line, so three breaks give
    // three lines.
    QTest::newRow("lone CR and LF")
        << QByteArray("a=1\rb=2\nc=3\r") << QStringList{"a=1", "b=2", "c=3"};
    // Only the last break is dropped: two CR LF pairs give "a=1" and then one empty line.
    QTest::newRow("an empty last line") << QByteArray("a=1\r\n\r\n") << QStringList{"a=1", ""};
    QTest::newRow("empty") << QByteArray() << QStringList{};
    // Empty input gives no lines, but a single break gives one empty line.
    QTest::newRow("one break") << QByteArray("\n") << QStringList{""};
    QTest::newRow("signature skipped") << QByteArray("\xEF\xBB\xBF"
                                                     "0=rest\r\n")
                                       << QStringList{"0=rest"};
    // Only one leading signature is skipped; a second one is kept as U+FEFF at the start of the
    // first line.
    QTest::newRow("a second signature is text")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                      "0=rest")
        << QStringList{QChar(0xFEFF) + QStringLiteral("0=rest")};
    // Spaces around values, signs and names are kept, not trimmed.
    QTest::newRow("UTF-8 names, blanks kept") << QByteArray("1=\xC3\x89t\xC3\xA9 \r\n 2 = x")
                                              << QStringList{U(u"1=\u00C9t\u00E9 "), " 2 = x"};
    // The explicit length 6 keeps the NUL inside the byte array, which a plain literal would end
    // at.
    QTest::newRow("NULs dropped as the memo drops them")
        << QByteArray("1=A\0B\n", 6) << QStringList{"1=AB"};
}

void MappingFileTest::linesOfBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    // A successful split is an engaged optional, so the expected lines are wrapped to compare.
    QCOMPARE(MappingLinesFromBytes(bytes), std::optional(lines));
}

void MappingFileTest::notUtf8NamesTheLine()
{
    const struct
    {
        QByteArray bytes;
        qsizetype line;
    } cases[] = {
        {"1=a\r\n2=b\r\n3=\xE9t\xE9\r\n", 3}, // Latin-1
        {"\xFF\xFE"
         "1\0=\0",
         1},                              // UTF-16
        {"1=a\r2=\xC3", 2},               // cut short
        {"1=a\r\n\r\n\n\xED\xA0\x80", 4}, // an encoded surrogate
    };
    for (const auto& c : cases) {
        qsizetype badLine = 0;
        QVERIFY(!MappingLinesFromBytes(c.bytes, &badLine));
        QCOMPARE(badLine, c.line);
    }
}

void MappingFileTest::bytesOfLines()
{
    // Every line, the last too, is followed by CR LF, an empty line still gives its own CR LF, and
    // no signature is written.
    QCOMPARE(MappingFileBytes({"0=Rest", U(u"1=\u00C9"), "", " 2 = x "}),
             std::optional(QByteArray("0=Rest\r\n1=\xC3\x89\r\n\r\n 2 = x \r\n")));
    QCOMPARE(MappingFileBytes({}), std::optional(QByteArray()));
    qsizetype badLine = 0;
    QVERIFY(!MappingFileBytes({"1=a", "2=" + QString(QChar(0xD800)) + "b"}, &badLine));
    QCOMPARE(badLine, 2);
}

void MappingFileTest::roundTrip_data()
{
    QTest::addColumn<QStringList>("lines");
    // One row per preset, named by its id, plus a row of unusual lines.
    for (const MappingPresetInfo& info : MappingPresets())
        QTest::newRow(qPrintable(info.id)) << MappingPresetLines(info.preset);
    // Empty lines at both ends, a tab-only line and a character outside the Basic Multilingual
    // Plane must all come back unchanged.
    QTest::newRow("odd lines") << QStringList{
        "", "=", "3= X ", "no sign", U(u"\u00E9=\U0001F600"), "\t", ""};
}

void MappingFileTest::roundTrip()
{
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("mouths.txt"));
    WriteMappingFile(path, lines);
    QCOMPARE(ReadMappingFile(path), lines);
    // Saved again over itself: the same bytes.
    const QByteArray first = ReadAll(path);
    WriteMappingFile(path, ReadMappingFile(path));
    QCOMPARE(ReadAll(path), first);
}

void MappingFileTest::toolReadsTheSavedLines()
{
    // orvalen-convert breaks a mapping file's text into lines as the memo does: the lines it
    // gets from a saved file find the same visemes as the lines that were saved.
    const QStringList lines = MappingPresetLines(MappingPreset::PrestonBlair) +
                              QStringList{"10=", "11= open ", U(u"12=\u00C9")};
    // These lines hold no lone surrogates, so the bytes are expected to be there.
    const QByteArray bytes = *MappingFileBytes(lines);
    const TextLines asSaved = TextLines::FromLines(lines);
    const TextLines asRead = TextLines::FromText(QString::fromUtf8(bytes));
    // Values 0 to 13 reach the preset's lines, the three added lines, and a value with no line.
    for (int value = 0; value <= 13; ++value) {
        const QString v = QString::number(value);
        const QStringView saved = LookupViseme(v, asSaved);
        const QStringView read = LookupViseme(v, asRead);
        QCOMPARE(read.toString(), saved.toString());
        // A value with no line and "10=" both give an empty string, so the null data pointer is
        // compared separately to tell them apart.
        QCOMPARE(read.data() == nullptr, saved.data() == nullptr);
    }
}

void MappingFileTest::readFailures_data()
{
    QTest::addColumn<QString>("name"); // in the test's folder; or an absolute path
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "none.txt" << QByteArray()
                             << "Cannot open the mapping \"%1\": No such file or directory. "
                                "Check the name and that you may read the file.";
    // "." names the temporary folder itself.
    QTest::newRow("a folder") << "." << QByteArray()
                              << "Cannot open the mapping \"%1\": it is a folder. Choose a text "
                                 "file of value=viseme lines.";
    // The path goes through notes.txt, a plain file, so the system reports Not a directory.
    QTest::newRow("through a file") << "notes.txt/map.txt" << QByteArray()
                                    << "Cannot open the mapping \"%1\": Not a directory. Check "
                                       "the name and that you may read the file.";
    QTest::newRow("not UTF-8") << "latin1.txt" << QByteArray("0=Rest\n1=\xC9t\xE9\n")
                               << "Cannot open the mapping \"%1\": line 2 is not UTF-8 text. "
                                  "Save the file as UTF-8 in a text editor, then open it again.";
    // One byte over kMostMappingFileBytes is enough for the file to be refused.
    QTest::newRow("larger than a mapping")
        << "big.txt" << QByteArray(kMostMappingFileBytes + 1, 'x')
        << "Cannot open the mapping \"%1\": it is larger than 64 MiB, which no mapping comes near. "
           "Choose a text file of value=viseme lines.";
    // The device never ends, yet the expected message is the size one, so the read has to stop
    // once it passes the limit.
    QTest::newRow("endless device")
        << "/dev/zero" << QByteArray()
        << "Cannot open the mapping \"%1\": it is larger than 64 MiB, which no mapping comes near. "
           "Choose a text file of value=viseme lines.";
}

void MappingFileTest::readFailures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(WriteAll(dir.filePath(QStringLiteral("notes.txt")), "notes"));
    // Absolute names such as /dev/zero are used as given, not inside the folder.
    const QString path = QDir::isAbsolutePath(name) ? name : dir.filePath(name);
    // Rows without content leave the path missing, a folder or an existing device.
    if (!content.isEmpty())
        QVERIFY(WriteAll(path, content));
    QCOMPARE(ReadError(path),
             message.arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
}

void MappingFileTest::writeFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing folder") << "none/map.txt" << QStringList{"1=a"}
                                    << "Cannot save the mapping to \"%1\": No such file or "
                                       "directory. Choose another folder or file name.";
    QTest::newRow("through a file") << "notes.txt/map.txt" << QStringList{"1=a"}
                                    << "Cannot save the mapping to \"%1\": Not a directory. "
                                       "Choose another folder or file name.";
    QTest::newRow("a folder in the way")
        << "folder" << QStringList{"1=a"}
        << "Cannot save the mapping to \"%1\": Is a directory. "
           "Choose another folder or file name.";
    QTest::newRow("half a surrogate pair")
        << "map.txt" << QStringList{"1=a", "2=b", "3=" + QString(QChar(0xDC00))}
        << "Cannot save the mapping to \"%1\": line 3 of Visemes Match holds a character that "
           "UTF-8 cannot store (half of a surrogate pair). Remove it, then save again.";
}

void MappingFileTest::writeFailures()
{
    QFETCH(QString, name);
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(WriteAll(dir.filePath(QStringLiteral("notes.txt")), "notes"));
    // The "a folder in the way" row aims the save at this directory.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QString path = dir.filePath(name);
    QCOMPARE(WriteError(path, lines),
             message.arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
    // Every failure must leave the folder as it was, with no partial or temporary file beside
    // folder and notes.txt.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{"folder", "notes.txt"}));
}

void MappingFileTest::failedWriteKeepsTheOldFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("mouths.txt"));
    // The default mapping is saved first, so that there is an old file to keep.
    WriteMappingFile(path, DefaultVisemesMapping());
    const QByteArray before = ReadAll(path);
    QStringList longer;
    // 1000 lines come to far more than the 100-byte limit set below.
    for (int i = 0; i < 1000; ++i)
        longer << QStringLiteral("%1=mouth %1").arg(i);
    QString error;
    {
        // The braces end the FileSizeLimit object before the checks below read the file.
        const FileSizeLimit limit(100);
        error = WriteError(path, longer);
    }
    QCOMPARE(error, QStringLiteral("Cannot save the mapping to \"%1\": File too large. Nothing "
                                   "was changed; free some room or choose another place.")
                        .arg(QDir::toNativeSeparators(path)));
    QCOMPARE(ReadAll(path), before);
    // Only mouths.txt remains, so the failed save left no other file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"mouths.txt"});
}

QTEST_GUILESS_MAIN(MappingFileTest)
#include "tst_mappingfile.moc"
