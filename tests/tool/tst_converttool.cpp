/*
 * Runs the built orvalen-convert binary through RunTool and, for each case, checks its exit
 * status, its standard output and error, and the files it leaves in a temporary folder. init()
 * gives each test a fresh QTemporaryDir. The data functions build sources, options and expected
 * output files, and the test functions write those sources to disk, start the tool and compare the
 * results. The large sources all depend on LargeRows, which fixes one row count for the whole run,
 * so LargeBlock, LargeTimesBlock and LargeBlockFile describe the same rows. Several tests make the
 * temporary folder the current directory, so relative names given to the tool resolve there.
 */
#include "SwitchFiles.h"
#include "TestFiles.h"
#include "TestText.h"
#include "ToolProcess.h"

#include "convert/Thresholds.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

// orvalen-convert as a process: its command line, exit status, what it prints and what it
// leaves on disk.
namespace {

// The small source used by most tests: tab-separated rows with CRLF breaks. Under the default
// rounding its frames 2.5, 3.5 and 12.75 become 2, 4 and 13, halves going to even as options_data
// expects. Its values 3, 14 and 15 give EE, OO and nothing with the default mapping.
const QByteArray kBlock = "Time Remap\r\n\tFrame\tseconds\t\r\n\t2.5\t3\t\r\n\t3.5\t14\t\r\n"
                          "\t12.75\t15\t\r\n";
// The first line on standard error of every failed conversion; conversionFails and standardStreams
// expect the reason line right after it.
const QByteArray kErrorSource = "Error Source!\n";
// What follows the reason of a usage error.
const QByteArray kUsage = "Usage: orvalen-convert [options] SOURCE OUTPUT\n"
                          "       orvalen-convert [options] --output-dir DIR SOURCE...\n"
                          "       orvalen-convert --check [options] SOURCE [OUTPUT]\n"
                          "       orvalen-convert --check [options] --output-dir DIR SOURCE...\n"
                          "Run \"orvalen-convert --help\" for the options.\n";

// The large expected files index this by value i % 15, so it must hold at least 15 entries.
const QList<QByteArray> kDefaultVisemes = DefaultVisemes();

// The rows of the large blocks: enough that a block, even with one-byte line breaks, lies a
// quarter past every size from which the tool reads a file, breaks text and converts rows in
// two halves (Thresholds.h), so that the rows named for halves reach those branches.
int LargeRows()
{
    // Computed once, on the first call, so every large block and its expected file use the same
    // row count within one test run.
    static const int rows = [] {
        // Scaling by 5/4 puts the target a quarter beyond the larger of the character threshold
        // and the combined byte threshold.
        const qint64 past =
            std::max<qint64>({kSideBySideCharacters, kSideBySideBytes + kPieceBytes}) * 5 / 4;
        qint64 size = 0;
        int i = 0;
        // Rows keep being added until both conditions hold: the estimated size has reached past,
        // and there are at least twice kSideBySideRows rows, so each half holds at least
        // kSideBySideRows of them.
        for (; size < past || i < 2 * kSideBySideRows; ++i)
            size += 5 + QByteArray::number(i).size() + QByteArray::number(i % 15).size();
        // i is the first count for which the loop condition failed, which makes it the number of
        // rows.
        return i;
    }();
    return rows;
}

// A block of rows past the sizes from which text is broken and rows are converted in two
// halves: frame i, value i % 15, each line ending in lineBreak; bad >= 0 makes row bad's
// frame unreadable.
QByteArray LargeBlock(const QByteArray& lineBreak, int bad = -1)
{
    // The two header lines come first, so row i sits on line i + 3 of the source; conversionFails
    // relies on this for the line number in its expected message.
    QByteArray block = "Time Remap" + lineBreak + "\tFrame\tseconds\t" + lineBreak;
    // Frame numbers run from 0 to LargeRows() - 1, and values repeat every 15 rows. With bad = 7,
    // that row reads a tab, "bad7", a tab, "7", a tab and the line break.
    for (int i = 0; i < LargeRows(); ++i) {
        block += '\t' + (i == bad ? "bad" : QByteArray()) + QByteArray::number(i) + '\t' +
                 QByteArray::number(i % 15) + '\t' + lineBreak;
    }
    return block;
}
// A large source whose first half (up to the first LF after its middle byte) ends with the
// marker line, or with the line after it when frameLineToo. The lines before the marker are
// broken by lone CRs only, so that the first piece read runs up to there.
QByteArray MarkerAtTheMiddle(bool frameLineToo, QList<QByteArray>& records)
{
    QByteArray head;
    // The head repeats one line ended by a lone CR until it reaches the loop's size bound; it
    // holds no LF, so the first LF in the source is the marker's own.
    while (head.size() < 600000)
        head += "\tUnits Per Second\t24\r";
    const QByteArray marker = "Time Remap\n", frameLine = "\tFrame\tseconds\t\n";
    // middle is the index of the source's middle byte. Without frameLineToo it lies 5 bytes into
    // "Time Remap\n", so the first LF from there ends the marker. With frameLineToo it lies 8
    // bytes into the frame line, past the marker's 11 bytes, so the first LF from there ends the
    // frame line.
    const qsizetype middle = head.size() + (frameLineToo ? marker.size() + 8 : 5);
    // Chosen so that head, marker, frame line and rows add up to exactly 2 * middle bytes.
    const qsizetype rowsSize = 2 * middle - head.size() - marker.size() - frameLine.size();
    QByteArray rows;
    // Each row is far shorter than 40 bytes, so the loop stops with rows still short of rowsSize,
    // and the padding below gets a positive length. Each record pairs the frame with the default
    // viseme for i % 15.
    for (int i = 0; rows.size() < rowsSize - 40; ++i) {
        rows += '\t' + QByteArray::number(i) + '\t' + QByteArray::number(i % 15) + "\t\n";
        records << QByteArray::number(i) + ' ' + kDefaultVisemes[i % 15];
    }
    // Fills rows to exactly rowsSize with tabs and one LF; it adds no record to the expected file.
    rows += QByteArray(rowsSize - rows.size() - 1, '\t') + '\n'; // no fields
    // Every row starts after head + 27 bytes, which is past middle in both cases, so all rows fall
    // in the second half.
    return head + marker + frameLine + rows;
}

// LargeBlock's rows with each value i % 15 given as the time of that frame at 24 per second.
QByteArray LargeTimesBlock()
{
    QByteArray block = "Time Remap\n\tFrame\tseconds\t\n";
    // Each value is (i % 15) / 24 written with 9 significant digits, so multiplying by 24 gives
    // back i % 15 after rounding. For i = 1, 0.0416666667 × 24 is 1.0000000008, which rounds to 1.
    for (int i = 0; i < LargeRows(); ++i) {
        block += '\t' + QByteArray::number(i) + '\t' + QByteArray::number((i % 15) / 24.0, 'g', 9) +
                 "\t\n";
    }
    return block;
}

// The expected output for every large block that converts cleanly: one record per row, frame i
// with the default viseme for value i % 15, handed to SwitchFileBytes.
QByteArray LargeBlockFile()
{
    QList<QByteArray> records;
    for (int i = 0; i < LargeRows(); ++i)
        records << QByteArray::number(i) + ' ' + kDefaultVisemes[i % 15];
    return SwitchFileBytes(records);
}

} // namespace

// Each private slot is a Qt Test function, and a slot named X_data supplies the rows that X runs
// once each.
class ConvertToolTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function runs, so each one starts in an empty temporary
    // folder.
    void init();
    void sampleGivesTheExpectedFile();
    void options_data();
    void options();
    void startFrameRejected_data();
    void startFrameRejected();
    void conversionFails_data();
    void conversionFails();
    void writerFailsAfterCreating();
    void decimalSeparatorRejected_data();
    void decimalSeparatorRejected();
    void usageError_data();
    void usageError();
    void helpAndVersion();
    void standardStreams_data();
    void standardStreams();

private:
    // The absolute path of name inside the current test's temporary folder.
    QString Path(const char* name) const { return dir_->filePath(QString::fromUtf8(name)); }
    // Replaced in init; the previous QTemporaryDir removes its folder and contents when it is
    // destroyed.
    std::unique_ptr<QTemporaryDir> dir_;
};

void ConvertToolTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    // A folder that cannot be created fails the test at once, since every later path lies inside
    // it.
    QVERIFY(dir_->isValid());
}

void ConvertToolTest::sampleGivesTheExpectedFile()
{
    // Converts the bundled sample into a file named "take", which has no extension.
    const ToolRun run =
        RunTool({QStringLiteral(ORVALEN_TEST_DATA "/time-remap-24fps.txt"), Path("take")});
    // A successful run prints nothing on either stream.
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err, QByteArray());
    // Written exactly where asked: the default extension belongs to the save dialog.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{"take"});
    // Compared byte for byte with the stored expected file.
    QCOMPARE(ReadAll(Path("take")),
             ReadAll(QStringLiteral(ORVALEN_TEST_DATA "/time-remap-24fps.expected.dat")));
}

void ConvertToolTest::options_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("mapping"); // written to a file for --mapping when not empty
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QByteArray>("expected");

    const QString c = QStringLiteral("C.UTF-8");
    QTest::newRow("defaults: rounded, not shifted, default mapping")
        << kBlock << QStringList() << QByteArray() << c << SwitchFile({"2 EE", "4 OO", "13 "});
    // Frame 1 of the source lands on the start frame, so the shift is start - 1: frames 2, 4 and
    // 13 become 11, 13 and 22.
    QTest::newRow("--start 10 shifts by 9")
        << kBlock << QStringList{"--start", "10"} << QByteArray() << c
        << SwitchFile({"11 EE", "13 OO", "22 "});
    // A negative start shifts by -5, so 2 becomes -3 and 13 becomes 8; -4 must be taken as the
    // value of --start.
    QTest::newRow("--start -4 is a value, not an option")
        << kBlock << QStringList{"--start", "-4"} << QByteArray() << c
        << SwitchFile({"-3 EE", "-1 OO", "8 "});
    QTest::newRow("--start=-4, the value after =")
        << kBlock << QStringList{"--start=-4"} << QByteArray() << c
        << SwitchFile({"-3 EE", "-1 OO", "8 "});
    // The options are the same as in the row above; options() recognises this row by its tag and
    // passes the options after the two file names.
    QTest::newRow("options after the files")
        << kBlock << QStringList{"--start", "10"} << QByteArray() << c
        << SwitchFile({"11 EE", "13 OO", "22 "});
    // A start made only of blanks leaves the frames as they are with no --start at all.
    QTest::newRow("--start of blanks does not shift")
        << kBlock << QStringList{"--start", "  "} << QByteArray() << c
        << SwitchFile({"2 EE", "4 OO", "13 "});
    // The frames are written as they stand in the source, so the --start given has no effect.
    QTest::newRow("--keep-frames copies the frame, start unused")
        << kBlock << QStringList{"--keep-frames", "--start", "10"} << QByteArray() << c
        << SwitchFile({"2.5 EE", "3.5 OO", "12.75 "});
    // The mapping file mixes CR, LF and CRLF breaks and defines 3 twice, and 15 maps to UTF-8
    // text. The expected file shows the first definition of 3 taking effect.
    QTest::newRow("--mapping broken like the memo, first match wins")
        << kBlock << QStringList() << QByteArray("3=first\r14=x\n3=second\r\n15=\xC3\xA9t\xC3\xA9")
        << c << SwitchFile({"2 first", "4 x", "13 \xC3\xA9t\xC3\xA9"});
    // A "-" line stands where the frame header usually is, and each row splits frame and value at
    // a blank.
    const QByteArray presetBlock = "Time Remap\n-\n1 0\n2 3\n3 8\n4 9\n";
    QTest::newRow("--preset default, the rows without --mapping")
        << presetBlock << QStringList{"--preset", "default"} << QByteArray() << c
        << SwitchFile({"1 Rest", "2 EE", "3 R", "4 S"});
    QTest::newRow("--preset preston-blair")
        << presetBlock << QStringList{"--preset", "preston-blair"} << QByteArray() << c
        << SwitchFile({"1 rest", "2 O", "3 WQ", "4 etc"});
    // Rhubarb gives nothing for value 9, so the last record ends after its frame.
    QTest::newRow("--preset rhubarb, 9 beyond its rows")
        << presetBlock << QStringList{"--preset=rhubarb"} << QByteArray() << c
        << SwitchFile({"1 X", "2 C", "3 H", "4 "});
    QTest::newRow("--preset empty") << presetBlock << QStringList{"--preset", "empty"}
                                    << QByteArray() << c << SwitchFile({"1 ", "2 ", "3 ", "4 "});
    // A non-ASCII first line leaves the preset results unchanged.
    QTest::newRow("--preset rhubarb, source beyond ASCII")
        << "caf\xC3\xA9\n" + presetBlock << QStringList{"--preset", "rhubarb"} << QByteArray() << c
        << SwitchFile({"1 X", "2 C", "3 H", "4 "});
    // Values that are times: each looked up as its frame at N frames per second.
    const QByteArray times = "Time Remap\n-\n1 0\n2 0.0416667\n3 0.125\n4 0.3\n5 x\n6 3\n";
    // Without --value-fps the values are looked up as text: "0" and "3" match keys, while
    // "0.0416667" and "0.125" do not.
    QTest::newRow("values that are times, looked up as they stand")
        << times << QStringList() << QByteArray() << c
        << SwitchFile({"1 Rest", "2 ", "3 ", "4 ", "5 ", "6 EE"});
    // At 24 per second the values 0.0416667, 0.125 and 0.3 become 1.0000008, 3 and 7.2, which
    // round to 1, 3 and 7. "x" stays unmatched, and 3 becomes 72, which the default mapping leaves
    // empty.
    QTest::newRow("--value-fps 24")
        << times << QStringList{"--value-fps", "24"} << QByteArray() << c
        << SwitchFile({"1 Rest", "2 AH", "3 EE", "4 O", "5 ", "6 "});
    // At 2 per second, 1.25 and 1.75 are 2.5 and 3.5, which round to even 2 and 4.
    QTest::newRow("--value-fps=2, halves to even")
        << QByteArray("Time Remap\n-\n1 1.25\n2 1.75\n") << QStringList{"--value-fps=2"}
        << QByteArray() << c << SwitchFile({"1 G", "2 FV"});
    // 0.1001 × 29.97 is 2.999997, which rounds to 3 and maps to EE.
    QTest::newRow("--value-fps 29.97")
        << QByteArray("Time Remap\n-\n1 0.1001\n") << QStringList{"--value-fps", "29.97"}
        << QByteArray() << c << SwitchFile({"1 EE"});
    // With "," as the separator, "0,125" is 0.125 and gives frame 3, while "0.125" maps to
    // nothing.
    QTest::newRow("--value-fps 24, a comma under --decimal-separator")
        << QByteArray("Time Remap\n-\n1 0,125\n2 0.125\n")
        << QStringList{"--value-fps", "24", "--decimal-separator", ","} << QByteArray() << c
        << SwitchFile({"1 EE", "2 "});
    // An fps of " 24 ", with blanks around it, is accepted. The mapping's keys 1 and 3 are reached
    // by the values 0.0416667 and 0.125.
    QTest::newRow("--value-fps 24 with a mapping file beyond ASCII")
        << times << QStringList{"--value-fps", " 24 "} << QByteArray("1=\xC3\xA9\n3=three") << c
        << SwitchFile({"1 ", "2 \xC3\xA9", "3 three", "4 ", "5 ", "6 "});
    // Exact products, where binary floating point gives 57, 55, 61, 57 and 57.
    const QByteArray halves = "54=even\n55=odd\n57=odd\n58=up\n61=odd\n62=up\n";
    // Halves round to even on the exact decimal product: 57.5 becomes 58 ("up") and 54.5 becomes
    // 54 ("even").
    QTest::newRow("--value-fps 25: 2.3 and 2.18 are 57.5 and 54.5")
        << QByteArray("Time Remap\n-\n1 2.3\n2 2.18\n") << QStringList{"--value-fps", "25"}
        << halves << c << SwitchFile({"1 up", "2 even"});
    QTest::newRow("--value-fps 30: 2.05 is 61.5")
        << QByteArray("Time Remap\n-\n1 2.05\n") << QStringList{"--value-fps", "30"} << halves << c
        << SwitchFile({"1 up"});
    QTest::newRow("--value-fps 100: 0.575 is 57.5")
        << QByteArray("Time Remap\n-\n1 0.575\n") << QStringList{"--value-fps", "100"} << halves
        << c << SwitchFile({"1 up"});
    QTest::newRow("--value-fps 12.5: 4.6 is 57.5")
        << QByteArray("Time Remap\n-\n1 4.6\n") << QStringList{"--value-fps", "12.5"} << halves << c
        << SwitchFile({"1 up"});
    // Every value of LargeTimesBlock returns to i % 15 at 24 per second, so the expected file is
    // the same as for LargeBlock.
    QTest::newRow("--value-fps 24, large") << LargeTimesBlock() << QStringList{"--value-fps", "24"}
                                           << QByteArray() << c << LargeBlockFile();
    // "12,5" is 12.5, which rounds to even 12.
    QTest::newRow("--decimal-separator ,")
        << QByteArray("Time Remap\n-\n12,5 0\n") << QStringList{"--decimal-separator", ","}
        << QByteArray() << c << SwitchFile({"12 Rest"});
    // With no separator given, the decimal comma of the de_DE locale is used.
    QTest::newRow("separator from the locale")
        << QByteArray("Time Remap\n-\n12,5 0\n") << QStringList() << QByteArray()
        << QStringLiteral("de_DE.UTF-8") << SwitchFile({"12 Rest"});
    // "13k5" is 13.5, which rounds to 14.
    QTest::newRow("--decimal-separator k")
        << QByteArray("Time Remap\n-\n12k5 0\n13k5 1\n") << QStringList{"--decimal-separator", "k"}
        << QByteArray() << c << SwitchFile({"12 Rest", "14 AH"});
    // The separator is two bytes in UTF-8, and -13.5 rounds to even -14.
    QTest::newRow("--decimal-separator U+066B")
        << QByteArray("Time Remap\n-\n12\xD9\xAB"
                      "5 0\n-13\xD9\xAB"
                      "5 1\n")
        << QStringList{"--decimal-separator", QString::fromUtf8("\xD9\xAB")} << QByteArray() << c
        << SwitchFile({"12 Rest", "-14 AH"});
    // An explicit "." wins over the comma of de_DE.
    QTest::newRow("--decimal-separator overrides the locale")
        << QByteArray("Time Remap\n-\n12.5 0\n") << QStringList{"--decimal-separator", "."}
        << QByteArray() << QStringLiteral("de_DE.UTF-8") << SwitchFile({"12 Rest"});
    // The array holds a NUL, so the row below builds its QByteArray from sizeof - 1 bytes:
    // everything except the terminating NUL.
    static const char kBreaks[] = "Time Remap\r-\n1 0\r2\0 1\n3 2\xE2\x80\xA9"
                                  "4 3\r\n";
    // Rows are separated by CR, LF, U+2029 and CRLF, and "2 1" still reads as frame 2 once its NUL
    // is gone.
    QTest::newRow("lone CR and lone LF break lines, NULs dropped, U+2029 breaks")
        << QByteArray(kBreaks, sizeof kBreaks - 1) << QStringList() << QByteArray() << c
        << SwitchFile({"1 Rest", "2 AH", "3 G", "4 EE"});
    // The final row has no line break after it, yet it still gives a record.
    QTest::newRow("last row without a line break is kept")
        << QByteArray("Time Remap\n-\n1 0\n2 1") << QStringList() << QByteArray() << c
        << SwitchFile({"1 Rest", "2 AH"});
    QTest::newRow("UTF-8 signature is no part of the first line")
        << QByteArray("\xEF\xBB\xBFTime Remap\n-\n1 0\n") << QStringList() << QByteArray() << c
        << SwitchFile({"1 Rest"});
    // The mapping's keys are U+00A0 and U+FFFD in UTF-8. The first matches the field as it stands;
    // the second matches the replacement for the lone 0xFF byte.
    QTest::newRow("U+00A0 belongs to a field; bad UTF-8 becomes U+FFFD")
        << QByteArray("Time Remap\n-\n1 \xC2\xA0\n2 \xFF\n") << QStringList()
        << QByteArray("\xC2\xA0=nbsp\n\xEF\xBF\xBD=bad") << c << SwitchFile({"1 nbsp", "2 bad"});
    QTest::newRow("empty source: header only")
        << QByteArray() << QStringList() << QByteArray() << c << SwitchFile({});

    // Files that are all ASCII are converted as bytes, others as UTF-16: the same file.
    QTest::newRow("ASCII with lone CRs only")
        << QByteArray("Time Remap\r-\r1 0\r2.5\t3\r\r7 7\r") << QStringList() << QByteArray() << c
        << SwitchFile({"1 Rest", "2 EE", "7 O"});
    // The leading, inner and trailing NULs are dropped, so the rows parse as if the NULs were
    // absent.
    static const char kAsciiNuls[] = "\0Time Remap\n-\n1\0 0\n2 1\0\n\0";
    QTest::newRow("ASCII with NULs")
        << QByteArray(kAsciiNuls, sizeof kAsciiNuls - 1) << QStringList() << QByteArray() << c
        << SwitchFile({"1 Rest", "2 AH"});
    // The signature does not become part of the first key, so "3" still matches.
    QTest::newRow("ASCII mapping after a UTF-8 signature")
        << kBlock << QStringList()
        << QByteArray("\xEF\xBB\xBF"
                      "3=sig\r\n14=x")
        << c << SwitchFile({"2 sig", "4 x", "13 "});
    // A non-ASCII comment line before kBlock gives the same records as kBlock alone.
    QTest::newRow("e acute in a comment line")
        << QByteArray("Caf\xC3\xA9 take\r\n") + kBlock << QStringList() << QByteArray() << c
        << SwitchFile({"2 EE", "4 OO", "13 "});
    // The expected records show the value é matching the mapping key É, and e matching e.
    QTest::newRow("e acute in a value, capital in the mapping")
        << QByteArray("Time Remap\n-\n1 \xC3\xA9\n2 e\n") << QStringList()
        << QByteArray("\xC3\x89=acute\ne=plain") << c << SwitchFile({"1 acute", "2 plain"});
    // No key exists for é, so its row maps to nothing while the ASCII key still matches.
    QTest::newRow("source beyond ASCII, mapping ASCII")
        << QByteArray("Time Remap\n-\n1 3\n2 \xC3\xA9\n") << QStringList() << QByteArray("3=three")
        << c << SwitchFile({"1 three", "2 "});
    // Read as UTF-8 first, then NULs dropped: a NUL inside a broken sequence leaves two
    // replacement characters, whatever else the file holds.
    static const char kBrokenSequence[] = "Time Remap\n-\n1 0\n\xC3\0\xA9 0\n";
    static const char kBrokenAfterNul[] = "Time Remap\n-\n1\0 0\n\xC3\0\xA9 0\n";
    // With the frames kept, the two replacement characters appear as they are, as the frame of the
    // second record.
    QTest::newRow("NUL inside a broken UTF-8 sequence")
        << QByteArray(kBrokenSequence, sizeof kBrokenSequence - 1) << QStringList{"--keep-frames"}
        << QByteArray() << c << SwitchFile({"1 Rest", "\xEF\xBF\xBD\xEF\xBF\xBD Rest"});
    QTest::newRow("NUL inside a broken UTF-8 sequence, after another NUL")
        << QByteArray(kBrokenAfterNul, sizeof kBrokenAfterNul - 1) << QStringList{"--keep-frames"}
        << QByteArray() << c << SwitchFile({"1 Rest", "\xEF\xBF\xBD\xEF\xBF\xBD Rest"});

    // Large files: read, broken and converted in halves.
    QTest::newRow("large, ASCII") << LargeBlock("\r\n") << QStringList() << QByteArray() << c
                                  << LargeBlockFile();
    QTest::newRow("large, ASCII after a UTF-8 signature")
        << "\xEF\xBB\xBF" + LargeBlock("\n") << QStringList() << QByteArray() << c
        << LargeBlockFile();
    // Only lone CRs break these lines, across the whole large file.
    QTest::newRow("large, lone CRs")
        << LargeBlock("\r") << QStringList() << QByteArray() << c << LargeBlockFile();
    QTest::newRow("large, e acute in a comment line")
        << "Caf\xC3\xA9\r\n" + LargeBlock("\r\n") << QStringList() << QByteArray() << c
        << LargeBlockFile();
    // A trailing é with no line break makes the file non-ASCII without adding a row.
    QTest::newRow("large, e acute last") << LargeBlock("\r\n") + "\xC3\xA9" << QStringList()
                                         << QByteArray() << c << LargeBlockFile();
    // Each of the two cut points is tried with and without --keep-frames; the frames are whole
    // numbers, so both runs expect the same file.
    for (const bool frameLineToo : {false, true}) {
        QList<QByteArray> records;
        const QByteArray source = MarkerAtTheMiddle(frameLineToo, records);
        const char* const next = frameLineToo ? " and the next" : "";
        QTest::addRow("large, first half ends with the marker line%s", next)
            << source << QStringList() << QByteArray() << c << SwitchFileBytes(records);
        QTest::addRow("large, first half ends with the marker line%s, frames kept", next)
            << source << QStringList{"--keep-frames"} << QByteArray() << c
            << SwitchFileBytes(records);
    }
}

void ConvertToolTest::options()
{
    QFETCH(QByteArray, source);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, mapping);
    QFETCH(QString, locale);
    QFETCH(QByteArray, expected);
    QVERIFY(WriteAll(Path("source.txt"), source));
    if (!mapping.isEmpty()) {
        QVERIFY(WriteAll(Path("mapping.txt"), mapping));
        // The mapping file is appended after any options the row already gives.
        options << QStringLiteral("--mapping") << Path("mapping.txt");
    }
    // Being longer than any expected output, this file shows that the tool replaces it entirely: a
    // leftover tail would fail the last compare.
    QVERIFY(WriteAll(Path("out.dat"), "an older and longer file than the new one"));

    const QStringList files{Path("source.txt"), Path("out.dat")};
    const bool after = QByteArray(QTest::currentDataTag()) == "options after the files";
    // The locale reaches the tool through LC_ALL in RunTool.
    const ToolRun run = RunTool(after ? files + options : options + files, locale);

    // Standard error is compared first, so a failing run reports its message.
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(ReadAll(Path("out.dat")), expected);
}

void ConvertToolTest::startFrameRejected_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("word, new file")
        << "abc" << QByteArray("'abc' is not a valid integer value.\n") << false;
    QTest::newRow("decimal, existing file")
        << "1.5" << QByteArray("'1.5' is not a valid integer value.\n") << true;
    QTest::newRow("trailing blank")
        << "25 " << QByteArray("'25 ' is not a valid integer value.\n") << true;
    // Text beyond ASCII is quoted back in UTF-8.
    QTest::newRow("text beyond ASCII quoted in UTF-8")
        << QStringLiteral("\u00E9") << QByteArray("'\xC3\xA9' is not a valid integer value.\n")
        << false;
}

void ConvertToolTest::startFrameRejected()
{
    QFETCH(QString, start);
    QFETCH(QByteArray, message);
    QFETCH(bool, targetExists);
    // Only these rows create the output beforehand; it must survive unchanged.
    if (targetExists)
        QVERIFY(WriteAll(Path("take.dat"), "old content"));
    // Rejected before anything is read: a missing source does not change the outcome.
    for (const QString& source :
         {QStringLiteral(ORVALEN_TEST_DATA "/time-remap-24fps.txt"), Path("missing.txt")}) {
        // Each source is tried in turn, one real and one missing, with the same outcome expected.
        const ToolRun run = RunTool({QStringLiteral("--start"), start, source, Path("take.dat")});
        // Exit 2 here, unlike the 64 of usage errors and the 1 of failed conversions.
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, message);
        QCOMPARE(run.out, QByteArray());
        // A new output is never created, and an existing one stays.
        QCOMPARE(QFile::exists(Path("take.dat")), targetExists);
        if (targetExists)
            QCOMPARE(ReadAll(Path("take.dat")), QByteArray("old content"));
    }
}

void ConvertToolTest::conversionFails_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("target"); // relative to the temporary folder
    // The line after "Error Source!"; %S, %M and %O stand for the source, mapping and output.
    QTest::addColumn<QString>("reason");
    // A row that fails is told as a compiler tells a line: the source's name and line.
    const QString notAFrame = QStringLiteral(
        "%S:%1: '%2' is not a frame number; correct or remove the row, or give the decimal "
        "separator it uses with --decimal-separator");
    QTest::newRow("a word among good rows")
        << QByteArray("Time Remap\n-\n1 0\nword 3\n2 1\n") << QStringList() << "take.dat"
        << notAFrame.arg(4).arg("word");
    // In the C locale the separator is ".", so "12,5" is no frame.
    QTest::newRow("comma where the separator is a full stop")
        << QByteArray("Time Remap\n-\n12,5 0\n") << QStringList() << "take.dat"
        << notAFrame.arg(3).arg("12,5");
    // conversionFails writes no source for this tag.
    QTest::newRow("source missing")
        << QByteArray() << QStringList() << "take.dat"
        << "SOURCE: cannot open \"%S\": No such file or directory; give a file that you may read";
    // conversionFails passes the temporary folder itself as the source for this tag.
    QTest::newRow("source is a folder")
        << QByteArray() << QStringList() << "take.dat"
        << "SOURCE: cannot open \"%S\": Is a directory; give a file that you may read";
    // A relative name, resolved in the temporary folder that conversionFails makes current, where
    // no such file exists.
    QTest::newRow("mapping missing")
        << QByteArray("Time Remap\n-\n1 0\n") << QStringList{"--mapping", "no-such-mapping.txt"}
        << "take.dat"
        << "MAPPING: cannot open \"no-such-mapping.txt\": No such file or directory; give a "
           "file that you may read";
    QTest::newRow("folder of the output missing")
        << QByteArray("Time Remap\n-\n1 0\n") << QStringList() << "no/such/folder/take.dat"
        << "OUTPUT: cannot create \"%O\": No such file or directory; nothing was written";
    // conversionFails creates "folder" before the run.
    QTest::newRow("output is a folder")
        << QByteArray("Time Remap\n-\n1 0\n") << QStringList() << "folder"
        << "OUTPUT: cannot create \"%O\": Is a directory; nothing was written";
    // Ten rows before the end lies well past the middle of the block.
    const int bad = LargeRows() - 10; // in the second half
    QTest::newRow("large, unreadable frame in the second half")
        << LargeBlock("\n", bad) << QStringList() << "take.dat"
        << notAFrame.arg(bad + 3).arg("bad" + QString::number(bad));
    // The extra é line moves the bad row to line bad + 4 and makes the source non-ASCII.
    QTest::newRow("large, e acute, unreadable frame in the second half")
        << "\xC3\xA9\n" + LargeBlock("\n", bad) << QStringList() << "take.dat"
        << notAFrame.arg(bad + 4).arg("bad" + QString::number(bad));
}

void ConvertToolTest::conversionFails()
{
    QFETCH(QByteArray, source);
    QFETCH(QStringList, options);
    QFETCH(QString, target);
    QFETCH(QString, reason);
    QString sourcePath = Path("source.txt");
    // Two tags change how the source is set up; every other row writes its bytes to source.txt.
    if (QByteArray(QTest::currentDataTag()) == "source is a folder")
        sourcePath = dir_->path();
    else if (QByteArray(QTest::currentDataTag()) != "source missing")
        QVERIFY(WriteAll(sourcePath, source));
    // It is made for the "output is a folder" row but exists in every row, so the listing taken
    // before the runs includes it.
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("folder")));
    // An existing output that a failing run must leave alone.
    QVERIFY(WriteAll(Path("old.dat"), "old content"));
    // Relative names resolve here, and the started tool inherits this directory.
    QVERIFY(QDir::setCurrent(dir_->path()));
    // Hidden entries are included, so a leftover temporary or partial file would show in the
    // compare at the end.
    const QStringList before =
        QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    // Each failure is tried once with the row's target and once over the existing old.dat.
    for (const QString& output : {dir_->filePath(target), Path("old.dat")}) {
        // "folder" and "no/such/folder/take.dat" do not start with "take", so only rows targeting
        // take.dat run twice.
        if (output == Path("old.dat") && !target.startsWith(u"take"))
            continue; // the output itself is what fails
        // The options come first, then the source and the output.
        const ToolRun run = RunTool(QStringList(options) << sourcePath << output);
        QCOMPARE(run.exitCode, 1);
        QString line = reason;
        // The placeholders are replaced with the paths actually passed.
        line.replace(QStringLiteral("%S"), sourcePath).replace(QStringLiteral("%O"), output);
        QCOMPARE(QString::fromUtf8(run.err), QString::fromUtf8(kErrorSource) + line + u'\n');
        QCOMPARE(run.out, QByteArray());
    }
    // The failed runs neither created nor removed any entry.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             before);
    // The existing output still holds its old bytes.
    QCOMPARE(ReadAll(Path("old.dat")), QByteArray("old content"));
}

void ConvertToolTest::writerFailsAfterCreating()
{
    // A full disk: the file is opened, then the write fails.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    QVERIFY(WriteAll(Path("source.txt"), kBlock));
    // /dev/full can be opened, but writes to it fail with "No space left on device".
    const ToolRun run = RunTool({Path("source.txt"), QStringLiteral("/dev/full")});
    QCOMPARE(run.exitCode, 1);
    // The message warns that part of the output may already be on disk.
    QCOMPARE(run.err, kErrorSource + "OUTPUT: cannot write \"/dev/full\": No space left on "
                                     "device; part of it may have been written\n");
    QCOMPARE(run.out, QByteArray());
}

void ConvertToolTest::usageError_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("why"); // after "orvalen-convert: ", before the usage
    const QString s = QStringLiteral("source.txt");
    const QString o = QStringLiteral("take.dat");
    // With no file given, both names are reported missing.
    QTest::newRow("nothing") << QStringList() << "SOURCE and OUTPUT are missing.";
    QTest::newRow("source only") << QStringList{s}
                                 << "OUTPUT is missing (or give --check to check SOURCE only).";
    QTest::newRow("three files") << QStringList{s, o, QStringLiteral("more.dat")}
                                 << "3 files given; give SOURCE and OUTPUT only.";
    QTest::newRow("--check, three files")
        << QStringList{QStringLiteral("--check"), s, o, QStringLiteral("more.dat")}
        << "3 files given; give SOURCE and OUTPUT only.";
    QTest::newRow("--check without a file")
        << QStringList{QStringLiteral("--check")} << "SOURCE is missing.";
    QTest::newRow("unknown option")
        << QStringList{QStringLiteral("--round"), s, o} << "Unknown option 'round'.";
    QTest::newRow("short option") << QStringList{QStringLiteral("-s"), QStringLiteral("1"), s, o}
                                  << "Unknown option 's'.";
    // A word after one dash is split into single-letter options, each of them unknown.
    QTest::newRow("a word after a single dash")
        << QStringList{QStringLiteral("-start"), QStringLiteral("1"), s, o}
        << "Unknown options: s, t, a, r, t.";
    QTest::newRow("--start without its text")
        << QStringList{s, o, QStringLiteral("--start")} << "Missing value after '--start'.";
    QTest::newRow("--mapping without its file")
        << QStringList{s, o, QStringLiteral("--mapping")} << "Missing value after '--mapping'.";
    QTest::newRow("a value for a switch") << QStringList{QStringLiteral("--keep-frames=yes"), s, o}
                                          << "Unexpected value after '--keep-frames'.";
    // --mapping takes s as its file, which leaves s and o as SOURCE and OUTPUT.
    QTest::newRow("--mapping and --preset")
        << QStringList{QStringLiteral("--preset"),
                       QStringLiteral("rhubarb"),
                       QStringLiteral("--mapping"),
                       s,
                       s,
                       o}
        << "--mapping and --preset each give the mapping; give one of them.";
    QTest::newRow("unknown preset")
        << QStringList{QStringLiteral("--preset"), QStringLiteral("Rhubarb"), s, o}
        << "--preset \"Rhubarb\": there is no such preset; give one of default, preston-blair, "
           "rhubarb, empty.";
    QTest::newRow("--value-fps not a number")
        << QStringList{QStringLiteral("--value-fps"), QStringLiteral("fast"), s, o}
        << "--value-fps \"fast\": give the frames per second of the values, a number from 1 to "
           "1000 such as 24 or 29.97.";
    // A comma is refused here even though the values may use one under --decimal-separator.
    QTest::newRow("--value-fps with a comma")
        << QStringList{QStringLiteral("--value-fps=29,97"), s, o}
        << "--value-fps \"29,97\": give the frames per second of the values, a number from 1 to "
           "1000 such as 24 or 29.97.";
    // Zero, 1000.5 and nan each fall outside 1 to 1000.
    QTest::newRow("--value-fps 0")
        << QStringList{QStringLiteral("--value-fps"), QStringLiteral("0"), s, o}
        << "--value-fps \"0\": give the frames per second of the values, a number from 1 to "
           "1000 such as 24 or 29.97.";
    QTest::newRow("--value-fps beyond 1000")
        << QStringList{QStringLiteral("--value-fps"), QStringLiteral("1000.5"), s, o}
        << "--value-fps \"1000.5\": give the frames per second of the values, a number from 1 "
           "to 1000 such as 24 or 29.97.";
    QTest::newRow("--value-fps nan")
        << QStringList{QStringLiteral("--value-fps"), QStringLiteral("nan"), s, o}
        << "--value-fps \"nan\": give the frames per second of the values, a number from 1 to "
           "1000 such as 24 or 29.97.";
    QTest::newRow("--target without --check")
        << QStringList{QStringLiteral("--target"), QStringLiteral("blender"), s, o}
        << "--target goes with --check, whose rules it adds; the export writes the same file for "
           "every program.";
    QTest::newRow("unknown --target")
        << QStringList{QStringLiteral("--check"), QStringLiteral("--target"),
                       QStringLiteral("Blender"), s}
        << "--target \"Blender\": there is no such program; give one of generic, blender, "
           "opentoonz, moho.";
    QTest::newRow("--json without --check") << QStringList{QStringLiteral("--json"), s, o}
                                            << "--json goes with --check, which it "
                                               "prints for.";
    QTest::newRow("--verbose without --check")
        << QStringList{QStringLiteral("--verbose"), s, o}
        << "--verbose goes with --check, which it prints for.";
    QTest::newRow("--quiet with --json")
        << QStringList{QStringLiteral("--check"), QStringLiteral("--quiet"),
                       QStringLiteral("--json"), s}
        << "--quiet prints nothing, --json prints more; give one of them.";
    // Both read "-", which is standard input.
    QTest::newRow("source and mapping both standard input")
        << QStringList{QStringLiteral("--mapping"), QStringLiteral("-"), QStringLiteral("-"), o}
        << "SOURCE and --mapping cannot both read standard input.";
    // Standard input by the names the system gives it: the second reader would get nothing.
    for (const char* name : {"/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"}) {
        // Each name is tried on either side of "-", giving six rows.
        const QString stdinName = QString::fromLatin1(name);
        QTest::addRow("--mapping %s, source -", name)
            << QStringList{QStringLiteral("--mapping"), stdinName, QStringLiteral("-"), o}
            << "SOURCE and --mapping cannot both read standard input.";
        QTest::addRow("--mapping -, source %s", name)
            << QStringList{QStringLiteral("--mapping"), QStringLiteral("-"), stdinName, o}
            << "SOURCE and --mapping cannot both read standard input.";
    }
    // An option of one value given twice: which one was meant is not for the tool to guess.
    QTest::newRow("--start given twice") << QStringList{QStringLiteral("--start"),
                                                        QStringLiteral("10"),
                                                        QStringLiteral("--start"),
                                                        QStringLiteral("2"),
                                                        s,
                                                        o}
                                         << "--start is given 2 times; give it once.";
    // The second --preset is given with "=", and it still counts as a second time.
    QTest::newRow("--preset given twice")
        << QStringList{QStringLiteral("--preset"), QStringLiteral("rhubarb"),
                       QStringLiteral("--preset=empty"), s, o}
        << "--preset is given 2 times; give it once.";
    QTest::newRow("--mapping given twice")
        << QStringList{QStringLiteral("--mapping"), s, QStringLiteral("--mapping"), s, s, o}
        << "--mapping is given 2 times; give it once.";
    QTest::newRow("--target given twice")
        << QStringList{QStringLiteral("--check"), QStringLiteral("--target"),
                       QStringLiteral("blender"), QStringLiteral("--target"),
                       QStringLiteral("moho"),    s}
        << "--target is given 2 times; give it once.";
    // Three times is reported with its count, not just as a duplicate.
    QTest::newRow("--decimal-separator given three times")
        << QStringList{QStringLiteral("--decimal-separator=,"),
                       QStringLiteral("--decimal-separator=."),
                       QStringLiteral("--decimal-separator=,"), s, o}
        << "--decimal-separator is given 3 times; give it once.";
}

// Told on standard error: why, then how the tool is called; nothing is read or written.
void ConvertToolTest::usageError()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, why);
    // source.txt exists, so the only fault in each row is the arguments themselves.
    QVERIFY(WriteAll(Path("source.txt"), kBlock));
    // Relative source.txt and take.dat resolve in the temporary folder.
    QVERIFY(QDir::setCurrent(dir_->path()));
    // kBlock is offered on standard input, so rows naming "-" would have data if anything were
    // read.
    const ToolRun run = RunTool(arguments, QStringLiteral("C.UTF-8"), kBlock);
    // Exit 64 for every usage error in the table.
    QCOMPARE(run.exitCode, 64);
    QCOMPARE(QString::fromUtf8(run.err),
             QStringLiteral("orvalen-convert: ") + why + u'\n' + QString::fromUtf8(kUsage));
    QCOMPARE(run.out, QByteArray());
    // Only source.txt remains: no output was created.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{"source.txt"});
}

// A separator that a frame field or a row already gives a meaning would read "-5" as 0.5 or
// never separate at all: refused before anything is read, with the reason.
void ConvertToolTest::decimalSeparatorRejected_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("two characters") << QStringLiteral("..") << QByteArray("exactly one character");
    // An empty QString passes an empty argument.
    QTest::newRow("empty") << QString() << QByteArray("exactly one character");
    // One character of two UTF-16 units: told as what it is, not as two characters.
    QTest::newRow("beyond U+FFFF")
        << QStringLiteral("\U0001F600") << QByteArray("one character, but beyond U+FFFF");
    QTest::newRow("digit 0") << QStringLiteral("0") << QByteArray("A digit");
    QTest::newRow("digit 5") << QStringLiteral("5") << QByteArray("A digit");
    QTest::newRow("minus") << QStringLiteral("-") << QByteArray("signs");
    QTest::newRow("plus") << QStringLiteral("+") << QByteArray("signs");
    QTest::newRow("e") << QStringLiteral("e") << QByteArray("exponent");
    QTest::newRow("E") << QStringLiteral("E") << QByteArray("exponent");
    // A blank or a TAB already separates fields.
    QTest::newRow("blank") << QStringLiteral(" ") << QByteArray("fields of a row");
    QTest::newRow("TAB") << QStringLiteral("\t") << QByteArray("fields of a row");
}

void ConvertToolTest::decimalSeparatorRejected()
{
    QFETCH(QString, separator);
    QFETCH(QByteArray, reason);
    // The frame "-5" is what a separator such as "-" or "5" would misread.
    QVERIFY(WriteAll(Path("source.txt"), "Time Remap\n-\n-5 0\n"));
    const ToolRun run = RunTool(
        {QStringLiteral("--decimal-separator"), separator, Path("source.txt"), Path("take.dat")});
    QCOMPARE(run.exitCode, 64);
    // The usage text, after a line break, ends the message.
    QVERIFY2(run.err.endsWith("\n" + kUsage), run.err);
    // Removing the usage and the line break before it leaves only the line with the reason.
    const QByteArray why = run.err.chopped(kUsage.size() + 1);
    // A control character is shown escaped, as every message line shows it.
    const QByteArray shown = separator == u"\t" ? QByteArray("\\t") : separator.toUtf8();
    QVERIFY2(why.startsWith("orvalen-convert: --decimal-separator \"" + shown + "\": "), why);
    QVERIFY2(why.contains(reason), why);
    QVERIFY2(why.endsWith("Give one character such as \".\" or \",\"."), why);
    QCOMPARE(run.out, QByteArray());
    // The refusal comes before any output is created.
    QVERIFY(!QFile::exists(Path("take.dat")));
}

// Asked for, they go to standard output and end the run at once, whatever else is given.
void ConvertToolTest::helpAndVersion()
{
    // Help wins even with --check, with a missing source, or after the file names.
    for (const QStringList& arguments :
         {QStringList{"--help"}, QStringList{"-h"}, QStringList{"--check", "--help", "missing.txt"},
          QStringList{"missing.txt", "take.dat", "--help"}}) {
        const ToolRun run = RunTool(arguments);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        // The output starts with the usage lines up to "Run ", without the closing pointer to
        // --help.
        QVERIFY2(run.out.startsWith(kUsage.first(kUsage.indexOf("Run "))), run.out);
        for (const char* option :
             {"--start <TEXT>", "--keep-frames", "--mapping <FILE>", "--preset <NAME>",
              "--decimal-separator <C>", "--value-fps <N>", "--check", "--target <NAME>",
              "--verbose", "--json", "--quiet", "--version", "SOURCE", "OUTPUT", "Exit status:"}) {
            QVERIFY2(run.out.contains(option), option);
        }
        QVERIFY2(!run.out.contains("--help-all"), run.out); // Qt's own options are not ours
        // Every line fits in 80 columns.
        for (const QByteArray& line : run.out.split('\n'))
            QVERIFY2(line.size() <= 80, line);
        // Not even the run with "take.dat" among its arguments creates the output.
        QVERIFY(!QFile::exists(Path("take.dat")));
    }

    const ToolRun run = RunTool({"--version"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    // ORVALEN_VERSION is a string macro pasted into the literal.
    QCOMPARE(run.out, QByteArray("orvalen-convert " ORVALEN_VERSION "\n"));
}

// "-" reads standard input and writes standard output: the same bytes as through files.
void ConvertToolTest::standardStreams_data()
{
    QTest::addColumn<QStringList>("arguments"); // "%S": a source file
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("inputAsFile"); // input on standard input as a file, not a pipe
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<QByteArray>("written"); // take.dat afterwards; empty: not there

    // The expected file for kBlock, shared by every row that converts it.
    const QByteArray file = SwitchFile({"2 EE", "4 OO", "13 "});
    // kBlock reaches the tool through a pipe.
    QTest::newRow("source from a pipe") << QStringList{"-", "take.dat"} << kBlock << false << 0
                                        << QByteArray() << QByteArray() << file;
    // Standard input is redirected from a file holding kBlock.
    QTest::newRow("source from a file on standard input")
        << QStringList{"-", "take.dat"} << kBlock << true << 0 << QByteArray() << QByteArray()
        << file;
    // %S is replaced with source.txt, and nothing is sent on standard input.
    QTest::newRow("output to standard output") << QStringList{"%S", "-"} << QByteArray() << false
                                               << 0 << file << QByteArray() << QByteArray();
    QTest::newRow("both") << QStringList{"-", "-"} << kBlock << false << 0 << file << QByteArray()
                          << QByteArray();
    // The large block goes in through a pipe and out through standard output.
    QTest::newRow("both, large") << QStringList{"-", "-"} << LargeBlock("\r\n") << false << 0
                                 << LargeBlockFile() << QByteArray() << QByteArray();
    QTest::newRow("large file on standard input, to standard output")
        << QStringList{"-", "-"} << LargeBlock("\n") << true << 0 << LargeBlockFile()
        << QByteArray() << QByteArray();
    // The mapping comes from standard input while the source is a file.
    QTest::newRow("mapping from standard input")
        << QStringList{"--mapping", "-", "%S", "take.dat"} << QByteArray("3=three\n14=x") << false
        << 0 << QByteArray() << QByteArray() << SwitchFile({"2 three", "4 x", "13 "});
    QTest::newRow("a row that fails, named <stdin>")
        << QStringList{"-", "-"} << QByteArray("Time Remap\n-\n1 0\nword 3\n") << false << 1
        << QByteArray()
        << kErrorSource + "<stdin>:4: 'word' is not a frame number; correct or remove the row, "
                          "or give the decimal separator it uses with --decimal-separator\n"
        << QByteArray();
    // "./-" names the file "-" that standardStreams creates, which holds kBlock.
    QTest::newRow("a file named - is ./-") << QStringList{"./-", "take.dat"} << QByteArray()
                                           << false << 0 << QByteArray() << QByteArray() << file;
}

void ConvertToolTest::standardStreams()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(bool, inputAsFile);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QFETCH(QByteArray, written);
    // Relative take.dat and ./- resolve in the temporary folder.
    QVERIFY(QDir::setCurrent(dir_->path()));
    QVERIFY(WriteAll(Path("source.txt"), kBlock));
    // A file actually named "-", read through the "./-" row.
    QVERIFY(WriteAll(Path("-"), kBlock));
    arguments.replaceInStrings(QStringLiteral("%S"), Path("source.txt"));
    // A separate temporary folder keeps the input file out of the listing compared below.
    QTemporaryDir inputDir;
    const QString inputFile = inputDir.filePath(QStringLiteral("input.txt"));
    if (inputAsFile)
        QVERIFY(WriteAll(inputFile, input));

    // Rows with inputAsFile redirect from the file; the others pipe input, which is empty when the
    // row gives none.
    const ToolRun run =
        RunTool(arguments, QStringLiteral("C.UTF-8"), input, inputAsFile ? inputFile : QString());

    QCOMPARE(run.err, err);
    QCOMPARE(run.exitCode, exitCode);
    // The sizes are compared before the bytes.
    QCOMPARE(run.out.size(), out.size());
    QVERIFY(run.out == out);
    // The expected listing is in name order, matching the default name sort of QDir: "-", then
    // source.txt, then take.dat when it is expected.
    QStringList files{"-", "source.txt"};
    if (!written.isEmpty())
        files.append(QStringLiteral("take.dat"));
    // Hidden entries are included, so any extra file the tool left would fail this compare.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), files);
    if (!written.isEmpty())
        QCOMPARE(ReadAll(Path("take.dat")), written);
}

// QTEST_GUILESS_MAIN supplies a main with a QCoreApplication, and the moc include provides the
// slot meta-data for this class, which is declared in a .cpp file.
QTEST_GUILESS_MAIN(ConvertToolTest)
#include "tst_converttool.moc"
