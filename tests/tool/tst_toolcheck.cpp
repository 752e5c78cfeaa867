/*
 * Runs the conversion tool as a child process in check mode and compares what it prints with
 * tables of expected diagnostics. Before every row, init gives the row a fresh temporary folder,
 * and Path names files inside it. The tool runs through RunTool, or through QProcess directly
 * where a memory cap or a full standard output is needed. JsonLines parses its JSON Lines output,
 * and Described and Where cut each object to a short "WHERE severity kind" string, so the tables
 * use %S and %M instead of temporary paths. Several tests also run the export without --check on
 * the same files and require the same exit status.
 */
#include "SummaryCount.h"
#include "TestFiles.h"
#include "ToolProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

// orvalen-convert --check as a process: the diagnostics it prints as text and as JSON Lines,
// the summary, the exit status, and that it writes nothing.
namespace {

// A diagnostic as the table gives it: "WHERE severity kind", WHERE being "%S:LINE" or "%S"
// (the source), "%M:LINE" (the mapping) or "--start"; a written line adds "FRAME|VISEME".
using Expected = QStringList;

QString Where(const QJsonObject& d, const QString& source, const QString& mapping)
{
    // Tested before toString, because a null file read as a string would be an empty path rather
    // than the start-frame marker.
    if (d.value(QStringLiteral("file")).isNull())
        return QStringLiteral("--start");
    QString file = d.value(QStringLiteral("file")).toString();
    // An exact comparison: %S or %M appears only when the tool prints the path exactly as it was
    // passed on its command line.
    if (file == source)
        file = QStringLiteral("%S");
    else if (file == mapping)
        file = QStringLiteral("%M");
    // toInt also gives 0 when "line" is absent, so such a diagnostic is shown as the bare file.
    const int line = d.value(QStringLiteral("line")).toInt();
    return line == 0 ? file : file + u':' + QString::number(line);
}

QString Described(const QJsonObject& d, const QString& source, const QString& mapping)
{
    QString text = Where(d, source, mapping) + u' ' +
                   d.value(QStringLiteral("severity")).toString() + u' ' +
                   d.value(QStringLiteral("kind")).toString();
    // Frame and viseme are compared only for written diagnostics; an empty viseme leaves a
    // trailing bar, as in "1|" for an unmapped value.
    if (d.value(QStringLiteral("kind")).toString() == u"written")
        text += u' ' + d.value(QStringLiteral("frame")).toString() + u'|' +
                d.value(QStringLiteral("viseme")).toString();
    return text;
}

// Each line of JSON Lines as an object; empty with a failure when one is not.
QList<QJsonObject> JsonLines(const QByteArray& out)
{
    QList<QJsonObject> objects;
    // Output that ends with a newline splits into one more element than it has objects, and that
    // last element is empty.
    QList<QByteArray> lines = out.split('\n');
    // A missing final newline rejects the whole output. Empty output splits into a single empty
    // element, passes this test and gives no objects, which callers report as a failure.
    if (lines.isEmpty() || !lines.takeLast().isEmpty())
        return {}; // every object ends its line
    for (const QByteArray& line : lines) {
        QJsonParseError error;
        // Each line must parse on its own as an object; a blank line, an array or bad JSON empties
        // the whole result, so a partly matching output cannot pass.
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return {};
        objects << document.object();
    }
    return objects;
}

} // namespace

// A Qt Test class: each private slot is a test, each _data slot fills the rows of its test, and
// init runs before every row.
class ToolCheckTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void eachKind_data();
    void eachKind();
    void sameSourceAsTheExport_data();
    void sameSourceAsTheExport();
    void piecesAgreeWithTheWholeText_data();
    void piecesAgreeWithTheWholeText();
    void exitsAsTheExportUnderAMemoryCap();
    void filesThatFail_data();
    void filesThatFail();
    void standardOutputFull();

private:
    // Valid only after init, since it joins the name onto the current row's folder.
    QString Path(const char* name) const { return dir_->filePath(QString::fromUtf8(name)); }
    // Replaced in every init; the previous QTemporaryDir is destroyed and removes its folder, so
    // rows never see each other's files.
    std::unique_ptr<QTemporaryDir> dir_;
};

void ToolCheckTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    // A folder that cannot be made fails the row before its test body runs.
    QVERIFY(dir_->isValid());
}

void ToolCheckTest::eachKind_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("mapping"); // written to a file for --mapping when not empty
    QTest::addColumn<Expected>("expected");  // with --verbose; without it, the info ones go
    QTest::addColumn<int>("exitCode");       // the export's on the same files

    QTest::newRow("clean block, break at the end")
        << QByteArray("Time Remap\r\nFrame\r\n1\t0\r\n2\t3\r\n") << QStringList() << QByteArray()
        << Expected{"%S:1 info marker-line", "%S:2 info after-marker", "%S:3 info written 1|Rest",
                    "%S:4 info written 2|EE", "%S:5 info blank-line"}
        << 0;
    // Lines above the marker are reported as before-rows; the final row has no break after it and
    // is still written.
    QTest::newRow("lines above the marker")
        << QByteArray("Comp\nTime Remap\nFrame\n1\t0") << QStringList() << QByteArray()
        << Expected{"%S:1 info before-rows", "%S:2 info marker-line", "%S:3 info after-marker",
                    "%S:4 info written 1|Rest"}
        << 0;
    QTest::newRow("no marker: line 1 never converted")
        << QByteArray("1\t0\n2\t3") << QStringList() << QByteArray()
        << Expected{"%S note no-marker", "%S:1 info first-line", "%S:2 info written 2|EE"} << 0;
    // A single field and three blank-separated fields are both not-two-fields; "2 0", split by a
    // blank, is a row.
    QTest::newRow("one field and three")
        << QByteArray("Time Remap\nx\n1\n1 2 3\n2 0") << QStringList() << QByteArray()
        << Expected{"%S:1 info marker-line", "%S:2 info after-marker", "%S:3 info not-two-fields",
                    "%S:4 info not-two-fields", "%S:5 info written 2|Rest"}
        << 0;
    // Conversion goes on past each unreadable frame, so both are reported and row 4 is still
    // written; failures make the exit code 1.
    QTest::newRow("every unreadable frame, not only the first")
        << QByteArray("Time Remap\nx\nabc\t0\n2\t3\n2.5.1\t1") << QStringList() << QByteArray()
        << Expected{"%S:1 info marker-line", "%S:2 info after-marker",
                    "%S:3 failure unreadable-frame", "%S:4 info written 2|EE",
                    "%S:5 failure unreadable-frame"}
        << 1;
    // Rows show each frame moved by start minus one (see the -4 row), so 2147483647 + (2 − 1) =
    // 2147483648, one past the largest signed 32-bit value.
    QTest::newRow("frame beyond 32 bits with the start frame")
        << QByteArray("Time Remap\nx\n2147483647\t0") << QStringList{"--start", "2"} << QByteArray()
        << Expected{"%S:1 info marker-line", "%S:2 info after-marker",
                    "%S:3 failure frame-out-of-range"}
        << 1;
    // A start frame that cannot be read gives exit code 2 and a --start diagnostic listed first;
    // the rows are still checked and their failures reported.
    QTest::newRow("start frame rejected: rows checked from 0")
        << QByteArray("Time Remap\nx\n5\t0\nabc\t0") << QStringList{"--start", "1.5"}
        << QByteArray()
        << Expected{"--start failure start-frame-rejected", "%S:1 info marker-line",
                    "%S:2 info after-marker", "%S:3 info written 5|Rest",
                    "%S:4 failure unreadable-frame"}
        << 2;
    // 15 is not in the default mapping: the row is still written, with an empty viseme, and
    // warned, and the exit code stays 0.
    QTest::newRow("value not in the mapping")
        << QByteArray("Time Remap\nx\n1\t15") << QStringList() << QByteArray()
        << Expected{"%S:1 info marker-line", "%S:2 info after-marker", "%S:3 info written 1|",
                    "%S:3 warning unmapped-value"}
        << 0;
    // The value holds a quote, a backslash, the controls 0x01 and 0x1F and a four-byte UTF-8
    // character. Each JSON object must still parse on one line, and eachKind checks the text form
    // of the controls.
    QTest::newRow("value with a quote, a backslash, controls and a surrogate pair, escaped in JSON")
        << QByteArray("Time Remap\nx\n1\ta\"b\\c\x01\x1F\xF0\x9F\x98\x80") << QStringList()
        << QByteArray()
        << Expected{"%S:1 info marker-line", "%S:2 info after-marker", "%S:3 info written 1|",
                    "%S:3 warning unmapped-value"}
        << 0;
    // Each frame moves by start − 1 = −5, so 1 becomes −4, below one and warned, and 6 becomes 1.
    QTest::newRow("frame below 1, start frame given as -4")
        << QByteArray("Time Remap\nx\n1\t0\n6\t3") << QStringList{"--start", "-4"} << QByteArray()
        << Expected{"%S:1 info marker-line", "%S:2 info after-marker", "%S:3 info written -4|Rest",
                    "%S:3 warning frame-below-one", "%S:4 info written 1|EE"}
        << 0;
    // 4.5 is written as 4, which both rounds the frame and falls below the previous 5, so it draws
    // two diagnostics, and the exit code stays 0.
    QTest::newRow("frames not rising")
        << QByteArray("Time Remap\nx\n5\t0\n4.5\t3") << QStringList() << QByteArray()
        << Expected{"%S:1 info marker-line",    "%S:2 info after-marker",
                    "%S:3 info written 5|Rest", "%S:4 info written 4|EE",
                    "%S:4 info rounded-frame",  "%S:4 warning frame-not-rising"}
        << 0;
    // --keep-frames writes 12.75 unchanged and warns decimal-frame, instead of the rounded-frame
    // info.
    QTest::newRow("--keep-frames: a decimal frame kept")
        << QByteArray("Time Remap\nx\n12.75\t0") << QStringList{"--keep-frames"} << QByteArray()
        << Expected{"%S:1 info marker-line", "%S:2 info after-marker",
                    "%S:3 info written 12.75|Rest", "%S:3 warning decimal-frame"}
        << 0;
    // With a comma as separator, 12,5 is read as a number and written as 12, with a rounded-frame
    // info.
    QTest::newRow("--decimal-separator: a comma read")
        << QByteArray("Time Remap\nx\n12,5\t0") << QStringList{"--decimal-separator", ","}
        << QByteArray()
        << Expected{"%S:1 info marker-line", "%S:2 info after-marker", "%S:3 info written 12|Rest",
                    "%S:3 info rounded-frame"}
        << 0;
    // The viseme from the mapping file contains a blank, which draws a viseme-separator warning,
    // yet the row is written.
    QTest::newRow("viseme with a blank, from the mapping file")
        << QByteArray("Time Remap\nx\n1\t1") << QStringList() << QByteArray("1=Open Mouth")
        << Expected{"%S:1 info marker-line", "%S:2 info after-marker",
                    "%S:3 info written 1|Open Mouth", "%S:3 warning viseme-separator"}
        << 0;
    QTest::newRow("mapping line without =")
        << QByteArray("Time Remap\nx\n1\t1") << QStringList() << QByteArray("1=AI\r\nRest\r\n")
        << Expected{"%M:2 note mapping-without-equals", "%S:1 info marker-line",
                    "%S:2 info after-marker", "%S:3 info written 1|AI"}
        << 0;
    // The rhubarb preset maps 8 to H but has no entry for 9.
    QTest::newRow("--preset rhubarb: 9 is beyond it")
        << QByteArray("Time Remap\nx\n1\t8\n2\t9") << QStringList{"--preset", "rhubarb"}
        << QByteArray()
        << Expected{"%S:1 info marker-line", "%S:2 info after-marker", "%S:3 info written 1|H",
                    "%S:4 info written 2|", "%S:4 warning unmapped-value"}
        << 0;
    // With --value-fps 24, the time 0.125 becomes 0.125 × 24 = 3, the value that maps to EE in
    // other rows; 0.7 × 24 finds no entry.
    QTest::newRow("--value-fps 24: times looked up as frames")
        << QByteArray("Time Remap\nx\n1\t0.125\n2\t0.7") << QStringList{"--value-fps", "24"}
        << QByteArray()
        << Expected{"%S:1 info marker-line", "%S:2 info after-marker", "%S:3 info written 1|EE",
                    "%S:4 info written 2|", "%S:4 warning unmapped-value"}
        << 0;
    // An importer's rules: what stops the importer is its own; the export writes the file.
    QTest::newRow("--target blender: a decimal frame stops its importer")
        << QByteArray("Time Remap\nx\n12.75\t0")
        << QStringList{"--keep-frames", "--target", "blender"} << QByteArray()
        << Expected{"%S:1 info marker-line", "%S:2 info after-marker",
                    "%S:3 info written 12.75|Rest", "%S:3 warning decimal-frame"}
        << 0;
    // With the opentoonz target, EE from the default mapping draws a not-preston-blair warning,
    // while Rest passes.
    QTest::newRow("--target opentoonz: a mouth outside Preston Blair's")
        << QByteArray("Time Remap\nx\n1\t0\n2\t3") << QStringList{"--target", "opentoonz"}
        << QByteArray()
        << Expected{"%S:1 info marker-line", "%S:2 info after-marker", "%S:3 info written 1|Rest",
                    "%S:4 info written 2|EE", "%S:4 warning not-preston-blair"}
        << 0;
    // The preston-blair preset maps 0 and 3 to rest and O, so the same rows pass the opentoonz
    // target without warnings.
    QTest::newRow("--target opentoonz with --preset preston-blair")
        << QByteArray("Time Remap\nx\n1\t0\n2\t3")
        << QStringList{"--target", "opentoonz", "--preset", "preston-blair"} << QByteArray()
        << Expected{"%S:1 info marker-line", "%S:2 info after-marker", "%S:3 info written 1|rest",
                    "%S:4 info written 2|O"}
        << 0;
    // The generic target gives the same diagnostics as the --keep-frames row without --target.
    QTest::newRow("--target generic is the check without a program")
        << QByteArray("Time Remap\nx\n12.75\t0")
        << QStringList{"--keep-frames", "--target", "generic"} << QByteArray()
        << Expected{"%S:1 info marker-line", "%S:2 info after-marker",
                    "%S:3 info written 12.75|Rest", "%S:3 warning decimal-frame"}
        << 0;
    // The last line has one blank-separated text and no tab, so it is not-two-fields; with nothing
    // written, the no-rows note follows.
    QTest::newRow("no rows") << QByteArray("Time Remap\nFrame\nEnd of Keyframe Data")
                             << QStringList()
                             << QByteArray()
                             // Printed as found: the whole text's note comes once the
                             // last line is read.
                             << Expected{"%S:1 info marker-line", "%S:2 info after-marker",
                                         "%S:3 info not-two-fields", "%S note no-rows"}
                             << 0;
    // An empty source gives only the no-rows note: no no-marker note and no line diagnostics.
    QTest::newRow("empty source") << QByteArray() << QStringList() << QByteArray()
                                  << Expected{"%S note no-rows"} << 0;
    QTest::newRow("beyond ASCII, after a UTF-8 signature, lone CRs")
        << QByteArray("\xEF\xBB\xBF"
                      "Caf\xC3\xA9\rTime Remap\rx\r1\t\xC3\xA9\r")
        << QStringList() << QByteArray("\xC3\xA9=acute")
        << Expected{"%S:1 info before-rows", "%S:2 info marker-line", "%S:3 info after-marker",
                    "%S:4 info written 1|acute", "%S:5 info blank-line"}
        << 0;
}

// The table through --check --verbose --json, --check --json, --check and --check --verbose:
// the objects are the expected diagnostics, the text lines say the same, and the summary
// counts them; the exit status is the export's.
void ToolCheckTest::eachKind()
{
    QFETCH(QByteArray, source);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, mapping);
    QFETCH(Expected, expected);
    QFETCH(int, exitCode);
    const QString sourcePath = Path("source.txt");
    QVERIFY(WriteAll(sourcePath, source));
    // The JSON names a preset mapping "<preset NAME>". In every row of the table that has
    // --preset, its value is the last option; otherwise NAME is default, and a mapping file
    // replaces the name with its path.
    QString mappingName = QStringLiteral("<preset %1>")
                              .arg(options.contains(u"--preset") ? options.last() : "default");
    if (!mapping.isEmpty()) {
        mappingName = Path("mapping.txt");
        QVERIFY(WriteAll(mappingName, mapping));
        options << QStringLiteral("--mapping") << mappingName;
    }
    // take.dat, given as OUTPUT, gets known content, so any write by --check shows, and the export
    // run at the end must change it.
    QVERIFY(WriteAll(Path("take.dat"), "old content"));
    const QStringList files{sourcePath, Path("take.dat")};

    // Without --verbose, every expected diagnostic containing " info " is dropped, so notes,
    // warnings and failures must still be printed.
    for (const bool verbose : {true, false}) {
        Expected wanted;
        for (const QString& d : expected) {
            if (verbose || !d.contains(u" info "))
                wanted << d;
        }
        QStringList asked = options + QStringList{QStringLiteral("--check")};
        if (verbose)
            asked << QStringLiteral("--verbose");

        // Even when failures make the exit code nonzero, standard error must stay empty: findings
        // go to standard output only.
        const ToolRun json = RunTool(asked + QStringList{QStringLiteral("--json")} + files);
        QCOMPARE(json.err, QByteArray());
        QCOMPARE(json.exitCode, exitCode);
        QList<QJsonObject> objects = JsonLines(json.out);
        QVERIFY2(!objects.isEmpty(), json.out);
        // The last object is the summary, so it is taken off before the diagnostics are compared.
        const QJsonObject summary = objects.takeLast();
        Expected got;
        for (const QJsonObject& d : objects) {
            got << Described(d, sourcePath, mappingName);
            // memo is start-frame for file-less diagnostics, mapping for %M and source otherwise;
            // each diagnostic must carry a non-empty message.
            QCOMPARE(d.value(QStringLiteral("memo")).toString(),
                     d.value(QStringLiteral("file")).isNull() ? QStringLiteral("start-frame")
                     : got.last().startsWith(u"%M")           ? QStringLiteral("mapping")
                                                              : QStringLiteral("source"));
            QVERIFY(!d.value(QStringLiteral("message")).toString().isEmpty());
        }
        QCOMPARE(got, wanted);

        // The same diagnostics as text: "WHERE: severity: message", then the summary line.
        const ToolRun text = RunTool(asked + files);
        QCOMPARE(text.err, QByteArray());
        QCOMPARE(text.exitCode, exitCode);
        QStringList lines = QString::fromUtf8(text.out).split(u'\n');
        // The text also ends with a newline. One line per JSON diagnostic plus the summary ties
        // both runs to the same count.
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.size(), objects.size() + 1);
        for (qsizetype i = 0; i < objects.size(); ++i) {
            // Where's placeholders are put back to real names; a preset mapping turns %M into
            // "<preset NAME>".
            QString where = Where(objects[i], sourcePath, mappingName);
            where.replace(QStringLiteral("%S"), sourcePath)
                .replace(QStringLiteral("%M"), mappingName);
            // Control characters escaped in the text, so that a diagnostic stays one line.
            QString message = objects[i].value(QStringLiteral("message")).toString();
            // The two control characters of the value row are expected as \x escapes with
            // lowercase hex, as the tool prints them.
            message.replace(QChar(0x01), QStringLiteral("\\x01"))
                .replace(QChar(0x1F), QStringLiteral("\\x1f"));
            QCOMPARE(lines[i], where + QStringLiteral(": ") +
                                   objects[i].value(QStringLiteral("severity")).toString() +
                                   QStringLiteral(": ") + message);
        }
        // The text summary line must equal the summary text inside the JSON.
        QCOMPARE(lines.last(), summary.value(QStringLiteral("summary")).toString());

        // The summary counts every finding printed, of every severity.
        const DiagnosticsSummary counted = CountedSummary(expected);
        // Counted in both passes from the full expected list rather than wanted, so the summary
        // must not change with --verbose, though fewer lines are printed without it.
        const qsizetype records = counted.records;
        QCOMPARE((DiagnosticsSummary{summary.value(QStringLiteral("records")).toInteger(),
                                     summary.value(QStringLiteral("warnings")).toInteger(),
                                     summary.value(QStringLiteral("failures")).toInteger(),
                                     summary.value(QStringLiteral("notes")).toInteger()}),
                 counted);
        // The blank passed to FormatSummary matches the tool's grouping of digits, as in "200 000
        // records".
        QCOMPARE(summary.value(QStringLiteral("summary")).toString(), FormatSummary(counted, u' '));
        // The command line names its options, never the window's controls.
        for (const char* word : {"Visemes Match", "Convert Frame No. to Integer", "Options tab",
                                 "Values are times at", "Mapping >"})
            QVERIFY2(!text.out.contains(word), text.out.constData());
        // The singular is used only for exactly one: "1 record, " but "0 records, " and "2
        // records, ".
        QVERIFY2(summary.value(QStringLiteral("summary"))
                     .toString()
                     .startsWith(QString::number(records) + (records == 1
                                                                 ? QStringLiteral(" record, ")
                                                                 : QStringLiteral(" records, "))),
                 qPrintable(summary.value(QStringLiteral("summary")).toString()));

        // --quiet: the exit status alone.
        const ToolRun quiet = RunTool(options + QStringList{"--check", "--quiet"} + files);
        // --quiet must print nothing on either stream, yet keep the same exit status.
        QCOMPARE(quiet.exitCode, exitCode);
        QCOMPARE(quiet.out, QByteArray());
        QCOMPARE(quiet.err, QByteArray());
    }

    // Nothing written, nothing left beside: OUTPUT is not even opened.
    QCOMPARE(ReadAll(Path("take.dat")), QByteArray("old content"));
    // QDir lists by name by default, so mapping.txt comes first. Hidden files are listed too, so
    // no temporary file may be left beside OUTPUT.
    QStringList left{"source.txt", "take.dat"};
    if (!mapping.isEmpty())
        left.insert(0, QStringLiteral("mapping.txt"));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), left);

    // The export on the same files agrees with the check's exit status, whatever program
    // reads the file.
    if (const qsizetype target = options.indexOf(u"--target"); target >= 0)
        options.remove(target, 2);
    // The export without --check, on the same files and options; the option and value removed just
    // above would make the export run differently.
    const ToolRun exported = RunTool(options + files);
    QCOMPARE(exported.exitCode, exitCode);
    // The export must write take.dat exactly when it exits 0; an exit of 1 or 2 leaves the old
    // content.
    QCOMPARE(ReadAll(Path("take.dat")) != "old content", exitCode == 0);
}

// The check reads the source through the export's reading: standard input, a stream, a file
// that is large; without OUTPUT.
void ToolCheckTest::sameSourceAsTheExport_data()
{
    QTest::addColumn<QStringList>("arguments"); // "%S": source.txt
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("out");

    QTest::newRow("standard input, named <stdin>")
        << QStringList{"--check", "-"} << QByteArray("Time Remap\nx\n1\t0\nabc\t1\n")
        << QByteArray("<stdin>:4: failure: 'abc' is not a frame number: the export stops with "
                      "\"Error Source!\" and writes no file. Correct the frame, or remove the "
                      "row.\n"
                      "1 record, 0 warnings, 1 failure\n");
    // With --mapping -, the mapping comes from standard input and the source from %S. The count of
    // notes is printed only here, where it is not zero.
    QTest::newRow("mapping from standard input, named <stdin>")
        << QStringList{"--check", "--mapping", "-", "%S"} << QByteArray("0=A\nB")
        << QByteArray("<stdin>:2: note: No \"=\" on this line: it never matches. Write it as "
                      "value=viseme.\n"
                      "1 record, 0 warnings, 0 failures, 1 note\n");
    // 200 000 rows, each on its own line, numbered from 1 with values 0 to 14.
    QByteArray large = "Time Remap\nx\n";
    for (int i = 1; i <= 200000; ++i)
        large += QByteArray::number(i) + '\t' + QByteArray::number(i % 15) + '\n';
    // Only the summary is printed without --verbose, and take.dat, given as OUTPUT, must not be
    // created.
    QTest::newRow("large, digit groups split by blanks")
        << QStringList{"--check", "-", "take.dat"} << large
        << QByteArray("200 000 records, 0 warnings, 0 failures\n");
}

void ToolCheckTest::sameSourceAsTheExport()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, out);
    // Written for the row that names %S; rows that read the source from standard input ignore it.
    QVERIFY(WriteAll(Path("source.txt"), "Time Remap\nx\n1\t0\n"));
    arguments.replaceInStrings(QStringLiteral("%S"), Path("source.txt"));
    // Relative names such as take.dat then fall in the row's folder.
    QVERIFY(QDir::setCurrent(dir_->path()));
    const ToolRun run = RunTool(arguments, QStringLiteral("C.UTF-8"), input);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.out, out);
    // source.txt is the only file: neither OUTPUT nor anything beside it is made.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"source.txt"});
}

// A regular file that is all ASCII is checked in pieces, as bytes; standard input as one
// UTF-16 text. Both print the same, also where the pieces hand over to the whole text (a byte
// beyond ASCII in a later piece, a marker line beyond the first piece).
void ToolCheckTest::piecesAgreeWithTheWholeText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("options");

    // Rows of every sort, many pieces long (a piece is some 256 KB).
    QByteArray rows;
    // Every fifth generated line takes its frame from this list in turn; the others use the line's
    // index as the frame.
    const char* const frames[] = {"1", "2.5", "3.5", "abc", "0", "-2", "1e3", "4294967301", "7"};
    const char* const values[] = {"0", "3", "99", "0.5", "x=y", "14"};
    // 40 000 lines: indexes 0, 1 and 2 modulo 23 give a blank line, one field and three fields.
    // Index 5, for example, takes frames[1] = "2.5" and values[5 / 3 % 6] = "3", and ends in
    // "\t\r\n" because 5 is odd.
    for (int i = 0; i < 40000; ++i) {
        switch (i % 23) {
        case 0:
            rows += "\r\n";
            break;
        case 1:
            rows += "only-one\n";
            break;
        case 2:
            rows += "1 2 3\r\n";
            break;
        default:
            rows += '\t';
            rows += i % 5 == 0 ? QByteArray(frames[(i / 5) % std::size(frames)])
                               : QByteArray::number(i);
            rows += '\t';
            rows += values[(i / 3) % std::size(values)];
            rows += i % 2 ? "\t\r\n" : "\n";
        }
    }
    // A line above the marker, the marker, then a header line that is not a row.
    const QByteArray block = "Comp\r\nTime Remap\r\n\tFrame\tseconds\t\r\n" + rows;
    const QStringList targets{"--target", "opentoonz"};
    QTest::newRow("rows of every sort") << block << QStringList();
    QTest::newRow("kept frames, an importer") << block << QStringList{"--keep-frames"} + targets;
    QTest::newRow("start frame 0, values as times")
        << block << QStringList{"--start", "0", "--value-fps", "24"};
    QTest::newRow("no break at the end") << block + "9\t3" << QStringList();
    // x is not a number, so --start is rejected, and the exit code must agree between the two
    // runs.
    QTest::newRow("start frame rejected") << block << QStringList{"--start", "x"};
    // A byte beyond ASCII some pieces on: the lines before it were told by the pieces.
    QByteArray late = block;
    // The insert falls at a byte offset three quarters in, possibly inside a line; both runs read
    // the same bytes, so that is fine.
    late.insert(late.size() * 3 / 4, "\t12\t\xC3\xA9\n");
    QTest::newRow("beyond ASCII in a later piece") << late << QStringList();
    QTest::newRow("beyond ASCII in a later piece, kept frames")
        << late << QStringList{"--keep-frames"};
    // 150 000 lines of two bytes, 300 000 bytes, push the marker past a piece of some 256 KB.
    QTest::newRow("marker line beyond the first piece")
        << QByteArray("x\n").repeated(150000) + block << QStringList();
    // A single line of 300 000 blanks before the block.
    QTest::newRow("a line longer than a piece")
        << QByteArray(300000, ' ') + "\n" + block << QStringList();
    // The rows alone: no marker line anywhere.
    QTest::newRow("no marker line") << rows << QStringList();
}

void ToolCheckTest::piecesAgreeWithTheWholeText()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, options);
    const QString sourcePath = Path("source.txt");
    QVERIFY(WriteAll(sourcePath, text));
    // Each row is compared both as JSON with --verbose and as plain text.
    for (const QStringList& printing : {QStringList{"--verbose", "--json"}, QStringList()}) {
        const QStringList asked = options + QStringList{"--check"} + printing;
        const ToolRun pieces = RunTool(asked + QStringList{sourcePath});
        // The same text on standard input, which the tool reads whole.
        const ToolRun whole = RunTool(asked + QStringList{"-"}, QString(), text);
        QCOMPARE(pieces.exitCode, whole.exitCode);
        QCOMPARE(pieces.err, whole.err);
        QVERIFY(!pieces.out.isEmpty());
        QByteArray expected = whole.out;
        // Standard input is named <stdin>, so only that name may differ: quoted in JSON, followed
        // by a colon in text.
        expected.replace(printing.contains("--json") ? "\"<stdin>\"" : "<stdin>:",
                         printing.contains("--json") ? '"' + sourcePath.toUtf8() + '"'
                                                     : sourcePath.toUtf8() + ':');
        // Compared line by line only when the outputs differ, so a failure shows its first
        // differing line; a line count that differs fails after that.
        if (pieces.out != expected) {
            // The first line that differs, rather than megabytes.
            const QList<QByteArray> got = pieces.out.split('\n');
            const QList<QByteArray> wanted = expected.split('\n');
            for (qsizetype i = 0; i < std::min(got.size(), wanted.size()); ++i)
                QCOMPARE(got[i], wanted[i]);
            QCOMPARE(got.size(), wanted.size());
        }
    }
}

// The tool with its address space capped at megabytes: its exit status, -1 when it crashed.
int ExitUnderCap(const QStringList& arguments, qint64 megabytes)
{
    QProcess process;
    // Output goes to the null device, so the test does not hold megabytes of the tool's printing.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The modifier runs in the child before the tool starts, so only the tool is capped. megabytes
    // << 20 gives bytes, 64 gives 67 108 864, and the soft and hard limits are equal.
    process.setChildProcessModifier([megabytes] {
        const rlimit cap{rlim_t(megabytes) << 20, rlim_t(megabytes) << 20};
        ::setrlimit(RLIMIT_AS, &cap);
    });
    process.start(QStringLiteral(ORVALEN_CONVERT), arguments);
    // A timeout or an abnormal end returns -1, never 0, so the search counts it as a cap that
    // fails.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

// Wherever the export has the memory to write its file, the check has it to say so: it holds
// no more of the source than the export does, however many lines and findings there are.
void ToolCheckTest::exitsAsTheExportUnderAMemoryCap()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Under a sanitizer, a low cap would stop the tool for the sanitizer's sake alone.
    QSKIP("a sanitizer's shadow memory needs more address space than any cap leaves");
#endif
    // Many pieces long, in rows padded with blanks, so that the text is large beside the file
    // written; a value that the mapping lacks on most rows, so that the check has a finding
    // on most lines.
    const QByteArray padding(60, ' ');
    // Each row is padded with 60 blanks, so the source is large beside the file written.
    QByteArray text = "Time Remap\r\n\tFrame\tseconds\t\r\n";
    // Three rows in four get 99, which the mapping lacks, so most lines draw a finding; row 4 is
    // "\t4\t3", the padding, CRLF.
    for (int i = 1; i <= 300000; ++i)
        text += '\t' + QByteArray::number(i) + '\t' + (i % 4 ? "99" : "3") + padding + "\r\n";
    const QString source = Path("source.txt");
    QVERIFY(WriteAll(source, text));
    const QStringList exported{source, Path("take.dat")};

    // The least cap, to 8 MB, at which the export writes the file.
    qint64 fails = 8, runs = 4096;
    // 4096 MB must succeed before the search; 8 MB is taken as failing without a run.
    QCOMPARE(ExitUnderCap(exported, runs), 0);
    // Halves the range until it spans 8 MB or less; the first cap tried is (8 + 4096) / 2 = 2052.
    // The assignment sets runs when the export succeeds and fails otherwise.
    while (runs - fails > 8) {
        const qint64 cap = (fails + runs) / 2;
        (ExitUnderCap(exported, cap) == 0 ? runs : fails) = cap;
    }
    for (const QStringList& check :
         {QStringList{"--check", "--quiet"}, QStringList{"--check"},
          QStringList{"--check", "--verbose"}, QStringList{"--check", "--json"}}) {
        // Every form of check, quiet, text, verbose and JSON, must succeed with the least cap
        // found for the export.
        QCOMPARE(ExitUnderCap(check + QStringList{source}, runs), 0);
    }
}

// A file that cannot be read is told as the export tells it, unless --quiet; the exit status
// is the export's, which tells a rejected start frame before it reads.
void ToolCheckTest::filesThatFail_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err");
    QTest::addColumn<QByteArray>("out");
    // The error that every missing-source row expects on standard error.
    const QByteArray missing("Error Source!\nSOURCE: cannot open \"missing.txt\": No such file "
                             "or directory; give a file that you may read\n");
    // An unreadable file is told on standard error under the export's heading, with exit code 1
    // and nothing on standard output.
    QTest::newRow("source missing")
        << QStringList{"--check", "missing.txt"} << 1 << missing << QByteArray();
    // Both files are missing, but the mapping's error is the one reported.
    QTest::newRow("mapping missing")
        << QStringList{"--check", "--mapping", "none.txt", "missing.txt"} << 1
        << QByteArray("Error Source!\nMAPPING: cannot open \"none.txt\": No such file or "
                      "directory; give a file that you may read\n")
        << QByteArray();
    // --quiet silences the file's error too, while the exit code stays 1.
    QTest::newRow("source missing, quiet")
        << QStringList{"--check", "--quiet", "missing.txt"} << 1 << QByteArray() << QByteArray();
    // The start frame's reason is not lost to the file's.
    QTest::newRow("source missing, start frame rejected")
        << QStringList{"--check", "--start", "x", "missing.txt"} << 2 << missing
        << QByteArray("--start: failure: 'x' is not a valid integer value.\n"
                      "0 records, 0 warnings, 1 failure\n");
    QTest::newRow("source missing, start frame rejected, JSON")
        << QStringList{"--check", "--json", "--start", "x", "missing.txt"} << 2 << missing
        << QByteArray("{\"line\":0,\"memo\":\"start-frame\",\"severity\":\"failure\",\"kind\":"
                      "\"start-frame-rejected\",\"message\":\"'x' is not a valid integer "
                      "value.\",\"frame\":\"\",\"viseme\":\"\",\"file\":null}\n"
                      "{\"summary\":\"0 records, 0 warnings, 1 failure\",\"records\":0,"
                      "\"warnings\":0,\"failures\":1,\"notes\":0}\n");
    // OUTPUT, when given, is checked as the export would create it, without creating it.
    QTest::newRow("OUTPUT in a folder that is not there")
        << QStringList{"--check", "source.txt", "nowhere/out.dat"} << 1
        << QByteArray("Error Source!\nOUTPUT: cannot create \"nowhere/out.dat\": No such file "
                      "or directory; nothing was written\n")
        << QByteArray();
    // "./source.txt" names the source by another spelling and is still refused as OUTPUT.
    QTest::newRow("OUTPUT is the source")
        << QStringList{"--check", "source.txt", "./source.txt"} << 1
        << QByteArray("Error Source!\nOUTPUT: is the source file; nothing written\n")
        << QByteArray();
}

void ToolCheckTest::filesThatFail()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, err);
    QFETCH(QByteArray, out);
    // Relative names in the arguments resolve in the row's folder.
    QVERIFY(QDir::setCurrent(dir_->path()));
    // Gives the OUTPUT rows a source that exists, so their failure is the OUTPUT's own.
    QVERIFY(WriteAll(QStringLiteral("source.txt"), "Time Remap\n\n1\t1\n"));
    const ToolRun run = RunTool(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.err, err);
    QCOMPARE(run.out, out);
    // AllEntries with NoDotAndDotDot also lists folders, so the check must not create "nowhere"
    // either.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"source.txt"});
}

// A check that does not reach its reader is a failure, not a clean bill.
void ToolCheckTest::standardOutputFull()
{
    // /dev/full takes no bytes: every write to it fails with "No space left on device".
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    QVERIFY(WriteAll(Path("source.txt"), "Time Remap\nx\n1\t0\n"));
    QProcess process;
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(QStringLiteral(ORVALEN_CONVERT), {QStringLiteral("--check"), Path("source.txt")});
    QVERIFY(process.waitForFinished(30000));
    // Unable to print, the check exits 1 and says so on standard error, although the source itself
    // is clean.
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(process.readAllStandardError(),
             QByteArray("Error Source!\nOUTPUT: cannot write the check to <stdout>: No space left "
                        "on device\n"));
}

// Runs the slots with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(ToolCheckTest)
#include "tst_toolcheck.moc"
