/*
 * Checks the two kinds of output line list, one holding 16-bit text and one holding bytes taken as
 * Latin-1 characters, and the files they save. A saved file is the byte-order mark followed by
 * each line and a CR LF. A record joins its frame text and viseme text with one blank. The tests
 * pin these bytes exactly, check that Append, Lines, Count and Text agree for both kinds, and
 * compare platform::Encode against Qt's own UTF-8 encoder. They also check that failed saves throw
 * std::runtime_error with a fixed message and leave the disk as it was. The helpers in the
 * anonymous namespace build matching lists of either kind, so each case runs through both and must
 * give the same bytes or message.
 */
#include "FileSizeLimit.h"
#include "TestFiles.h"
#include "Unprivileged.h"

#include "platform/SystemFile.h"
#include "switchfile/OutputLineList.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <optional>
#include <stdexcept>
#include <sys/resource.h>
#include <type_traits>
#include <vector>

namespace {

// Templated so that both list kinds go through the same capture.
template <class Char>
QString SaveError(const BasicOutputLineList<Char>& lines, const QString& fileName)
{
    try {
        lines.SaveToFile(fileName);
    } catch (const std::runtime_error& error) {
        // Only std::runtime_error is caught. Any other exception leaves the test slot.
        return QString::fromUtf8(error.what());
    }
    // A marker text, so that a save that was expected to fail shows up as a clear mismatch in
    // QCOMPARE.
    return QStringLiteral("<no error>");
}

// What failuresReportAndLeaveDisk prepares before saving.
enum class Before {
    Nothing,
    ReadOnlyFile,
    FolderInTheWay,
    RegularFileAsFolder,
    // Puts nothing on disk. It limits the file size only while the two saves run.
    SmallFileSizeLimit,
};

// Three bytes that open every expected file.
const QByteArray kBom = "\xEF\xBB\xBF";

// True when every character is below 0x100, and true for an empty list. Guards the byte-list
// variants, since toLatin1 would lose any other character.
bool IsLatin1(const QStringList& texts)
{
    return std::all_of(texts.begin(), texts.end(), [](const QString& text) {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
    });
}

// A list of either kind with these lines, bytes taken as Latin-1 characters.
template <class Char> BasicOutputLineList<Char> ListOf(const QStringList& lines)
{
    BasicOutputLineList<Char> list;
    for (const QString& line : lines) {
        // The byte kind gets one byte per character, so a character such as U+00E9 becomes a
        // single byte and not its UTF-8 form.
        if constexpr (std::is_same_v<Char, char>)
            list.Add(line.toLatin1().toStdString());
        else
            list.Add(line);
    }
    return list;
}

// The same header and record that failuresReportAndLeaveDisk adds to its text list, so both lists
// must fail with the same message.
ByteOutputLineList HeaderAndRecordAsBytes()
{
    ByteOutputLineList lines;
    lines.Add("MohoSwitch1");
    lines.AddRecord("1", "Rest");
    return lines;
}

} // namespace

// Needed so that a QTest column can hold Before values.
Q_DECLARE_METATYPE(Before)

class SwitchFileWriterTest : public QObject
{
    Q_OBJECT

private slots:
    void writesLayoutByteForByte_data();
    void writesLayoutByteForByte();
    void appendKeepsOrderAndCount_data();
    void appendKeepsOrderAndCount();
    void listsWrittenOneAfterTheOther_data();
    void listsWrittenOneAfterTheOther();
    void replacesLongerFileCompletely();
    void encodesEveryCharacterAsUtf8();
    void encodesLoneSurrogatesAsReplacement_data();
    void encodesLoneSurrogatesAsReplacement();
    void failuresReportAndLeaveDisk_data();
    void failuresReportAndLeaveDisk();
    void nameWithNulCreatesNothing();
};

void SwitchFileWriterTest::writesLayoutByteForByte_data()
{
    // Records as frame text and viseme text, in turns.
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("header only") << QStringList() << kBom + "MohoSwitch1\r\n";
    QTest::newRow("records in order") << QStringList{"1", "Rest", "-3", "AI", "2.5", "MBP"}
                                      << kBom + "MohoSwitch1\r\n1 Rest\r\n-3 AI\r\n2.5 MBP\r\n";
    // An empty viseme text still gets the separating blank, so the line ends in "12 ".
    QTest::newRow("empty viseme text ends in the blank")
        << QStringList{"12", "", "13", "E"} << kBom + "MohoSwitch1\r\n12 \r\n13 E\r\n";
    // Blanks inside the viseme text are kept as they are, with no trimming or collapsing.
    QTest::newRow("blanks inside a viseme text")
        << QStringList{"5", " wide  open "} << kBom + "MohoSwitch1\r\n5  wide  open \r\n";
    QTest::newRow("characters beyond ASCII")
        << QStringList{"7", QString::fromUtf8("Рот ü \xF0\x9F\x98\x80")}
        << kBom + "MohoSwitch1\r\n7 \xD0\xA0\xD0\xBE\xD1\x82 \xC3\xBC \xF0\x9F\x98\x80\r\n";
    QTest::newRow("Latin-1 characters")
        << QStringList{"8", QStringLiteral("caf\u00E9 \u00FF\u0080"), QStringLiteral("\u00E9"), "x"}
        << kBom + "MohoSwitch1\r\n8 caf\xC3\xA9 \xC3\xBF\xC2\x80\r\n\xC3\xA9 x\r\n";
    QTest::newRow("ASCII controls as they are")
        << QStringList{"9", "\x01\x1F\x7F"} << kBom + "MohoSwitch1\r\n9 \x01\x1F\x7F\r\n";
}

void SwitchFileWriterTest::writesLayoutByteForByte()
{
    QFETCH(QStringList, records);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    OutputLineList lines;
    lines.Add(u"MohoSwitch1");
    // Takes the records in pairs. An odd last element would be ignored.
    for (qsizetype i = 0; i + 1 < records.size(); i += 2)
        lines.AddRecord(records[i], records[i + 1]);

    const QString path = dir.filePath(QStringLiteral("take.dat"));
    lines.SaveToFile(path);

    QCOMPARE(ReadAll(path), bytes);
    // The mark's 3 bytes, plus 11 for the header, plus 2 for CR LF, give 16.
    if (records.isEmpty())
        QCOMPARE(QFileInfo(path).size(), 16);

    // The same records as bytes, read as Latin-1 characters, give the same file.
    if (!IsLatin1(records))
        return;
    // The byte list's bytes are read as Latin-1 and then encoded the same way. A byte 0xE9
    // therefore takes two bytes in the file, exactly as U+00E9 does in the text list.
    ByteOutputLineList byteLines;
    byteLines.Add("MohoSwitch1");
    for (qsizetype i = 0; i + 1 < records.size(); i += 2)
        byteLines.AddRecord(records[i].toLatin1().toStdString(),
                            records[i + 1].toLatin1().toStdString());
    const QString bytePath = dir.filePath(QStringLiteral("bytes.dat"));
    byteLines.SaveToFile(bytePath);
    QCOMPARE(ReadAll(bytePath), bytes);
}

void SwitchFileWriterTest::appendKeepsOrderAndCount_data()
{
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QStringList many;
    // 5000 lines, to append a long list onto a short one and a short one onto a long one.
    for (int i = 0; i < 5000; ++i)
        many << QStringLiteral("%1 Rest").arg(i);
    QTest::newRow("lines after lines")
        << QStringList{"MohoSwitch1", "1 AH"} << QStringList{"2 G", "3 ", "4 EE"};
    QTest::newRow("nothing after lines") << QStringList{"MohoSwitch1"} << QStringList{};
    QTest::newRow("lines after nothing") << QStringList{} << QStringList{"1 AH", "2 G"};
    QTest::newRow("nothing after nothing") << QStringList{} << QStringList{};
    QTest::newRow("many after few") << QStringList{"MohoSwitch1"} << many;
    QTest::newRow("few after many") << many << QStringList{"x y", QStringLiteral("\u00E9 \u00FF")};
}

void SwitchFileWriterTest::appendKeepsOrderAndCount()
{
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    const QStringList all = first + second;
    // Text ends every line in CR LF, the last one included. No lines at all give an empty string,
    // not a lone CR LF.
    const QString text = all.isEmpty() ? QString() : all.join(QStringLiteral("\r\n")) + "\r\n";

    OutputLineList lines = ListOf<char16_t>(first);
    lines.Append(ListOf<char16_t>(second));
    QCOMPARE(lines.Lines(), all);
    QCOMPARE(lines.Count(), all.size());
    QCOMPARE(lines.Text().toString(), text);

    // The same lines, now as bytes. The "few after many" row carries Latin-1 characters to
    // exercise that conversion.
    ByteOutputLineList bytes = ListOf<char>(first);
    bytes.Append(ListOf<char>(second));
    QCOMPARE(bytes.Lines(), all);
    QCOMPARE(bytes.Count(), all.size());
    QCOMPARE(ToString(bytes.Text()), text);

    // Lines added afterwards follow the appended ones.
    lines.Add(u"last");
    bytes.Add("last");
    QCOMPARE(lines.Lines(), all + QStringList{"last"});
    QCOMPARE(bytes.Lines(), all + QStringList{"last"});
}

void SwitchFileWriterTest::replacesLongerFileCompletely()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("take.dat"));
    // 4096 old bytes against a 24-byte new file (3 + 13 + 8), so any leftover tail of the old
    // content would show.
    QVERIFY(WriteAll(path, QByteArray(4096, 'x')));
    OutputLineList lines;
    lines.Add(u"MohoSwitch1");
    lines.AddRecord(u"1", u"Rest");

    lines.SaveToFile(path);

    QCOMPARE(ReadAll(path), kBom + "MohoSwitch1\r\n1 Rest\r\n");
}

void SwitchFileWriterTest::encodesEveryCharacterAsUtf8()
{
    // Every scalar value of the first planes plus the ends of the last, between ASCII
    // runs of varying length so that each position of the four-unit fast path is met.
    QString text;
    for (char32_t c = 0; c < 0x30000; ++c) {
        // Surrogate code units are no scalar values on their own, so they are left out here and
        // tested separately below.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        // At every seventh code point, c % 5 ASCII letters go in first. For example c = 7 gives 2,
        // c = 14 gives 4, c = 21 gives 1 and c = 35 gives 0.
        if (c % 7 == 0)
            text += QString(int(c % 5), u'a');
        text += QString::fromUcs4(&c, 1);
    }
    // The first and last code points of the highest planes used here, beyond the loop's range.
    text += QString::fromUcs4(U"\U000E0001\U0010FFFF");

    // QString stores its UTF-16 units as ushort, so they are viewed as char16_t for Encode.
    const std::string bytes = platform::Encode(
        {reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())},
        platform::kUtf8CodePage);

    QCOMPARE(QByteArray::fromStdString(bytes), text.toUtf8());
    // Text without lone surrogates must also pass the encodability check.
    QVERIFY(platform::CanEncode(
        {reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())},
        platform::kUtf8CodePage));
}

void SwitchFileWriterTest::encodesLoneSurrogatesAsReplacement_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    // The literal is split so that "cdefg" is not read as part of the preceding hex escape.
    QTest::newRow("high then ASCII") << "ab" + QString(high) + "cdefg"
                                     << QByteArray("ab\xEF\xBF\xBD"
                                                   "cdefg");
    QTest::newRow("low alone") << "x" + QString(low) << QByteArray("x\xEF\xBF\xBD");
    QTest::newRow("high at the end") << "abcd" + QString(high) << QByteArray("abcd\xEF\xBF\xBD");
    // The first high surrogate has no low one after it and becomes one replacement. The second
    // high surrogate pairs with the low one and becomes a single four-byte sequence.
    QTest::newRow("two highs then a low")
        << QString(high) + high + low << QByteArray("\xEF\xBF\xBD\xF0\x9F\x98\x80");
    // A low surrogate before a high one forms no pair, so each becomes its own replacement.
    QTest::newRow("low before high")
        << QString(low) + high << QByteArray("\xEF\xBF\xBD\xEF\xBF\xBD");
}

void SwitchFileWriterTest::encodesLoneSurrogatesAsReplacement()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    OutputLineList lines;
    lines.Add(u"MohoSwitch1");
    // The surrogates go in the viseme part of a record, between the "1 " and the line end.
    lines.AddRecord(u"1", text);
    const QString path = dir.filePath(QStringLiteral("take.dat"));

    lines.SaveToFile(path);

    QCOMPARE(ReadAll(path), kBom + "MohoSwitch1\r\n1 " + bytes + "\r\n");
    // What the check of a block reports as written as a substitute.
    QVERIFY(!platform::CanEncode(
        {reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())}));
}

void SwitchFileWriterTest::listsWrittenOneAfterTheOther_data()
{
    QTest::addColumn<QList<QStringList>>("parts");
    QTest::newRow("one") << QList<QStringList>{{"MohoSwitch1", "1 Rest"}};
    QTest::newRow("two") << QList<QStringList>{{"MohoSwitch1", "1 Rest"}, {"2 AH", "3 G"}};
    // Empty lists at the start, in the middle and at the end must add nothing to the file.
    QTest::newRow("empty ones first and between")
        << QList<QStringList>{{}, {"MohoSwitch1"}, {}, {"1 x"}, {}};
    QTest::newRow("Latin-1 between ASCII")
        << QList<QStringList>{{"MohoSwitch1", "1 a"}, {QStringLiteral("2 caf\u00E9")}, {"3 b"}};
    QTest::newRow("beyond Latin-1")
        << QList<QStringList>{{"MohoSwitch1"}, {QString::fromUtf8("1 Рот \xF0\x9F\x98\x80")}};
}

void SwitchFileWriterTest::listsWrittenOneAfterTheOther()
{
    // The same file as one list holding all the lines.
    QFETCH(QList<QStringList>, parts);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList all;
    for (const QStringList& part : parts)
        all += part;
    const QString wholePath = dir.filePath(QStringLiteral("whole.dat"));
    // A single list holding every line gives the reference bytes.
    ListOf<char16_t>(all).SaveToFile(wholePath);
    const QByteArray whole = ReadAll(wholePath);

    std::vector<OutputLineList> lists;
    for (const QStringList& part : parts)
        lists.push_back(ListOf<char16_t>(part));
    const QString path = dir.filePath(QStringLiteral("parts.dat"));
    // The static overload writes the lists in order into one file.
    OutputLineList::SaveToFile(path, lists);
    QCOMPARE(ReadAll(path), whole);

    // Byte lists can hold only Latin-1 text, so the byte variant runs only for such rows.
    if (!IsLatin1(all))
        return;
    std::vector<ByteOutputLineList> byteLists;
    for (const QStringList& part : parts)
        byteLists.push_back(ListOf<char>(part));
    const QString bytePath = dir.filePath(QStringLiteral("byte-parts.dat"));
    ByteOutputLineList::SaveToFile(bytePath, byteLists);
    QCOMPARE(ReadAll(bytePath), whole);
}

void SwitchFileWriterTest::failuresReportAndLeaveDisk_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<QString>("target");    // below the temporary folder unless absolute
    QTest::addColumn<bool>("relative");     // handed over relative to the working folder
    QTest::addColumn<QString>("message");   // %1: the target's full path
    QTest::addColumn<QByteArray>("result"); // the target's bytes afterwards; null: disk unchanged

    const QString cannot = QStringLiteral("Cannot create file \"%1\". ");
    // Each message ends in the system's error text. %1 is replaced by the full path below.
    QTest::newRow("missing folder") << Before::Nothing << "missing/take.dat" << false
                                    << cannot + "No such file or directory" << QByteArray();
    QTest::newRow("missing folder, relative name")
        << Before::Nothing << "missing/take.dat" << true << cannot + "No such file or directory"
        << QByteArray();
    QTest::newRow("read-only file") << Before::ReadOnlyFile << "take.dat" << false
                                    << cannot + "Permission denied" << QByteArray();
    QTest::newRow("folder as target") << Before::FolderInTheWay << "take.dat" << false
                                      << cannot + "Is a directory" << QByteArray();
    QTest::newRow("path through a regular file")
        << Before::RegularFileAsFolder << "notes.txt/take.dat" << false
        << cannot + "Not a directory" << QByteArray();
    // An absolute target outside the temporary folder. Writing to it fails, and the folder itself
    // must stay unchanged.
    QTest::newRow("device full") << Before::Nothing << "/dev/full" << false << "Stream write error"
                                 << QByteArray();
    // kBom plus "MohoSwi" is 10 bytes, and the limit below is set to that size, so exactly these
    // bytes remain in the file.
    QTest::newRow("file size limit in the middle of the text")
        << Before::SmallFileSizeLimit << "take.dat" << false << "Stream write error"
        << kBom + "MohoSwi";
}

void SwitchFileWriterTest::failuresReportAndLeaveDisk()
{
    // When permission checks do not apply in this process, the row is run again through
    // unprivileged::RerunCurrentRow, and its log is shown if that fails.
    if (!unprivileged::PermissionsApply()) {
        QString log;
        QVERIFY2(unprivileged::RerunCurrentRow(log), qPrintable(log));
        return;
    }
    QFETCH(Before, before);
    QFETCH(QString, target);
    QFETCH(bool, relative);
    QFETCH(QString, message);
    QFETCH(QByteArray, result);

    QTemporaryDir dir(unprivileged::TempTemplate());
    QVERIFY(dir.isValid());
    // Absolute targets such as /dev/full are used as they are.
    const QString fullPath = QDir::isAbsolutePath(target) ? target : dir.filePath(target);
    switch (before) {
    case Before::ReadOnlyFile:
        QVERIFY(WriteAll(fullPath, "old content"));
        // Read permission only for owner and group, so opening the file for writing is refused.
        QVERIFY(QFile::setPermissions(fullPath, QFile::ReadOwner | QFile::ReadGroup));
        break;
    case Before::FolderInTheWay:
        // The target name becomes a folder with a file inside. The snapshot would then show if the
        // folder were removed or emptied.
        QVERIFY(QDir(dir.path()).mkpath(target));
        QVERIFY(WriteAll(fullPath + "/inside.txt", "kept"));
        break;
    case Before::RegularFileAsFolder:
        // A regular file where the target path expects a folder.
        QVERIFY(WriteAll(dir.filePath(QStringLiteral("notes.txt")), "notes"));
        break;
    case Before::Nothing:
    case Before::SmallFileSizeLimit:
        break;
    }
    // Taken before saving. Failed saves are compared against it afterwards.
    const QMap<QString, QByteArray> disk = Snapshot(dir.path());
    OutputLineList lines;
    lines.Add(u"MohoSwitch1");
    lines.AddRecord(u"1", u"Rest");

    QString error, byteError;
    {
        const QString workingDir = QDir::currentPath();
        // With the temporary folder current, the relative target resolves inside it. The expected
        // message still names the full path.
        if (relative)
            QVERIFY(QDir::setCurrent(dir.path()));
        const bool limited = before == Before::SmallFileSizeLimit;
        // The limit is sized from the expected bytes, 10 for the size-limit row, and is held only
        // inside this block.
        const std::optional<FileSizeLimit> limit =
            limited ? std::make_optional<FileSizeLimit>(result.size()) : std::nullopt;
        error = SaveError(lines, relative ? target : fullPath);
        // The byte list is saved to the same target, so its message can be compared with the text
        // list's message.
        byteError = SaveError(HeaderAndRecordAsBytes(), relative ? target : fullPath);
        // The working folder is restored before any comparison can end the test early.
        QDir::setCurrent(workingDir);
    }

    QCOMPARE(error, QString(message).replace(QStringLiteral("%1"), fullPath));
    QCOMPARE(byteError, error);
    // A null result means nothing under the temporary folder may change. Otherwise the target must
    // hold exactly the expected bytes.
    if (result.isNull()) {
        QCOMPARE(Snapshot(dir.path()), disk);
    } else {
        QCOMPARE(ReadAll(fullPath), result);
    }
}

void SwitchFileWriterTest::nameWithNulCreatesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    OutputLineList lines;
    lines.Add(u"MohoSwitch1");

    // A NUL character in the middle of the name.
    const QString error =
        SaveError(lines, dir.filePath(QStringLiteral("take")) + QChar(0) + ".dat");

    // Only the start of the message is checked, because the name is shown as it was given, NUL
    // included.
    QVERIFY2(error.startsWith(QStringLiteral("Cannot create file \"")), qPrintable(error));
    // No file was created under any part of the name.
    QVERIFY(QDir(dir.path()).isEmpty());
}

QTEST_GUILESS_MAIN(SwitchFileWriterTest)
#include "tst_switchfilewriter.moc"
