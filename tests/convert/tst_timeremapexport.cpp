/*
 * Tests ConvertTimeRemap, which turns rows of a keyframe block into records of a frame and a
 * viseme looked up in a mapping, and its helpers FindMarkerLine, LookupViseme and MappingIndex.
 * Conversions run on UTF-16 lines and, when source and mapping are ASCII, on byte lines too, and
 * the two must agree. Small tables fix single rules; generated and large blocks are compared file
 * for file with a reference model from the test support code and cover the size at which
 * conversion runs in two halves, including which error is reported. A ConversionError is caught
 * and shown as the kFailed marker.
 */
#include "ReferenceExport.h"
#include "TestFiles.h"
#include "TestText.h"

#include "convert/DefaultVisemesMapping.h"
#include "convert/StartFrame.h"
#include "convert/Thresholds.h"
#include "convert/TimeRemapExport.h"
#include "convert/VisemeLookup.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>

namespace {
// Built once; the mapping for most tests and the tail of the larger own mapping.
const QStringList kDefaultMapping = DefaultVisemesMapping();
// The result recorded for a failed conversion, so a failure compares like any other output.
const QString kFailed = QStringLiteral("<conversion failed>");

bool IsAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}
bool IsAscii(const QStringList& lines)
{
    return std::all_of(lines.begin(), lines.end(),
                       [](const QString& line) { return IsAscii(line); });
}

// The text as bytes, broken into lines; it must be ASCII.
AsciiLines AsciiLinesOf(const QString& text)
{
    // toLatin1 keeps ASCII as it is; anything wider is refused by FromAscii and ends the test
    // through qFatal.
    QByteArray bytes = text.toLatin1();
    std::optional<AsciiLines> lines = AsciiLines::FromAscii(bytes);
    if (!lines)
        qFatal("not ASCII");
    return std::move(*lines);
}

// The output lines, or kFailed alone when the conversion failed.
template <class Char>
QStringList ConvertLines(const BasicTextLines<Char>& source, qint64 startOffset,
                         const BasicTextLines<Char>& mapping, const ConversionOptions& options)
{
    try {
        // A ConversionError makes the whole result kFailed alone, so no partial output can pass.
        return ConvertTimeRemap(source, startOffset, mapping, options).Lines();
    } catch (const ConversionError&) {
        return {kFailed};
    }
}

// The output lines as UTF-16 and, for texts that are all ASCII, as bytes; the two must agree.
QStringList ConvertBothWays(const QString& source, qint64 startOffset, const QStringList& mapping,
                            const ConversionOptions& options)
{
    // The UTF-16 run always happens; the byte run only when both source and mapping are ASCII.
    QStringList lines = ConvertLines(TextLines::FromText(source), startOffset,
                                     TextLines::FromLines(mapping), options);
    if (IsAscii(source) && IsAscii(mapping)) {
        const QStringList bytes = ConvertLines(AsciiLinesOf(source), startOffset,
                                               *AsciiLines::FromAsciiLines(mapping), options);
        // On disagreement both results are kept, marked apart, so the failing comparison shows
        // them side by side.
        if (bytes != lines)
            lines << QStringLiteral("<but as bytes:>") << bytes;
    }
    return lines;
}

// The output lines, or kFailed alone when the conversion failed.
QStringList Convert(const QString& source, const QString& startFrame = QStringLiteral("1"),
                    bool toInteger = true, QChar separator = u'.',
                    const QStringList& mapping = kDefaultMapping)
{
    // ReadStartOffset turns the start frame into the offset added to each frame: "1" gives 0.
    return ConvertBothWays(source, ReadStartOffset(startFrame), mapping,
                           ConversionOptions{toInteger, separator});
}

// From this many rows on, a conversion runs in two halves side by side.
constexpr int kRowsInHalves = int(kSideBySideRows);

QString DefaultViseme(int value)
{
    // Takes the text after the first '=' of line value, so it relies on that line of the default
    // mapping being the entry for value.
    return kDefaultMapping[value].section(u'=', 1);
}

// Keyframe rows of every form a frame field takes (fractions, halves, signs, exponents, long
// digit runs), values found and missing in the mapping, long values, and lines that are no
// rows. Frame fields use separator; with bad >= 0, row bad has an unreadable frame field.
QString GeneratedBlock(int rows, QChar separator, int bad = -1)
{
    // Title, an empty line, the marker and a heading line come before the rows.
    QString text = QStringLiteral("Keyframe Data\r\n\r\nTime Remap\r\n\tFrame\tseconds\t\r\n");
    const QString sep(separator);
    // 23 values cycled by row: names in the default mapping, names only in the own mapping, case
    // variants, long values and unmatched text.
    const QStringList values{"0",       "3", "14",  "15",        "3.0",         "a",
                             "A",       "B", "lo",  "longvalue", "LONGVALUE-1", "longvalue-2",
                             "12",      "1", "10",  "=",         "x=y",         "abcdefg",
                             "ABCDEFG", "7", "100", "2",         "11"};
    for (int i = 0; i < rows; ++i) {
        const QString n = QString::number(i);
        QString frame;
        // Thirteen frame forms by i % 13; with '.', row 14 gets "14.5", row 7 ".7", row 10 "1e2"
        // and row 12 "-12.50000000000000000001".
        switch (i % 13) {
        case 0:
            frame = n;
            break;
        case 1:
            frame = n + sep + "5";
            break;
        case 2:
            frame = "-" + n + sep + "5";
            break;
        case 3:
            frame = "+" + n + sep + "25";
            break;
        case 4:
            frame = n + "e0";
            break;
        case 5:
            frame = n + sep + "5E-1";
            break;
        case 6:
            frame = "0000" + n;
            break;
        case 7:
            frame = sep + QString::number(i % 10);
            break;
        case 8:
            frame = n + "000000000000000000e-18";
            break;
        case 9:
            frame = n + sep + "4999999";
            break;
        case 10:
            frame = "1e" + QString::number(i % 4);
            break;
        case 11:
            frame = n + "E+0";
            break;
        case 12:
            frame = "-" + n + sep + "50000000000000000001";
            break;
        }
        // The bad row keeps its place and value; only its frame becomes text such as "bad5".
        if (i == bad)
            frame = "bad" + n;
        const QString value = values[i % values.size()];
        // Row layout by i % 7: tab-framed with CR LF, space-separated with LF, blank-padded with a
        // lone CR, otherwise tab-framed again; row 14 reads "\t14.5\t10\t\r\n".
        switch (i % 7) {
        case 0:
            text += "\t" + frame + "\t" + value + "\t\r\n";
            break;
        case 1:
            text += frame + " " + value + "\n";
            break;
        case 2:
            text += "  " + frame + " \t " + value + "\r";
            break;
        default:
            text += "\t" + frame + "\t" + value + "\t\r\n";
            break;
        }
        // Every 97th row adds lines of other shapes: at even i an empty line and a tab-blank line,
        // at odd i a three-field line and a one-field line.
        if (i % 97 == 0)
            text += (i % 2 == 0) ? "\r\n\t \t\r\n" : "1 2 3\r\n" + n + "\r\n";
    }
    return text + "End of Keyframe Data\r\n";
}

// The file that the conversion writes, or kFailed when it fails.
template <class Char>
QByteArray ConvertToFile(const BasicTextLines<Char>& source, qint64 startOffset,
                         const BasicTextLines<Char>& mapping, const ConversionOptions& options)
{
    // QTemporaryDir removes the directory when dir goes out of scope, which is after ReadAll has
    // taken the bytes.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("take.dat"));
    try {
        ConvertTimeRemap(source, startOffset, mapping, options).SaveToFile(path);
    } catch (const ConversionError&) {
        // As UTF-8 bytes so a failure compares equal to ReferenceFile's failure result.
        return kFailed.toUtf8();
    }
    return ReadAll(path);
}

// The file that the reference model says the export writes, or kFailed.
QByteArray ReferenceFile(const QString& source, const QString& startFrame, bool toInteger,
                         QChar separator, const QStringList& mapping)
{
    // The reference model gets the same arguments as the conversion, as UTF-16 strings and a
    // UTF-16 separator.
    reference::ExportInput input;
    input.source = source.toStdU16String();
    input.startFrame = startFrame.toStdU16String();
    for (const QString& line : mapping)
        input.mappingLines.push_back(line.toStdU16String());
    input.convertFrames = toInteger;
    input.decimalSeparator = separator.unicode();
    const reference::ExportOutcome outcome = reference::Export(input);
    // Any outcome other than Written counts as failure.
    if (outcome.kind != reference::ExportOutcome::Kind::Written)
        return kFailed.toUtf8();
    return QByteArray(outcome.file.data(), qsizetype(outcome.file.size()));
}

// The first line in which two files differ, for a failure message (a file may be megabytes).
QByteArray FirstDifference(const QByteArray& expected, const QByteArray& got)
{
    const QList<QByteArray> e = expected.split('\n'), g = got.split('\n');
    for (qsizetype i = 0; i < std::max(e.size(), g.size()); ++i) {
        QByteArray left = e.value(i, "<none>"), right = g.value(i, "<none>");
        if (left != right) {
            left.replace('\r', "\\r");
            right.replace('\r', "\\r");
            return "line " + QByteArray::number(i + 1) + ": expected '" + left + "', got '" +
                   right + "'";
        }
    }
    // Equal files give an empty message; QVERIFY2 shows it only on failure.
    return {};
}

QStringList WithHeader(QStringList records)
{
    // A failure stays kFailed alone; any other record list gets the header line the output starts
    // with.
    if (records != QStringList{kFailed})
        records.prepend(QStringLiteral("MohoSwitch1"));
    return records;
}
} // namespace

class TimeRemapExportTest : public QObject
{
    Q_OBJECT

private slots:
    void markerLine_data();
    void markerLine();
    void lookup_data();
    void lookup();
    void framesCopiedWithSwitchOff_data();
    void framesCopiedWithSwitchOff();
    void allOrNothing_data();
    void allOrNothing();
    void repeatedValuesKeepTheirOwnViseme();
    void valueTimes_data();
    void valueTimes();
    void valueTimesInHalves();
    void sampleBlock();
    void sampleBlockAsBytes();
    void generatedBlocksBothWays_data();
    void generatedBlocksBothWays();
    void largeBlockInHalves_data();
    void largeBlockInHalves();
    void largeBlockFirstErrorWins_data();
    void largeBlockFirstErrorWins();
};

void TimeRemapExportTest::markerLine_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<qsizetype>("index");
    // The index of the first line that is exactly the marker text ignoring case, or -1; blanks,
    // tabs and longer lines never match.
    QTest::newRow("none") << QStringList{} << qsizetype(-1);
    QTest::newRow("first of two") << QStringList{"x", "Time Remap", "Time Remap"} << qsizetype(1);
    QTest::newRow("small letters") << QStringList{"time remap"} << qsizetype(0);
    QTest::newRow("capitals") << QStringList{"TIME REMAP"} << qsizetype(0);
    QTest::newRow("blank before") << QStringList{" Time Remap"} << qsizetype(-1);
    QTest::newRow("tab after") << QStringList{"Time Remap\t"} << qsizetype(-1);
    QTest::newRow("two blanks between") << QStringList{"Time  Remap"} << qsizetype(-1);
    QTest::newRow("tab between") << QStringList{"Time\tRemap"} << qsizetype(-1);
    QTest::newRow("part of a line") << QStringList{"Time Remapping", "x"} << qsizetype(-1);
}

void TimeRemapExportTest::markerLine()
{
    QFETCH(QStringList, lines);
    QFETCH(qsizetype, index);
    QCOMPARE(FindMarkerLine(TextLines::FromLines(lines)), index);
    // The byte lines must give the same index.
    QCOMPARE(FindMarkerLine(*AsciiLines::FromAsciiLines(lines)), index);
}

void TimeRemapExportTest::lookup_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("mapping");
    QTest::addColumn<QString>("viseme");
    // A value must match a whole name: 1 finds its own entry, not those of 10 to 14.
    QTest::newRow("3") << "3" << kDefaultMapping << "EE";
    QTest::newRow("0") << "0" << kDefaultMapping << "Rest";
    QTest::newRow("14") << "14" << kDefaultMapping << "OO";
    QTest::newRow("1 is not 10 to 14") << "1" << kDefaultMapping << "AH";
    QTest::newRow("10") << "10" << kDefaultMapping << "EH";
    QTest::newRow("unknown") << "15" << kDefaultMapping << "";
    QTest::newRow("3.0 is not 3") << "3.0" << kDefaultMapping << "";
    // A line matches when it starts with the value, ignoring case, followed by '='; the viseme is
    // the rest of the line, blanks included. The first such line wins, even with an empty viseme.
    QTest::newRow("prefix of a name") << "ab" << QStringList{"abc=1"} << "";
    QTest::newRow("case ignored") << "aBc" << QStringList{"AbC=1"} << "1";
    QTest::newRow("case ignored, accented") << U(u"\u00E9") << QStringList{U(u"\u00C9=e")} << "e";
    QTest::newRow("upper duplicate wins") << "a" << QStringList{"A=upper", "a=lower"} << "upper";
    QTest::newRow("blank before =") << "3" << QStringList{"3 =X", "3=Y"} << "Y";
    QTest::newRow("blank after = kept") << "3" << QStringList{"3= X "} << " X ";
    // One line "k=a=b" serves two values: "k" gets "a=b", "k=a" gets "b".
    QTest::newRow("= inside the viseme") << "k" << QStringList{"k=a=b"} << "a=b";
    QTest::newRow("value with =") << "k=a" << QStringList{"k=a=b"} << "b";
    QTest::newRow("line without =") << "3" << QStringList{"3", "3EE"} << "";
    QTest::newRow("empty viseme") << "3" << QStringList{"3=", "3=EE"} << "";
    // Comparison starts at the line's first character, so a leading blank prevents a match.
    QTest::newRow("blank value not trimmed") << "3" << QStringList{" 3=EE"} << "";
}

void TimeRemapExportTest::lookup()
{
    QFETCH(QString, value);
    QFETCH(QStringList, mapping);
    QFETCH(QString, viseme);
    const TextLines lines = TextLines::FromLines(mapping);
    // LookupViseme and a MappingIndex over the same lines must agree on every row.
    QCOMPARE(LookupViseme(value, lines).toString(), viseme);
    QCOMPARE(ToString(MappingIndex(lines).Find(UnitsOf(value))), viseme);
    if (IsAscii(value) && IsAscii(mapping)) {
        const QByteArray bytes = value.toLatin1();
        // Units over the value's bytes, for the char overloads.
        const Units<char> units(bytes.constData(), size_t(bytes.size()));
        const AsciiLines ascii = *AsciiLines::FromAsciiLines(mapping);
        QCOMPARE(ToString(LookupViseme(units, ascii)), viseme);
        QCOMPARE(ToString(MappingIndex(ascii).Find(units)), viseme);
    }
}

void TimeRemapExportTest::framesCopiedWithSwitchOff_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("records");
    // With frames kept, the frame field is copied as written, text and values past 32 bits
    // included. With no marker line the first line, "x", is skipped.
    QTest::newRow("decimal kept") << "x\n12.75\t3" << QStringList{"12.75 EE"};
    QTest::newRow("word kept") << "x\nabc\t3" << QStringList{"abc EE"};
    QTest::newRow("beyond 32 bits kept") << "x\n4294967301\t3" << QStringList{"4294967301 EE"};
    // The second marker line is read as a row: frame "Time", value "Remap" with no viseme, hence
    // the record "Time ".
    QTest::newRow("second block header")
        << "Time Remap\nx\n1\t1\nTime Remap\n2\t2" << QStringList{"1 AH", "Time ", "2 G"};
}

void TimeRemapExportTest::framesCopiedWithSwitchOff()
{
    QFETCH(QString, source);
    QFETCH(QStringList, records);
    // The start offset plays no part.
    QCOMPARE(Convert(source, "10", false), WithHeader(records));
}

void TimeRemapExportTest::allOrNothing_data()
{
    QTest::addColumn<QString>("source");
    // Each source has one row whose frame cannot be converted, at the start, the middle or the
    // end.
    QTest::newRow("first row") << "Time Remap\nx\nbad\t1\n2\t2\n3\t3\r\n";
    QTest::newRow("middle row") << "Time Remap\nx\n1\t1\nbad\t2\n3\t3\r\n";
    QTest::newRow("last row, no break after") << "Time Remap\nx\n1\t1\n2\t2\nbad\t3";
    // 4294967301 is past 32 bits and cannot become a frame either.
    QTest::newRow("frame beyond 32 bits") << "Time Remap\nx\n1\t1\n4294967301\t2\n3\t3";
}

void TimeRemapExportTest::allOrNothing()
{
    QFETCH(QString, source);
    try {
        // Any bad row makes the whole conversion throw; no records come back.
        ConvertTimeRemap(TextLines::FromText(source), 0, TextLines::FromLines(kDefaultMapping),
                         ConversionOptions{});
        QFAIL("converted");
    } catch (const ConversionError&) {
    }
    // With frames kept the same sources convert: the header plus three records.
    QCOMPARE(Convert(source, "1", false).size(), 4);
}

void TimeRemapExportTest::repeatedValuesKeepTheirOwnViseme()
{
    // A and a both give upper, from the first of two lines that match ignoring case; é and É both
    // give E.
    const QStringList mapping{"A=upper", "a=lower", "1=one", "10=ten", U(u"\u00C9=E")};
    const QString source = U(u"x\n1\ta\n2\tA\n3\t1\n4\t10\n5\t1\n6\ta\n7\t\u00E9\n8\t\u00C9");
    // 1 and 10 stay apart: 1 gives one, 10 gives ten, and 1 again gives one.
    QCOMPARE(
        Convert(source, "1", true, u'.', mapping),
        WithHeader({"1 upper", "2 upper", "3 one", "4 ten", "5 one", "6 upper", "7 E", "8 E"}));

    // Values longer than a few characters, told apart by their whole text.
    const QStringList longMapping{"longvalue-1=L1", "longvalue-2=L2", "LONGVALUE-3=L3",
                                  "abcdefgh=8", "abcdefg=7"};
    // longvalue-3 finds LONGVALUE-3 and abcdefg finds 7 rather than 8; unmatched longvalue-4 and
    // abcdefgi give empty visemes.
    QCOMPARE(Convert("x\n1\tlongvalue-1\n2\tlongvalue-2\n3\tlongvalue-1\n4\tlongvalue-3\n"
                     "5\tabcdefgh\n6\tabcdefg\n7\tlongvalue-4\n8\tLONGVALUE-2\n9\tabcdefgi",
                     "1", true, u'.', longMapping),
             WithHeader({"1 L1", "2 L2", "3 L1", "4 L3", "5 8", "6 7", "7 ", "8 L2", "9 "}));
}

void TimeRemapExportTest::valueTimes_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("fps"); // empty: off
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("viseme");
    // Each value's frame k finds the mouth "Fk"; "x" and "0.125" are names of their own.
    struct Row
    {
        const char* name;
        const char* value;
        const char* fps;
        char16_t separator;
        const char* viseme;
    };
    // Worked values: 0.125 s at 24 fps is 3 frames; 0.0625 s is 1.5, to even 2; 0.1875 s is 4.5,
    // to even 4; 10.01 s at 29.97 fps is 299.9997, rounded to 300.
    const Row rows[] = {
        {"24 fps: one frame", "0.0416667", "24", u'.', "F1"},
        {"24 fps: three frames", "0.125", "24", u'.', "F3"},
        {"24 fps: zero", "0", "24", u'.', "F0"},
        {"24 fps: whole seconds", "2", "24", u'.', "F48"},
        {"24 fps: 1.5 frames, halves to even", "0.0625", "24", u'.', "F2"},
        {"24 fps: 4.5 frames, halves to even", "0.1875", "24", u'.', "F4"},
        {"24 fps: -1.5 frames, halves to even", "-0.0625", "24", u'.', "F-2"},
        {"24 fps: a frame before 0", "-0.0416667", "24", u'.', "F-1"},
        {"24 fps: exponent", "1.25e-1", "24", u'.', "F3"},
        {"24 fps: sign", "+0.125", "24", u'.', "F3"},
        {"30 fps", "0.1", "30", u'.', "F3"},
        {"29.97 fps", "10.01", "29.97", u'.', "F300"},
        {"comma separator", "0,125", "24", u',', "F3"},
        {"comma separator: a full stop is no number", "0.125", "24", u',', "own 0.125"},
        {"a word stands as it is", "x", "24", u'.', "own x"},
        {"a word that is no name", "y", "24", u'.', ""},
        {"beyond 64 bits stands as it is", "1e300", "24", u'.', ""},
        {"a frame not in the mapping", "10", "24", u'.', ""},
        {"off: the value as it is", "0.125", "", u'.', "own 0.125"},
        {"off: 0.0416667 is no name", "0.0416667", "", u'.', ""},
        {"off: 1 is the name 1", "1", "", u'.', "F1"},
        // Exact products, rounded halves to even: no binary rounding on the way.
        {"25 fps: 2.3 is 57.5", "2.3", "25", u'.', "F58"},
        {"25 fps: 2.18 is 54.5", "2.18", "25", u'.', "F54"},
        {"25 fps: -2.3 is -57.5", "-2.3", "25", u'.', "F-58"},
        {"30 fps: 2.05 is 61.5", "2.05", "30", u'.', "F62"},
        {"100 fps: 0.575 is 57.5", "0.575", "100", u'.', "F58"},
        {"12.5 fps: 4.6 is 57.5", "4.6", "12.5", u'.', "F58"},
        {"12.5 fps: comma separator", "4,6", "12.5", u',', "F58"},
        {"25 fps: just above a half", "2.3000000000000000000001", "25", u'.', "F58"},
        {"25 fps: just below a half", "2.2999999999999999999999", "25", u'.', "F57"},
    };
    // fromLatin1 suffices as every row's text is ASCII.
    for (const Row& r : rows)
        QTest::newRow(r.name) << QString::fromLatin1(r.value) << QString::fromLatin1(r.fps)
                              << QChar(r.separator) << QString::fromLatin1(r.viseme);
}

void TimeRemapExportTest::valueTimes()
{
    QFETCH(QString, value);
    QFETCH(QString, fps);
    QFETCH(QChar, separator);
    QFETCH(QString, viseme);
    // A name for every frame the rows produce, plus two that are no frames, so a value kept as
    // text can still match.
    const QStringList mapping{"x=own x",  "0.125=own 0.125",
                              "-2=F-2",   "-1=F-1",
                              "0=F0",     "1=F1",
                              "2=F2",     "3=F3",
                              "4=F4",     "48=F48",
                              "300=F300", "-58=F-58",
                              "54=F54",   "57=F57",
                              "58=F58",   "62=F62"};
    // An empty fps text gives no ValueFps; every other one here must give one.
    const std::optional<ValueFps> valueFps = ValueFps::FromText(fps);
    QCOMPARE(valueFps.has_value(), !fps.isEmpty());
    const ConversionOptions options(true, separator, valueFps);
    // Twice, the second time from the lookup's memory of the first.
    const QString source = QStringLiteral("x\n1\t%1\n2\t%1\n").arg(value);
    // With offset 0, frames 1 and 2 come out as 1 and 2.
    QCOMPARE(ConvertBothWays(source, 0, mapping, options),
             WithHeader({"1 " + viseme, "2 " + viseme}));
}

void TimeRemapExportTest::valueTimesInHalves()
{
    // Both halves of a large block look values up by their frames.
    QString source = QStringLiteral("Time Remap\nFrame\n");
    QStringList expected;
    for (int i = 0; i < kRowsInHalves + 10; ++i) {
        // Values cycle through frames 0 to 14.
        const int frame = i % 15;
        // frame / 24 with 7 significant digits, e.g. frame 1 as 0.04166667, times 24 is
        // 1.00000008, rounded to 1; the rows exceed kRowsInHalves so both halves do such lookups.
        source += QStringLiteral("%1\t%2\n").arg(i).arg(frame / 24.0, 0, 'g', 7);
        expected << QStringLiteral("%1 %2").arg(i).arg(DefaultViseme(frame));
    }
    QCOMPARE(
        ConvertBothWays(source, 0, kDefaultMapping, ConversionOptions(true, u'.', ValueFps(24))),
        WithHeader(expected));
}

void TimeRemapExportTest::sampleBlock()
{
    QFile file(QStringLiteral(ORVALEN_TEST_DATA "/time-remap-24fps.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The sample is read as UTF-8 and broken into lines as UTF-16.
    const TextLines source = TextLines::FromText(QString::fromUtf8(file.readAll()));

    // Start frame "1" gives offset 0; default options.
    const OutputLineList output = ConvertTimeRemap(source, ReadStartOffset(QStringLiteral("1")),
                                                   TextLines::FromLines(kDefaultMapping), {});

    const QStringList expected{"MohoSwitch1", "0 Rest", "3 MBP",  "5 AH",   "8 EE",    "10 Rest",
                               "14 O",        "17 OO",  "19 FV",  "22 S",   "24 Rest", "27 G",
                               "30 L",        "31 R",   "35 EH",  "38 Etc", "40 Rest", "43 O",
                               "46 OO",       "49 MBP", "52 Rest"};
    QCOMPARE(output.Count(), 21);
    QCOMPARE(output.Lines(), expected);
    // Text joins the records with CR LF and ends with one too.
    QCOMPARE(output.Text(), expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void TimeRemapExportTest::sampleBlockAsBytes()
{
    QFile sample(QStringLiteral(ORVALEN_TEST_DATA "/time-remap-24fps.txt"));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    QByteArray bytes = sample.readAll();
    // The sample must be all ASCII for the byte path.
    const std::optional<AsciiLines> source = AsciiLines::FromAscii(bytes);
    QVERIFY(source);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("take.dat"));

    const ByteOutputLineList output =
        ConvertTimeRemap(*source, ReadStartOffset(QStringLiteral("1")),
                         *AsciiLines::FromAsciiLines(kDefaultMapping), ConversionOptions{});
    output.SaveToFile(path);

    QCOMPARE(output.Count(), 21);
    // The saved file must equal the expected file byte for byte.
    QCOMPARE(ReadAll(path),
             ReadAll(QStringLiteral(ORVALEN_TEST_DATA "/time-remap-24fps.expected.dat")));
}

void TimeRemapExportTest::generatedBlocksBothWays_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QChar>("textSeparator"); // in the frame fields
    QTest::addColumn<QChar>("separator");     // the one the conversion reads
    QTest::addColumn<bool>("toInteger");
    QTest::addColumn<QString>("startFrame");
    QTest::addColumn<QStringList>("mapping");
    QTest::addColumn<int>("bad");
    QTest::addColumn<bool>("fails");

    // The own entries come first, so they are found before the default mapping; "x=y=z" and "==eq"
    // put '=' into values.
    const QStringList own =
        QStringList{"a=lower",       "A=upper", "LONGVALUE=long", "longvalue-1=L1", "lo=short",
                    "ABCDEFG=seven", "x=y=z",   "==eq",           "3.0=three"} +
        kDefaultMapping;
    // textSeparator writes the frame fields and separator is the one the conversion reads, so rows
    // with the two unlike and frames converted must fail.
    const QChar point = u'.', comma = u',', arabic = u'\u066B';
    QTest::newRow("point") << 2000 << point << point << true << "1" << kDefaultMapping << -1
                           << false;
    QTest::newRow("comma, start 10, own mapping")
        << 2000 << comma << comma << true << "10" << own << -1 << false;
    QTest::newRow("start 0 and below zero")
        << 2000 << point << point << true << "-5" << own << -1 << false;
    QTest::newRow("frames kept") << 2000 << point << point << false << "10" << own << -1 << false;
    QTest::newRow("frames kept, fields of another separator")
        << 2000 << comma << point << false << "1" << own << -1 << false;
    // Frame fields like "1,5" cannot be read under a point, so conversion fails; with frames kept
    // they are only copied.
    QTest::newRow("comma under point")
        << 2000 << comma << point << true << "1" << own << -1 << true;
    // The separator U+066B has the low byte of 'k'.
    QTest::newRow("k under U+066B")
        << 200 << QChar(u'k') << arabic << true << "1" << own << -1 << true;
    QTest::newRow("frames kept under U+066B")
        << 200 << QChar(u'k') << arabic << false << "1" << own << -1 << false;
    // bad is a row index; that row's frame is made unreadable.
    QTest::newRow("unreadable early") << 2000 << point << point << true << "1" << own << 5 << true;
    QTest::newRow("unreadable last")
        << 2000 << point << point << true << "1" << own << 1999 << true;
    QTest::newRow("unreadable copied with frames kept")
        << 2000 << point << point << false << "1" << own << 7 << false;
    // kRowsInHalves + 500 rows make the conversion run in two halves.
    QTest::newRow("large, in halves")
        << kRowsInHalves + 500 << point << point << true << "1" << own << -1 << false;
    QTest::newRow("large, in halves, frames kept")
        << kRowsInHalves + 500 << comma << comma << false << "3" << own << -1 << false;
    QTest::newRow("large, unreadable in the second half")
        << kRowsInHalves + 500 << point << point << true << "1" << own << kRowsInHalves << true;
}

void TimeRemapExportTest::generatedBlocksBothWays()
{
    QFETCH(int, rows);
    QFETCH(QChar, textSeparator);
    QFETCH(QChar, separator);
    QFETCH(bool, toInteger);
    QFETCH(QString, startFrame);
    QFETCH(QStringList, mapping);
    QFETCH(int, bad);
    QFETCH(bool, fails);

    const QString source = GeneratedBlock(rows, textSeparator, bad);
    // The reference decides both the expected file and whether it fails; the fails column checks
    // that the block was generated as intended.
    const QByteArray expected = ReferenceFile(source, startFrame, toInteger, separator, mapping);
    QCOMPARE(expected == kFailed.toUtf8(), fails);

    const qint64 offset = ReadStartOffset(startFrame);
    const ConversionOptions options{toInteger, separator};
    // The UTF-16 and the byte conversion must each write the reference's file, or fail as it does.
    const QByteArray utf16 =
        ConvertToFile(TextLines::FromText(source), offset, TextLines::FromLines(mapping), options);
    // No QCOMPARE: it would print whole files.
    QVERIFY2(utf16 == expected, FirstDifference(expected, utf16).constData());
    const QByteArray bytes =
        ConvertToFile(AsciiLinesOf(source), offset, *AsciiLines::FromAsciiLines(mapping), options);
    QVERIFY2(bytes == expected, FirstDifference(expected, bytes).constData());
}

void TimeRemapExportTest::largeBlockInHalves_data()
{
    QTest::addColumn<int>("lines"); // after the marker and the line after it
    // One below, at and one above the threshold, and twice it plus three for an odd split.
    QTest::newRow("one line too few") << kRowsInHalves - 1;
    QTest::newRow("just enough") << kRowsInHalves;
    QTest::newRow("one more") << kRowsInHalves + 1;
    QTest::newRow("twice and odd") << 2 * kRowsInHalves + 3;
}

void TimeRemapExportTest::largeBlockInHalves()
{
    // Frame i, value i % 15, a line that is no row now and then: every record in place,
    // none lost or doubled where the halves meet.
    QFETCH(int, lines);
    QString source = QStringLiteral("Time Remap\r\nFrame\r\n");
    QStringList expected{QStringLiteral("MohoSwitch1")};
    for (int i = 0; i < lines; ++i) {
        // Each 1000th line is a tab and a blank: no row, so no record.
        if (i % 1000 == 999) {
            source += QStringLiteral("\t \r\n");
            continue;
        }
        source += QStringLiteral("\t%1\t%2\t\r\n").arg(i).arg(i % 15);
        // Start frame 10 gives offset 9, so frame i comes out as i + 9.
        expected << QString::number(i + 9) + u' ' + DefaultViseme(i % 15);
    }
    source.chop(2); // no break after the last row, so that every line examined is one of them
    const qint64 offset = ReadStartOffset(QStringLiteral("10"));

    const OutputLineList output = ConvertTimeRemap(TextLines::FromText(source), offset,
                                                   TextLines::FromLines(kDefaultMapping), {});
    QCOMPARE(output.Count(), expected.size());
    QCOMPARE(output.Lines(), expected);

    const ByteOutputLineList bytes = ConvertTimeRemap(
        AsciiLinesOf(source), offset, *AsciiLines::FromAsciiLines(kDefaultMapping), {});
    QCOMPARE(bytes.Count(), expected.size());
    QCOMPARE(bytes.Lines(), expected);
}

void TimeRemapExportTest::largeBlockFirstErrorWins_data()
{
    // Rows whose frame is unreadable; the error names the first of them in line order.
    QTest::addColumn<QList<int>>("bad");
    // 2 * kRowsInHalves rows, so conversion runs in halves.
    const int rows = 2 * kRowsInHalves;
    QTest::newRow("second half only") << QList<int>{rows - 10};
    QTest::newRow("both halves") << QList<int>{100, rows - 100};
    QTest::newRow("two in the second half") << QList<int>{rows / 2 + 50, rows - 5};
    // A run of bad rows on both sides of rows / 2.
    QTest::newRow("a run across the middle") << QList<int>{
        rows / 2 - 3, rows / 2 - 2, rows / 2 - 1, rows / 2, rows / 2 + 1, rows / 2 + 2};
    QTest::newRow("first and last") << QList<int>{0, rows - 1};
}

void TimeRemapExportTest::largeBlockFirstErrorWins()
{
    QFETCH(QList<int>, bad);
    QString source = QStringLiteral("Time Remap\nFrame\n");
    // Each line is a frame and the value 3; bad rows get "bad" before their number.
    for (int i = 0; i < 2 * kRowsInHalves; ++i)
        source += (bad.contains(i) ? QStringLiteral("bad%1 3\n") : QStringLiteral("%1 3\n")).arg(i);
    // Each list is ascending, so its front is the first bad row in line order.
    const QString first = QStringLiteral("bad%1").arg(bad.front());

    // Runs a conversion and gives its error text, or <converted> when nothing was thrown.
    const auto failure = [](auto convert) {
        try {
            convert();
        } catch (const ConversionError& error) {
            return QString::fromUtf8(error.what());
        }
        return QStringLiteral("<converted>");
    };
    const QString utf16 = failure([&] {
        ConvertTimeRemap(TextLines::FromText(source), 0, TextLines::FromLines(kDefaultMapping), {});
    });
    const QString bytes = failure([&] {
        ConvertTimeRemap(AsciiLinesOf(source), 0, *AsciiLines::FromAsciiLines(kDefaultMapping), {});
    });
    // The quotes make the whole name match, so "bad1" cannot match inside "bad100".
    QVERIFY2(utf16.contains(u'\'' + first + u'\''), qPrintable(utf16));
    QVERIFY2(bytes.contains(u'\'' + first + u'\''), qPrintable(bytes));
}

QTEST_APPLESS_MAIN(TimeRemapExportTest)
#include "tst_timeremapexport.moc"
