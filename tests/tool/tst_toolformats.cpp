/*
 * Runs orvalen-convert as a separate process through RunTool and checks its exit status, its
 * standard error and the exact bytes it writes. init gives each test function, and each data row,
 * a fresh temporary folder, and Path names files inside it, so no file carries over from one test
 * to the next. Data-driven tests pair a _data function that fills rows with the test of the same
 * name, which reads them with QFETCH. Expected outputs are spelled out byte for byte, so any
 * change in number format, line ends or message wording shows up here.
 */
#include "TestFiles.h"
#include "ToolProcess.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// orvalen-convert's other files (--format, --frame-rate, --tidy) and folders of sources
// (--output-dir), as a user runs it.
namespace {

// The shared sample carries its own rate of 24 frames per second, so the TSV and JSON rows below
// need no --frame-rate.
const QString kSample = QStringLiteral(ORVALEN_TEST_DATA "/time-remap-24fps.txt");
// Every failed conversion's standard error starts with this line, and the reason follows it; tests
// put it in front of the reason they expect.
const QByteArray kErrorSource = "Error Source!\n";

// The sample's first records at 24 frames per second, as the TSV file starts.
const QByteArray kSampleTsvStart = "0.000\tRest\n0.125\tMBP\n0.208\tAH\n0.333\tEE\n";

} // namespace

// Qt Test runs each private slot in the order it is declared, calling init before each one.
class ToolFormatsTest : public QObject
{
    Q_OBJECT

private slots:
    // Assigning a new QTemporaryDir to dir_ destroys the previous one, and that removes the old
    // folder together with its files.
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }

    void formatsOfTheSample_data()
    {
        // Only a prefix and a suffix of the output are compared, so records in the middle of the
        // file go unchecked.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("start"); // of the file
        QTest::addColumn<QByteArray>("end");
        // Each time is the frame divided by 24, to three decimals: frame 3 gives 0.125, frame 5
        // gives 0.208 and the last record, frame 52, gives 2.167.
        QTest::newRow("tsv, the text's rate")
            << QStringList{"--format", "tsv"} << kSampleTsvStart << QByteArray("2.167\tRest\n");
        // At 12 per second the same frames last twice as long: frame 3 is 3/12 = 0.250 and frame
        // 52 is 52/12 = 4.333.
        QTest::newRow("tsv, the option's rate")
            << QStringList{"--format", "tsv", "--frame-rate", "12"}
            << QByteArray("0.000\tRest\n0.250\tMBP\n") << QByteArray("4.333\tRest\n");
        // A cue's end is the next record's start, and the last cue ends one frame after it starts,
        // 53/24 = 2.208; the source is named without its folder.
        QTest::newRow("json") << QStringList{"--format", "json"}
                              << QByteArray("{\n  \"metadata\": {\"frameRate\": 24, \"source\": "
                                            "\"time-remap-24fps.txt\"},\n  \"mouthCues\": [\n"
                                            "    {\"start\": 0.000, \"end\": 0.125, \"value\": "
                                            "\"Rest\"},\n")
                              << QByteArray("    {\"start\": 2.167, \"end\": 2.208, \"value\": "
                                            "\"Rest\"}\n  ]\n}\n");
        // Moho output is frame numbers, not seconds, after a UTF-8 byte-order mark, with CR LF
        // line ends; 3 MBP is the same record as 0.125 MBP in the TSV.
        QTest::newRow("moho, tidy") << QStringList{"--format", "moho", "--tidy"}
                                    << QByteArray("\xEF\xBB\xBFMohoSwitch1\r\n0 Rest\r\n3 MBP\r\n")
                                    << QByteArray("52 Rest\r\n");
    }
    void formatsOfTheSample()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, end);
        // Options come first and the SOURCE and target path last, as in every run in this file.
        const ToolRun run = RunTool(options + QStringList{kSample, Path("out")});
        // An empty standard error is checked before the status, so a failure prints the tool's own
        // message.
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        const QByteArray file = ReadAll(Path("out"));
        // On failure the whole written file is printed, so the mismatch can be read.
        QVERIFY2(file.startsWith(start), file.constData());
        QVERIFY2(file.endsWith(end), file.constData());
    }

    // --format moho is the default, byte for byte.
    void mohoIsTheDefault()
    {
        QCOMPARE(RunTool({"--format", "moho", kSample, Path("out")}).exitCode, 0);
        // The stored expected file is compared with what an explicit --format moho writes.
        QCOMPARE(ReadAll(Path("out")),
                 ReadAll(QStringLiteral(ORVALEN_TEST_DATA "/time-remap-24fps.expected.dat")));
    }

    void frameRateMissing_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("reason");
        // With no header at all, the tool finds no Units Per Second line; SRC in the reason is
        // replaced with the source's path before comparing.
        QTest::newRow("none") << QByteArray()
                              << QByteArray("SOURCE: \"SRC\" has no \"Units Per Second\" line "
                                            "before \"Time Remap\" to give the frame rate of the "
                                            "times; give it with --frame-rate N (such as 24)\n");
        QTest::newRow("unreadable") << QByteArray("x\n\tUnits Per Second\t0\n")
                                    << QByteArray("SRC:2: \"Units Per Second\" gives no frame rate "
                                                  "from 1 to 1000; correct it, or give the frame "
                                                  "rate with --frame-rate N\n");
    }
    void frameRateMissing()
    {
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, reason);
        const QString source = Path("take.txt");
        // The header is followed by a Time Remap marker and one row, so only the rate decides the
        // outcome.
        QVERIFY(WriteAll(source, header + "Time Remap\n\n1\t1\n"));
        // An existing target, which a failed export has to leave as it is.
        QVERIFY(WriteAll(Path("out"), "earlier"));
        // Both formats that write seconds need a rate, so each one must fail in the same way.
        for (const char* format : {"tsv", "json"}) {
            const ToolRun run = RunTool({"--format", format, source, Path("out")});
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(run.err, kErrorSource + QByteArray(reason).replace("SRC", source.toUtf8()));
            // The failed run left the earlier target in place.
            QCOMPARE(ReadAll(Path("out")), QByteArray("earlier"));
        }
        // The Moho file needs none.
        QCOMPARE(RunTool({"--tidy", source, Path("out")}).exitCode, 0);
    }

    // Each source written to the folder, a failing one told; the others still written.
    void folderOfSources()
    {
        // Results go to out and sources stay in in, so the list of out's files shows exactly what
        // was written.
        QVERIFY(QDir(dir_->path()).mkdir("out"));
        QVERIFY(QDir(dir_->path()).mkdir("in"));
        // Frame 1 with value 1 and frame 4 with value 0; at 10 per second these become 0.100 AH
        // and 0.400 Rest.
        QVERIFY(WriteAll(Path("in/good.take.txt"), "Time Remap\n\n1\t1\n4\t0\n"));
        QVERIFY(WriteAll(Path("in/bad.txt"), "Time Remap\n\n1\t1\nfive\t2\n"));
        // With no extension, the output name only gains .tsv; frame 2.5 comes out as frame 2,
        // which is 0.200 at 10 per second.
        QVERIFY(WriteAll(Path("in/plain"), "Time Remap\n\n2.5\t3\n"));
        // An earlier plain.tsv, which the run has to replace.
        QVERIFY(WriteAll(Path("out/plain.tsv"), "earlier"));
        // --frame-rate 10 is needed because none of these sources has a Units Per Second line.
        const ToolRun run =
            RunTool({"--output-dir", Path("out"), "--format", "tsv", "--frame-rate", "10",
                     Path("in/good.take.txt"), Path("in/bad.txt"), Path("in/plain")});
        // The status is 1 because of the one failed source, even though two files were written.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, kErrorSource + Path("in/bad.txt").toUtf8() +
                              ":4: 'five' is not a frame number; correct or remove the row, or "
                              "give the decimal separator it uses with --decimal-separator\n");
        // good.take.txt loses only its last extension, and no bad.tsv is created.
        QCOMPARE(QDir(Path("out")).entryList(QDir::Files),
                 (QStringList{"good.take.tsv", "plain.tsv"}));
        QCOMPARE(ReadAll(Path("out/good.take.tsv")), QByteArray("0.100\tAH\n0.400\tRest\n"));
        QCOMPARE(ReadAll(Path("out/plain.tsv")), QByteArray("0.200\tEE\n"));

        // All well: status 0; the Moho extension.
        const ToolRun moho = RunTool({"--output-dir", Path("out"), Path("in/plain")});
        QCOMPARE(moho.exitCode, 0);
        // Without --format the output gets the Moho extension .dat, and with no failing source the
        // status is 0; 2.5 again becomes frame 2.
        QCOMPARE(ReadAll(Path("out/plain.dat")), QByteArray("\xEF\xBB\xBFMohoSwitch1\r\n2 EE\r\n"));
    }

    void folderUsageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments"); // DIR: the temporary folder
        QTest::addColumn<QByteArray>("reason");
        // Each output is named after its source's base name, so take.txt and take.csv from two
        // folders would both become DIR/take.dat.
        QTest::newRow("same output name")
            << QStringList{"--output-dir", "DIR", "DIR/a/take.txt", "DIR/b/take.csv"}
            << QByteArray("\"DIR/a/take.txt\" and \"DIR/b/take.csv\" would both be written to "
                          "\"DIR/take.dat\"; convert them in two runs or rename one.");
        // With --format json, the output for DIR/b/take.json would be that same path.
        QTest::newRow("over its own source")
            << QStringList{"--output-dir", "DIR/b", "--format", "json", "DIR/b/take.json"}
            << QByteArray("\"DIR/b/take.json\" would be written over the SOURCE "
                          "\"DIR/b/take.json\"; give another folder to --output-dir.");
        // The default Moho output for a/take.txt in DIR/b is take.dat, and that is also the
        // --mapping file.
        QTest::newRow("over the mapping")
            << QStringList{"--output-dir", "DIR/b", "--mapping", "DIR/b/take.dat", "DIR/a/take.txt"}
            << QByteArray("\"DIR/b/take.dat\" would be written over the mapping "
                          "\"DIR/b/take.dat\"; give another folder to --output-dir.");
        // Which of two values was meant is not for the tool to guess.
        QTest::newRow("format twice") << QStringList{"--format",     "tsv", "--format",      "json",
                                                     "--output-dir", "DIR", "DIR/a/take.txt"}
                                      << QByteArray("--format is given 2 times; give it once.");
        // A repeated option is refused even without --output-dir; DIR/out is then just the target
        // path.
        QTest::newRow("frame rate twice")
            << QStringList{"--frame-rate", "24", "--frame-rate", "25", "DIR/a/take.txt", "DIR/out"}
            << QByteArray("--frame-rate is given 2 times; give it once.");
        QTest::newRow("folder twice")
            << QStringList{"--output-dir", "DIR/a", "--output-dir", "DIR/b", "DIR/a/take.txt"}
            << QByteArray("--output-dir is given 2 times; give it once.");
        QTest::newRow("no folder") << QStringList{"--output-dir", "DIR/none", "DIR/a/take.txt"}
                                   << QByteArray("--output-dir \"DIR/none\": there is no such "
                                                 "folder; give a folder that exists.");
        // A path that exists but is a file is refused as the folder.
        QTest::newRow("a file") << QStringList{"--output-dir", "DIR/a/take.txt", "DIR/a/take.txt"}
                                << QByteArray("--output-dir \"DIR/a/take.txt\": it is no folder; "
                                              "give a folder that exists.");
        QTest::newRow("no source") << QStringList{"--output-dir", "DIR"}
                                   << QByteArray("SOURCE is missing: give the files to convert "
                                                 "after the folder of --output-dir.");
        QTest::newRow("standard input")
            << QStringList{"--output-dir", "DIR", "-"}
            << QByteArray("\"-\" (standard input) has no name to write under --output-dir; save "
                          "it to a file first.");
        QTest::newRow("format") << QStringList{"--format", "csv", "DIR/a/take.txt", "DIR/out"}
                                << QByteArray("--format \"csv\": there is no such format; give "
                                              "moho, tsv or json.");
        // A comma as the decimal separator is refused; the reason asks for a full stop.
        QTest::newRow("frame rate")
            << QStringList{"--frame-rate", "29,97", "DIR/a/take.txt", "DIR/out"}
            << QByteArray("--frame-rate \"29,97\": give the frames per second, a number from 1 "
                          "to 1000 with at most 9 decimals after a full stop, such as 24 or "
                          "29.97.");
    }
    // Told before anything is written.
    void folderUsageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, reason);
        // a and b are subfolders, so DIR's own list of files has to stay empty.
        QVERIFY(QDir(dir_->path()).mkpath("a") && QDir(dir_->path()).mkpath("b"));
        // Five sources with identical content, so each can be checked unchanged after the run.
        QVERIFY(WriteAll(Path("a/take.txt"), "Time Remap\n\n1\t1\n"));
        QVERIFY(WriteAll(Path("b/take.csv"), "Time Remap\n\n1\t1\n"));
        QVERIFY(WriteAll(Path("b/take.json"), "Time Remap\n\n1\t1\n"));
        QVERIFY(WriteAll(Path("b/take.tsv"), "Time Remap\n\n1\t1\n"));
        QVERIFY(WriteAll(Path("b/take.dat"), "Time Remap\n\n1\t1\n"));
        // DIR is replaced with the temporary folder's path in the arguments and, further down, in
        // the expected reason.
        for (QString& argument : arguments)
            argument.replace("DIR", dir_->path());
        const ToolRun run = RunTool(arguments);
        // Usage errors use a status of their own, separate from the 1 of a failed conversion.
        QCOMPARE(run.exitCode, 64);
        // Every usage reason comes after the tool's name and a colon, and ends with a line break.
        const QByteArray expected =
            "orvalen-convert: " + reason.replace("DIR", dir_->path().toUtf8()) + '\n';
        // Only the start is compared, so anything the tool prints after the reason line is not
        // checked.
        QVERIFY2(run.err.startsWith(expected), run.err.constData());
        // Targets in DIR itself, such as DIR/take.dat or DIR/out, were never created.
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList());
        // No source is overwritten, including the ones that the refused runs named as targets.
        for (const char* name :
             {"a/take.txt", "b/take.csv", "b/take.json", "b/take.tsv", "b/take.dat"})
            QCOMPARE(ReadAll(Path(name)), QByteArray("Time Remap\n\n1\t1\n"));
    }

    // Each source's findings and summary, one after the other; the status of the worst.
    void checkOfSeveralSources()
    {
        QVERIFY(WriteAll(Path("a.txt"), "Time Remap\n\n1\t1\n"));
        QVERIFY(WriteAll(Path("b.txt"), "Time Remap\n\n1\t1\nfive\t2\n"));
        const ToolRun run =
            RunTool({"--check", "--output-dir", dir_->path(), Path("a.txt"), Path("b.txt")});
        QCOMPARE(run.exitCode, 1);
        // The trailing line break leaves an empty last part, which is why three lines split into
        // four parts.
        const QList<QByteArray> lines = run.out.split('\n');
        QCOMPARE(lines.size(), 4);
        // a.txt has no findings, so its summary is the first line.
        QCOMPARE(lines[0], QByteArray("1 record, 0 warnings, 0 failures"));
        QVERIFY2(lines[1].startsWith(Path("b.txt").toUtf8() + ":4: failure: 'five'"),
                 lines[1].constData());
        // Each source gets its own summary, and the second one counts the failure.
        QCOMPARE(lines[2], QByteArray("1 record, 0 warnings, 1 failure"));
        // Checking writes nothing: the folder holds only the two sources.
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), (QStringList{"a.txt", "b.txt"}));
    }

    // The check of a seconds format exits as its export would, and tells the rate and tidying.
    void checkOfAFormat()
    {
        // One row at frame 3 and no Units Per Second line.
        QVERIFY(WriteAll(Path("a.txt"), "Time Remap\n\n3\t1\n"));
        const QByteArray name = Path("a.txt").toUtf8();
        // Without a rate, the TSV check fails just as the TSV export would, with status 1.
        ToolRun run = RunTool({"--check", "--format", "tsv", Path("a.txt")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.out.startsWith(name + ": failure: No \"Units Per Second\" line"),
                 run.out.constData());
        // Given a rate, the check passes and reports the rate as a note, which the summary counts.
        run =
            RunTool({"--check", "--format", "json", "--frame-rate", "30", "--tidy", Path("a.txt")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, name +
                              ": note: Times in seconds at 30 frames per second, as given by "
                              "--frame-rate.\n" +
                              "1 record, 0 warnings, 0 failures, 1 note\n");
        // Without --format this checks the Moho output; the tidying finding is an info line, and
        // only whether it is present is checked.
        run = RunTool({"--check", "--verbose", "--tidy", Path("a.txt")});
        QVERIFY2(run.out.contains(name + ":3: info: Tidied: a rest \"Rest\" at frame 1 goes "
                                         "before the first record"),
                 run.out.constData());
    }

private:
    // The path of name inside the current test's folder; it is valid only after init has run.
    QString Path(const QString& name) const { return dir_->filePath(name); }

    std::unique_ptr<QTemporaryDir> dir_;
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, since these tests only start
// processes and touch files.
QTEST_GUILESS_MAIN(ToolFormatsTest)
#include "tst_toolformats.moc"
