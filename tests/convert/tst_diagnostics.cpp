/*
 * Tests the time-remap check against a hand-written table of diagnostic kinds and against the
 * export itself. kKindRows and kTargetRows give each kind's id, severity and per-target override.
 * StatedSeverity combines the two, and kindsTable compares them with the product's own tables.
 * Describe and Described reduce diagnostics to short strings such as "3 written 12|EE", so
 * expected lists stay readable. Export and FromCheck put the export's output and the check's
 * written records and first source failure into one Exported form. RandomBlock builds seeded
 * random text, so the check, the export, sliced checks, target checks and the compact form can be
 * compared on the same input.
 */
#include "SummaryCount.h"
#include "TestText.h"

#include "convert/CompactCheck.h"
#include "convert/DefaultVisemesMapping.h"
#include "convert/Diagnostics.h"
#include "convert/ImportTargets.h"
#include "convert/MappingPresets.h"
#include "convert/StartFrame.h"
#include "convert/Thresholds.h"
#include "convert/TimeRemapExport.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <optional>

namespace {
// Evaluated once at static initialisation; it is the default mapping argument of Check and the
// base that several tests extend with their own lines.
const QStringList kDefaultMapping = DefaultVisemesMapping();

// Every kind as a reader of the check relies on it, stated here rather than taken from the
// product: its id, its severity without a target, whether the export stops on it, whether the
// check raises it without a target.
struct KindRow
{
    DiagnosticKind kind;
    // Compared with KindId in kindsTable, and the same id is what Describe writes after the line
    // number, so expected lists in the data functions use these strings.
    const char* id;
    Severity severity;
    // In this table a row stops the export exactly when its severity is Failure;
    // agreesWithTheExport relies on the first Failure being where the export stops.
    bool stops;
    // False for three kinds only (VisemeCaseVariant, NotPrestonBlair, SecondKeyAtOne); those are
    // raised only under a target that has a rule for them, and targetsOnlyAddTheirRules leaves
    // them out when comparing with the check without a target.
    bool generic;
};
// One row per kind, in any order, since RowOf searches it linearly; kindsTable fails if a kind is
// added to the product without a row here, because the sizes must match kKindCount.
constexpr KindRow kKindRows[] = {
    {DiagnosticKind::Written, "written", Severity::Info, false, true},
    {DiagnosticKind::BeforeRows, "before-rows", Severity::Info, false, true},
    {DiagnosticKind::MarkerLine, "marker-line", Severity::Info, false, true},
    {DiagnosticKind::AfterMarker, "after-marker", Severity::Info, false, true},
    {DiagnosticKind::FirstLine, "first-line", Severity::Info, false, true},
    {DiagnosticKind::NotTwoFields, "not-two-fields", Severity::Info, false, true},
    {DiagnosticKind::BlankLine, "blank-line", Severity::Info, false, true},
    {DiagnosticKind::UnreadableFrame, "unreadable-frame", Severity::Failure, true, true},
    {DiagnosticKind::FrameOutOfRange, "frame-out-of-range", Severity::Failure, true, true},
    {DiagnosticKind::StartFrameRejected, "start-frame-rejected", Severity::Failure, true, true},
    {DiagnosticKind::UnmappedValue, "unmapped-value", Severity::Warning, false, true},
    {DiagnosticKind::FrameBelowOne, "frame-below-one", Severity::Warning, false, true},
    {DiagnosticKind::FrameNotRising, "frame-not-rising", Severity::Warning, false, true},
    {DiagnosticKind::DecimalFrame, "decimal-frame", Severity::Warning, false, true},
    {DiagnosticKind::VisemeSeparator, "viseme-separator", Severity::Warning, false, true},
    {DiagnosticKind::Unencodable, "unencodable-character", Severity::Warning, false, true},
    {DiagnosticKind::NoMarker, "no-marker", Severity::Note, false, true},
    {DiagnosticKind::NoRows, "no-rows", Severity::Note, false, true},
    {DiagnosticKind::MappingWithoutSign, "mapping-without-equals", Severity::Note, false, true},
    {DiagnosticKind::VisemeCaseVariant, "viseme-case-variant", Severity::Note, false, false},
    {DiagnosticKind::NotPrestonBlair, "not-preston-blair", Severity::Warning, false, false},
    {DiagnosticKind::SecondKeyAtOne, "second-key-at-one", Severity::Warning, false, false},
    {DiagnosticKind::RoundedFrame, "rounded-frame", Severity::Info, false, true},
    {DiagnosticKind::RoundedTogether, "rounded-together", Severity::Warning, false, true},
    {DiagnosticKind::FrameRateInUse, "frame-rate", Severity::Note, false, true},
    {DiagnosticKind::NoFrameRate, "no-frame-rate", Severity::Failure, true, true},
    {DiagnosticKind::TidySharedFrame, "tidy-shared-frame", Severity::Info, false, true},
    {DiagnosticKind::TidyOpeningRest, "tidy-opening-rest", Severity::Info, false, true},
    {DiagnosticKind::TidyClosingRest, "tidy-closing-rest", Severity::Info, false, true},
    {DiagnosticKind::NoRestRow, "no-rest-row", Severity::Warning, false, true},
    {DiagnosticKind::FrameNotANumber, "frame-not-a-number", Severity::Failure, true, true},
};

// What each target's reader makes of a kind, where it differs from the kind's row.
struct TargetRow
{
    ImportTarget target;
    DiagnosticKind kind;
    Severity severity;
};
// Each row is one import rule; kindsTable requires ImportRules() to have exactly this many
// entries. A row may restate the kind's own severity (DecimalFrame stays a Warning under Blender)
// and still counts as a rule, and for non-generic kinds a row is what lets the target raise the
// kind at all.
constexpr TargetRow kTargetRows[] = {
    {ImportTarget::Blender, DiagnosticKind::DecimalFrame, Severity::Warning},
    {ImportTarget::Blender, DiagnosticKind::VisemeCaseVariant, Severity::Note},
    {ImportTarget::OpenToonz, DiagnosticKind::NotPrestonBlair, Severity::Warning},
    {ImportTarget::OpenToonz, DiagnosticKind::DecimalFrame, Severity::Warning},
    {ImportTarget::OpenToonz, DiagnosticKind::SecondKeyAtOne, Severity::Warning},
    {ImportTarget::Moho, DiagnosticKind::DecimalFrame, Severity::Warning},
    {ImportTarget::Moho, DiagnosticKind::FrameBelowOne, Severity::Warning},
    {ImportTarget::Moho, DiagnosticKind::FrameNotRising, Severity::Warning},
};

// Linear lookup of the stated row for a kind, used both for severities and for the generic flag.
const KindRow& RowOf(DiagnosticKind kind)
{
    for (const KindRow& row : kKindRows) {
        if (row.kind == kind)
            return row;
    }
    // A kind missing from kKindRows ends the test run here, so the function never falls off its
    // end.
    qFatal("a kind without a row in kKindRows");
}

// The severity that the rows above give kind under target; empty when it is not raised.
std::optional<Severity> StatedSeverity(ImportTarget target, DiagnosticKind kind)
{
    // Target rows are searched first, so an entry there overrides the kind's own severity for that
    // target only.
    for (const TargetRow& row : kTargetRows) {
        if (row.target == target && row.kind == kind)
            return row.severity;
    }
    // Without a target row, a generic kind keeps its row's severity and a target-only kind gives
    // nullopt. Example: (Generic, VisemeCaseVariant) gives nullopt, while (Blender,
    // VisemeCaseVariant) finds its target row and gives Note.
    const KindRow& row = RowOf(kind);
    return row.generic ? std::optional(row.severity) : std::nullopt;
}

// "3 written 12|EE", "3 unmapped-value", "m2 mapping-without-equals", "f0 start-frame-rejected".
QString Describe(const Diagnostic& d)
{
    const QString memo = d.memo == Memo::Mapping      ? QStringLiteral("m")
                         : d.memo == Memo::StartFrame ? QStringLiteral("f")
                                                      : QString();
    QString text = memo + QString::number(d.line) + u' ' + KindId(d.kind);
    if (d.kind == DiagnosticKind::Written)
        text += u' ' + d.frameText + u'|' + d.viseme;
    if (d.kind == DiagnosticKind::NotTwoFields)
        text += u' ' + QString::number(d.count);
    return text;
}

// One described string per diagnostic, in the check's own order, so comparisons also test that
// order.
QStringList Described(const Diagnostics& diagnostics)
{
    QStringList lines;
    for (const Diagnostic& d : diagnostics.items)
        lines << Describe(d);
    return lines;
}

// Runs the check with the defaults that most data rows share: start frame "1", rounding on, the
// default mapping and '.' as decimal separator. The result is dereferenced without a test, as no
// cancel flag is passed here.
Diagnostics Check(const QString& source, const QString& startFrame = QStringLiteral("1"),
                  bool toInteger = true, const QStringList& mapping = kDefaultMapping,
                  QChar separator = u'.')
{
    return *CheckTimeRemap(TextLines::FromText(source), startFrame, TextLines::FromLines(mapping),
                           ConversionOptions{toInteger, separator});
}

// What the export makes of the same inputs: its record lines, or the 1-based line of its failure.
struct Exported
{
    QStringList records;
    // Lines are 1-based, so 0 means the export ran to the end without a ConversionError.
    qsizetype failedLine = 0;
};

// Runs the real conversion and keeps its record lines. On a ConversionError it keeps only the line
// number read from the "Line N:" start of the message, and the records stay empty. A message
// without that prefix captures nothing and toLongLong gives 0, which reads as no failure.
Exported Export(const TextLines& source, qint64 startOffset, const TextLines& mapping,
                const ConversionOptions& options)
{
    Exported exported;
    try {
        exported.records = ConvertTimeRemap(source, startOffset, mapping, options).Lines();
        // The first line of Lines() is the header, which the check has no record for.
        exported.records.removeFirst(); // the header line
    } catch (const ConversionError& error) {
        // Static so the expression is compiled once across all the seeded runs.
        static const QRegularExpression kLine(QStringLiteral("^Line (\\d+):"));
        exported.failedLine = kLine.match(QString::fromUtf8(error.what())).captured(1).toLongLong();
    }
    return exported;
}

// The records and first failure of the check, in the export's terms.
Exported FromCheck(const Diagnostics& diagnostics)
{
    // Built so it can be compared field by field with Export's result.
    Exported checked;
    for (const Diagnostic& d : diagnostics.items) {
        // A written diagnostic's frame text and viseme, joined by a blank, is the record line the
        // export writes for that row.
        if (d.kind == DiagnosticKind::Written)
            checked.records << d.frameText + u' ' + d.viseme;
        // Only a source line's failure counts, and only the first one. A rejected start frame
        // carries Memo::StartFrame and never sets it, just as the export is given an offset rather
        // than the start frame text.
        if (d.memo == Memo::Source && d.severity == Severity::Failure && checked.failedLine == 0)
            checked.failedLine = d.line;
    }
    return checked;
}

// A block of rows of every sort: good, decimal, unreadable, beyond 32 bits, blank, of one or
// three fields, values inside and outside the mapping, a marker now and then. With readable,
// only frames that every decimal separator reads, so that the export writes a file.
QString RandomBlock(QRandomGenerator& random, int lines, bool readable = false)
{
    // Frames that both '.' and ',' read the same way, used when readable is set: signs, exponents
    // and leading zeros, but no decimal point or comma.
    static const QStringList kReadableFrames{"1",   "12",    "+7",   "-3",   "1e3",
                                             "007", "99999", "1E-2", "-0e9", "25e-1"};
    // Adds what should fail or warn: decimals with either separator, words, hexadecimal, values
    // past 32 bits and past double range, a fraction character and a lone minus.
    static const QStringList kFrames{
        "1",     "12",   "2.5",        "3.5",        "-0.4",   "1e3",   "12,5", "abc",
        "+7",    "-3",   "4294967301", "2147483647", "1e300",  "0x10",  "007",  "1.66527e+06",
        "99999", "1E-2", ".5",         "5.",         "\u00BD", "12.75", "-",    "2147483648"};
    // Values that are in the default mapping, next to near misses ("3.0", "A" versus "a") and
    // entries that only ownMapping in agreesWithTheExport knows.
    static const QStringList kValues{"0",  "3",     "14",  "15",       "3.0", "a",          "A",
                                     "lo", "Remap", "x=y", "\u00E9xy", "==",  "longvalue-1"};
    // TAB, blank and mixed runs, so field splitting on any whitespace is exercised.
    static const QStringList kSeparators{"\t", " ", "\t \t", "  "};
    QString block;
    // In readable mode half the blocks start with three header lines that include the marker, the
    // rest have no marker at all.
    if (readable && random.bounded(2) == 0)
        block += QStringLiteral("Comp\nTime Remap\nFrame\n");
    for (int i = 0; i < lines; ++i) {
        // Picks an element uniformly; the list sizes are small, so the cast to quint32 cannot cut
        // them.
        const auto pick = [&random](const QStringList& from) {
            return from[int(random.bounded(quint32(from.size())))];
        };
        const QStringList& frames = readable ? kReadableFrames : kFrames;
        const QString separator = pick(kSeparators);
        // Cases 0 to 4 each come once in twenty lines on average; the other fifteen in twenty are
        // two-field rows, so most lines become records.
        switch (random.bounded(20)) {
        case 0:
            // Only the first marker is one; a later one is a row whose frame is unreadable.
            block += readable ? QStringLiteral("Time Remap x") : QStringLiteral("Time Remap");
            break;
        case 1:
            break; // blank
        case 2:
            // A line of one field, reported as not two fields.
            block += pick(frames);
            break;
        case 3:
            // Three fields with separators between them.
            block += pick(frames) + separator + pick(kValues) + separator + pick(kValues);
            break;
        case 4:
            // Separators before and after the two fields, to check that leading and trailing
            // whitespace is ignored.
            block += separator + pick(frames) + separator + pick(kValues) + separator;
            break;
        default:
            // Three times in four the frame is the line index, so frames mostly rise; otherwise a
            // picked frame, which may fall, repeat or be unreadable.
            block += random.bounded(4) == 0 ? pick(frames) : QString::number(i);
            block += separator + pick(kValues);
        }
        // A third of the line breaks are CR LF, so both endings are split alike.
        block += random.bounded(3) == 0 ? QStringLiteral("\r\n") : QStringLiteral("\n");
    }
    // Half the time the last character goes: after "\n" the block ends without a final break, and
    // after "\r\n" a stray "\r" is left at the end.
    if (random.bounded(2) == 0)
        block.chop(1);
    return block;
}

} // namespace

// Qt Test runs each private slot in turn, and a slot's _data function fills its rows before the
// slot runs once per row.
class DiagnosticsTest : public QObject
{
    Q_OBJECT

private slots:
    void kindsTable();
    void eachKindOnItsLine_data();
    void eachKindOnItsLine();
    void messagesQuoteWhatTheyAreAbout();
    void messagesNameTheSurfacesOwnSettings();
    void summaryLine_data();
    void summaryLine();
    void agreesWithTheExport_data();
    void agreesWithTheExport();
    void sampleBlockRecordsAreTheFile();
    void slicesAndCancel();
    void valueTimes_data();
    void valueTimes();
    void targetIds();
    void targetRules_data();
    void targetRules();
    void targetsOnlyAddTheirRules_data();
    void targetsOnlyAddTheirRules();
    void compactCheckExpandsToTheSame_data();
    void compactCheckExpandsToTheSame();
};

// Compares the product's kind and rule tables with the rows stated in this file, kind by kind and
// target by target.
void DiagnosticsTest::kindsTable()
{
    // With equal sizes, a kind added to the product but not to kKindRows makes this comparison
    // fail rather than reaching RowOf.
    QCOMPARE(std::size(kKindRows), kKindCount);
    for (const KindRow& row : kKindRows) {
        QCOMPARE(KindId(row.kind), QLatin1StringView(row.id));
        QCOMPARE(SeverityOf(row.kind), row.severity);
        QCOMPARE(StopsExport(row.kind), row.stops);
        QCOMPARE(GenericKind(row.kind), row.generic);
        // For every target the product's severity must equal the stated one, including nullopt
        // where a target-only kind has no rule for that target.
        for (const ImportTargetInfo& info : ImportTargets())
            QCOMPARE(SeverityFor(info.target, row.kind), StatedSeverity(info.target, row.kind));
    }
    // Catches rules that the product has but kTargetRows does not, which the per-kind loop cannot
    // see for generic kinds whose rule keeps their severity.
    QCOMPARE(ImportRules().size(), std::size(kTargetRows));
}

// Each row gives the check's full input and the exact described list it must produce, in order.
void DiagnosticsTest::eachKindOnItsLine_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("startFrame");
    QTest::addColumn<bool>("toInteger");
    QTest::addColumn<QStringList>("mapping");
    QTest::addColumn<QStringList>("expected");

    const QStringList mapping = kDefaultMapping;
    // The trailing CR LF yields an empty fifth line, reported as blank-line, so a final break
    // counts as a line.
    QTest::newRow("clean block, break at the end")
        << "Time Remap\r\nFrame\r\n1\t0\r\n2\t3\r\n"
        << "1" << true << mapping
        << QStringList{"1 marker-line", "2 after-marker", "3 written 1|Rest", "4 written 2|EE",
                       "5 blank-line"};
    QTest::newRow("lines above the marker")
        << "Comp\nLayer\nTime Remap\nFrame\n1\t0"
        << "1" << true << mapping
        << QStringList{"1 before-rows", "2 before-rows", "3 marker-line", "4 after-marker",
                       "5 written 1|Rest"};
    // Without a marker the first line is taken as a header and not converted, and "0 no-marker"
    // comes before every line's entry.
    QTest::newRow("no marker: line 1 never converted")
        << "1\t0\n2\t3"
        << "1" << true << mapping << QStringList{"0 no-marker", "1 first-line", "2 written 2|EE"};
    QTest::newRow("one field and three")
        << "Time Remap\nx\n1\n1 2 3 4\n2 0"
        << "1" << true << mapping
        << QStringList{"1 marker-line", "2 after-marker", "3 not-two-fields 1",
                       "4 not-two-fields 3", "5 written 2|Rest"};
    QTest::newRow("every unreadable frame, not only the first")
        << "Time Remap\nx\nabc\t0\n2\t3\n2.5.1\t1"
        << "1" << true << mapping
        << QStringList{"1 marker-line", "2 after-marker", "3 unreadable-frame", "4 written 2|EE",
                       "5 unreadable-frame"};
    // Start frame 2 adds one to each frame, so 2147483647 is out of range as well as the value
    // past 32 bits.
    QTest::newRow("frame beyond 32 bits")
        << "Time Remap\nx\n4294967301\t0\n2147483647\t0"
        << "2" << true << mapping
        << QStringList{"1 marker-line", "2 after-marker", "3 frame-out-of-range",
                       "4 frame-out-of-range"};
    // A rejected start frame leaves the offset at 0, so frame 5 is written as 5, just as with
    // start frame "1".
    QTest::newRow("start frame rejected: rows checked from 0")
        << "Time Remap\nx\n5\t0"
        << "1.5" << true << mapping
        << QStringList{"f0 start-frame-rejected", "1 marker-line", "2 after-marker",
                       "3 written 5|Rest"};
    // Values are matched as text: "3.0" is unmapped although "3" is mapped, and each unmapped row
    // is still written with an empty viseme.
    QTest::newRow("value not in the mapping")
        << "Time Remap\nx\n1\t15\n2\t3.0"
        << "1" << true << mapping
        << QStringList{"1 marker-line",    "2 after-marker", "3 written 1|",
                       "3 unmapped-value", "4 written 2|",   "4 unmapped-value"};
    // A mapping entry with nothing after "=" maps the value to an empty viseme, which raises no
    // warning.
    QTest::newRow("mapped to an empty viseme is no unmapped value")
        << "Time Remap\nx\n1\t3"
        << "1" << true << QStringList{"3="}
        << QStringList{"1 marker-line", "2 after-marker", "3 written 1|"};
    // Start frame 0 moves every frame down by one: frame 1 is written as 0, which draws
    // frame-below-one, and frame 2 is written as 1.
    QTest::newRow("frame below 1")
        << "Time Remap\nx\n1\t0\n2\t3"
        << "0" << true << mapping
        << QStringList{"1 marker-line", "2 after-marker", "3 written 0|Rest", "3 frame-below-one",
                       "4 written 1|EE"};
    // 4.5 rounds to 4, below 5, and 3 falls again. The unreadable "bad" only adds its own failure,
    // and the last 4 rises above the 3 written before it, so it gets no warning.
    QTest::newRow("frames not rising: same, then falling")
        << "Time Remap\nx\n5\t0\n4.5\t3\n3\t1\nbad\t1\n4\t1"
        << "1" << true << mapping
        << QStringList{"1 marker-line",  "2 after-marker",     "3 written 5|Rest",
                       "4 written 4|EE", "4 rounded-frame",    "4 frame-not-rising",
                       "5 written 3|AH", "5 frame-not-rising", "6 unreadable-frame",
                       "7 written 4|AH"};
    // 3.5 and 4.5 both round half to even onto 4, and so does the plain 4. Every row after the
    // first that lands on frame 4 is marked rounded-together, and none of them is marked as not
    // rising.
    QTest::newRow("rows in order that round onto one frame")
        << "Time Remap\nx\n3.5\t0\n4.5\t3\n4\t1\n1e3\t1"
        << "1" << true << mapping
        << QStringList{"1 marker-line",      "2 after-marker", "3 written 4|Rest",
                       "3 rounded-frame",    "4 written 4|EE", "4 rounded-frame",
                       "4 rounded-together", "5 written 4|AH", "5 rounded-together",
                       "6 written 1000|AH"};
    // With rounding off the frame text is written as it stands, start frame 10 does not change it,
    // and both a decimal and a word are warned as decimal frames instead of failing.
    QTest::newRow("switch off: decimal and word frames kept")
        << "Time Remap\nx\n12.75\t0\nabc\t3\n+13\t1"
        << "10" << false << mapping
        << QStringList{"1 marker-line",   "2 after-marker",   "3 written 12.75|Rest",
                       "3 decimal-frame", "4 written abc|EE", "4 decimal-frame",
                       "5 written +13|AH"};
    // Whole frames are still compared as numbers: "05" equals 5, -1 falls and is below one, and a
    // twenty-digit frame rises without any range failure.
    QTest::newRow("switch off: whole frames still ordered, even beyond 64 bits")
        << "Time Remap\nx\n5\t0\n05\t0\n-1\t0\n99999999999999999999\t0"
        << "1" << false << mapping
        << QStringList{
               "1 marker-line",     "2 after-marker",     "3 written 5|Rest",
               "4 written 05|Rest", "4 frame-not-rising", "5 written -1|Rest",
               "5 frame-below-one", "5 frame-not-rising", "6 written 99999999999999999999|Rest"};
    // A blank or TAB anywhere in a viseme is warned, including a viseme that is a single blank.
    QTest::newRow("viseme with a blank or a TAB")
        << "Time Remap\nx\n1\t1\n2\t2\n3\t3"
        << "1" << true << QStringList{"1=Open Mouth", "2=Shut\t", "3= "}
        << QStringList{"1 marker-line",      "2 after-marker",     "3 written 1|Open Mouth",
                       "3 viseme-separator", "4 written 2|Shut\t", "4 viseme-separator",
                       "5 written 3| ",      "5 viseme-separator"};
    QTest::newRow("lone surrogates in viseme and kept frame")
        << U(u"Time Remap\nx\n1\t1\n2\t2\n") + QChar(0xDC00) + QStringLiteral("\t2") << "1" << false
        << QStringList{U(u"1=A") + QChar(0xD800), U(u"2=\U0001F600")}
        << QStringList{"1 marker-line",
                       "2 after-marker",
                       U(u"3 written 1|A") + QChar(0xD800),
                       "3 unencodable-character",
                       U(u"4 written 2|\U0001F600"),
                       U(u"5 written ") + QChar(0xDC00) + U(u"|\U0001F600"),
                       "5 decimal-frame",
                       "5 unencodable-character"};
    // The closing line of four words is only a line of the wrong field count, so there are no
    // rows, and "0 no-rows" comes first.
    QTest::newRow("no rows") << "Time Remap\nFrame\nEnd of Keyframe Data"
                             << "1" << true << mapping
                             << QStringList{"0 no-rows", "1 marker-line", "2 after-marker",
                                            "3 not-two-fields 3"};
    QTest::newRow("empty text") << ""
                                << "1" << true << mapping << QStringList{"0 no-rows"};
    // A marker with nothing after it gives no rows and no after-marker line.
    QTest::newRow("marker on the last line")
        << "x\nTime Remap"
        << "1" << true << mapping << QStringList{"0 no-rows", "1 before-rows", "2 marker-line"};
    QTest::newRow("mapping line without =, after the whole text's notes")
        << "1\t1"
        << "x" << true << QStringList{"1=AI", "Rest", "", "2 = E"}
        << QStringList{"f0 start-frame-rejected", "0 no-marker", "0 no-rows",
                       "m2 mapping-without-equals", "1 first-line"};
}

void DiagnosticsTest::eachKindOnItsLine()
{
    QFETCH(QString, source);
    QFETCH(QString, startFrame);
    QFETCH(bool, toInteger);
    QFETCH(QStringList, mapping);
    QFETCH(QStringList, expected);

    // Check passes no target, so the severities below must be those of the kind rows.
    const Diagnostics checked = Check(source, startFrame, toInteger, mapping);

    QCOMPARE(Described(checked), expected);
    for (const Diagnostic& d : checked.items) {
        QCOMPARE(d.severity, RowOf(d.kind).severity);
        // Every kind must have a message text; a failure prints the described line to show which
        // one lacks it.
        QVERIFY2(!d.Message().isEmpty(), qPrintable(Describe(d)));
    }
    // The summary kept by the check must equal one counted again from its items.
    QCOMPARE(checked.summary, CountedSummary(checked.items));
}

void DiagnosticsTest::messagesQuoteWhatTheyAreAbout()
{
    // The start frame's message is exactly the text of the window's error box.
    const Diagnostics rejected = Check("", QStringLiteral("25 "));
    // The trailing blank is part of the rejected start frame and is quoted as given.
    QCOMPARE(rejected.items.front().Message(),
             QStringLiteral("'25 ' is not a valid integer value."));

    // A long field is quoted cut short, never a surrogate pair cut in two.
    const QString longField = QString(39, u'9') + U(u"\U0001F600") + QString(100000, u'x');
    const Diagnostics unreadable = Check(QStringLiteral("x\n") + longField + QStringLiteral("\t1"));
    const Diagnostic& failure = unreadable.items.back();
    QCOMPARE(failure.kind, DiagnosticKind::UnreadableFrame);
    // The quote keeps 39 units and adds an ellipsis rather than 40, which would split the
    // surrogate pair.
    QCOMPARE(failure.text, QString(39, u'9') + QChar(0x2026));
    QVERIFY(failure.Message().contains(u'\'' + failure.text + u'\''));
    QVERIFY(failure.Message().contains(u"Error Source!"));

    // The advice names the exact mapping line to add for the value.
    const Diagnostics unmapped = Check("x\n1\tAB");
    QVERIFY(unmapped.items.back().Message().contains(u"\"AB=<viseme>\""));

    const Diagnostics falling = Check("x\n10\t1\n7\t1");
    QVERIFY(falling.items.back().Message().startsWith(u"Frame 7 is not above frame 10 of line 2"));
}

// Each message exists for both surfaces, and the command-line text never names a control of the
// window.
void DiagnosticsTest::messagesNameTheSurfacesOwnSettings()
{
    // The window's controls and menus, which the command line does not have.
    const QStringList windowWords{"Visemes Match",  "Convert Frame No. to Integer",
                                  "Options tab",    "Values are times at",
                                  "Mapping >",      "Start Frame",
                                  "Frame rate box", "Tidy for importers"};
    // A diagnostic of every kind is built by hand with filler fields, so no input is needed to
    // reach kinds that the check raises rarely.
    for (const KindRow& row : kKindRows) {
        Diagnostic d;
        d.kind = row.kind;
        d.severity = row.severity;
        d.text = QStringLiteral("2.5");
        d.frameText = QStringLiteral("3");
        d.viseme = QStringLiteral("AH");
        d.count = 2;
        // Both settings of valueLooksLikeTime, since messages about unmapped values change wording
        // with it.
        for (const bool looksLikeTime : {false, true}) {
            d.valueLooksLikeTime = looksLikeTime;
            for (const ImportTargetInfo& info : ImportTargets()) {
                const QString tool = d.Message({Surface::CommandLine, info.target});
                const QString window = d.Message({Surface::Window, info.target});
                QVERIFY2(!tool.isEmpty() && !window.isEmpty(), row.id);
                for (const QString& word : windowWords)
                    QVERIFY2(!tool.contains(word), qPrintable(tool));
                // Only Blender's check speaks for Blender's importer of decimal frames.
                if (row.kind == DiagnosticKind::DecimalFrame)
                    QCOMPARE(window.contains(u"Blender"), info.target == ImportTarget::Blender);
                // Where the user gives a frame rate or turns tidying on, each in its own words.
                if (row.kind == DiagnosticKind::NoFrameRate) {
                    QVERIFY2(tool.contains(u"--frame-rate"), qPrintable(tool));
                    QVERIFY2(window.contains(u"Frame rate box"), qPrintable(window));
                }
                if (row.kind == DiagnosticKind::NoRestRow) {
                    QVERIFY2(tool.contains(u"--tidy"), qPrintable(tool));
                    QVERIFY2(window.contains(u"Tidy for importers"), qPrintable(window));
                }
            }
        }
    }
    // The advice that helps: a frame that is no number is corrected, whatever the switch.
    Diagnostic unreadable;
    // Built without a Surface argument to Message, so the default surface is used.
    unreadable.kind = DiagnosticKind::UnreadableFrame;
    unreadable.text = QStringLiteral("five");
    QVERIFY(unreadable.Message().contains(u"Correct the frame"));
    // An unreadable frame is not cured by the rounding switch, so its advice must not point there.
    QVERIFY(!unreadable.Message().contains(u"Convert Frame No. to Integer"));
    // A rounded frame says how it was rounded.
    const Diagnostics rounded = Check("x\n3.5\t0");
    QCOMPARE(rounded.items.back().kind, DiagnosticKind::RoundedFrame);
    QCOMPARE(rounded.items.back().Message(), U(u"Frame 3.5 \u2192 4, halves to even."));
}

void DiagnosticsTest::summaryLine_data()
{
    QTest::addColumn<qsizetype>("records");
    QTest::addColumn<qsizetype>("warnings");
    QTest::addColumn<qsizetype>("failures");
    QTest::addColumn<QChar>("group");
    QTest::addColumn<QString>("line");
    // The narrow no-break space used as group separator by most rows.
    const QChar narrow(0x202F);
    QTest::newRow("none") << qsizetype(0) << qsizetype(0) << qsizetype(0) << narrow
                          << "0 records, 0 warnings, 0 failures";
    QTest::newRow("one each") << qsizetype(1) << qsizetype(1) << qsizetype(1) << narrow
                              << "1 record, 1 warning, 1 failure";
    // Groups of three digits from the right: 1042 becomes "1", the separator, "042".
    QTest::newRow("grouped") << qsizetype(1042) << qsizetype(3) << qsizetype(1) << narrow
                             << U(u"1\u202F042 records, 3 warnings, 1 failure");
    QTest::newRow("groups of three, plain blanks")
        << qsizetype(1234567) << qsizetype(999) << qsizetype(100000) << QChar(u' ')
        << "1 234 567 records, 999 warnings, 100 000 failures";
    QTest::newRow("notes counted when there are any")
        << qsizetype(2) << qsizetype(0) << qsizetype(0) << narrow
        << "2 records, 0 warnings, 0 failures, 3 notes";
}

// Notes are not a column: a row whose line mentions notes is run with 3 notes, every other row
// with none.
void DiagnosticsTest::summaryLine()
{
    QFETCH(qsizetype, records);
    QFETCH(qsizetype, warnings);
    QFETCH(qsizetype, failures);
    QFETCH(QChar, group);
    QFETCH(QString, line);
    const qsizetype notes = line.contains(u"notes") ? 3 : 0;
    QCOMPARE(FormatSummary(DiagnosticsSummary{records, warnings, failures, notes}, group), line);
}

// Forty seeds with 5 + 7 × seed lines, from 12 lines for seed 1 to 285 for seed 40, plus one block
// large enough to be converted in two halves.
void DiagnosticsTest::agreesWithTheExport_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("lines");
    for (quint32 seed = 1; seed <= 40; ++seed)
        QTest::addRow("seed %u", seed) << seed << int(5 + seed * 7);
    // Large enough for the export to convert in two halves side by side.
    QTest::addRow("in halves") << quint32(99) << int(kSideBySideRows + 1000);
}

void DiagnosticsTest::agreesWithTheExport()
{
    // The check's written records are the export's record lines, and its first failure is
    // the line where the export stops, for every switch, separator and start frame.
    QFETCH(quint32, seed);
    QFETCH(int, lines);
    QRandomGenerator random(seed);
    // Even seeds build readable blocks, odd seeds blocks with every sort of bad frame.
    const TextLines source = TextLines::FromText(RandomBlock(random, lines, seed % 2 == 0));
    // Entries with several "=", a bare "=", an empty viseme and a viseme with a blank, placed
    // before the default mapping; half the runs use it.
    const QStringList ownMapping =
        QStringList{"a=lower", "A=upper",   "x=y=z",     "==eq",
                    "lo=",     "3.0=three", "Remap=R M", "\u00E9xy=\u00C9"} +
        kDefaultMapping;
    const TextLines mapping =
        TextLines::FromLines(random.bounded(2) ? ownMapping : kDefaultMapping);

    // Two switch settings, two separators and four start frames: sixteen comparisons per seed on
    // the same text.
    for (const bool toInteger : {true, false}) {
        for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
            for (const QString& startFrame : {QStringLiteral("1"), QStringLiteral("-2147483647"),
                                              QStringLiteral("0x7FFFFFFF"), QStringLiteral("")}) {
                const ConversionOptions options{toInteger, separator};
                // The export takes the offset that ReadStartOffset reads from the start frame,
                // while the check takes the text itself, so both must agree on how that text is
                // read.
                const Exported exported =
                    Export(source, ReadStartOffset(startFrame), mapping, options);
                const Exported checked =
                    FromCheck(*CheckTimeRemap(source, startFrame, mapping, options));
                QCOMPARE(checked.failedLine, exported.failedLine);
                // Records are compared only when the export did not stop, because after a failure
                // Export keeps no records while the check still lists every written row.
                if (exported.failedLine == 0)
                    QCOMPARE(checked.records, exported.records);
            }
        }
    }
}

void DiagnosticsTest::sampleBlockRecordsAreTheFile()
{
    // ORVALEN_TEST_DATA is the folder of the test data files, given at build time.
    QFile sample(QStringLiteral(ORVALEN_TEST_DATA "/time-remap-24fps.txt"));
    QFile expected(QStringLiteral(ORVALEN_TEST_DATA "/time-remap-24fps.expected.dat"));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    const TextLines source = TextLines::FromText(QString::fromUtf8(sample.readAll()));
    const TextLines mapping = TextLines::FromLines(kDefaultMapping);

    // Empty ConversionOptions and no target: the settings the sample file was written with.
    const Diagnostics checked = *CheckTimeRemap(source, QStringLiteral("1"), mapping, {});

    // The file as the export writes it, and the header plus the check's records.
    QString file = QStringLiteral("MohoSwitch1\r\n");
    for (const QString& record : FromCheck(checked).records)
        file += record + QStringLiteral("\r\n");
    // The expected file is three leading bytes followed by the UTF-8 text, so the check's records
    // alone rebuild it byte for byte.
    QCOMPARE(QByteArray("\xEF\xBB\xBF") + file.toUtf8(), expected.readAll());
    // Start frame "1" is offset 0, and the export's text must equal the same file.
    QCOMPARE(ConvertTimeRemap(source, 0, mapping, {}).Text().toString(), file);
    QCOMPARE(checked.summary.failures, 0);
}

void DiagnosticsTest::slicesAndCancel()
{
    QRandomGenerator random(7);
    // A little more than three slices of text, so the last slice is short.
    const TextLines source = TextLines::FromText(RandomBlock(random, 3 * kCheckSlice + 5));
    const TextLines mapping = TextLines::FromLines(kDefaultMapping);
    // Checked in one call with no cancel flag; the sliced runs must match this list.
    const QStringList whole =
        Described(*CheckTimeRemap(source, QStringLiteral("3"), mapping, {}, nullptr));

    // Slices of one line, of an odd size and of more than the default slice, so slice borders fall
    // in many places.
    for (const qsizetype slice : {qsizetype(1), qsizetype(7), kCheckSlice + 1}) {
        TimeRemapCheck check(source, QStringLiteral("3"), mapping, {});
        qsizetype slices = 1;
        // Continue returns true once the last line is done, so the loop counts the calls that were
        // needed.
        while (!check.Continue(slice))
            ++slices;
        // One call per started slice, rounded up. Example: 10 lines in slices of 7 take (10 + 6) /
        // 7 = 2 calls.
        QCOMPARE(slices, (source.Count() + slice - 1) / slice);
        QCOMPARE(Described(check.Take()), whole);
    }

    // A flag already set before the call yields an empty result.
    const std::atomic<bool> cancelled{true};
    QVERIFY(!CheckTimeRemap(source, QStringLiteral("3"), mapping, {}, &cancelled));
    // A flag that stays false lets the check finish and return its diagnostics.
    const std::atomic<bool> current{false};
    QVERIFY(CheckTimeRemap(source, QStringLiteral("3"), mapping, {}, &current));
}

void DiagnosticsTest::valueTimes_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<double>("fps"); // 0: off
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("message"); // a part of the last diagnostic's message
    // At 24 fps each value is seconds times 24: 0 is frame 0 (Rest), 0.0416667 × 24 is about 1
    // (AH), and 0.125 × 24 = 3 (EE).
    QTest::newRow("24 fps: visemes of the frames")
        << "x\n1\t0\n2\t0.0416667\n3\t0.125" << 24.0
        << QStringList{"0 no-marker", "1 first-line", "2 written 1|Rest", "3 written 2|AH",
                       "4 written 3|EE"}
        << "Written as \"3 EE\"";
    // 0.625 × 24 = 15, which the default mapping lacks, so the warning names frame 15 and the line
    // to add.
    QTest::newRow("24 fps: the warning names the frame searched for")
        << "x\n1\t0.625" << 24.0
        << QStringList{"0 no-marker", "1 first-line", "2 written 1|", "2 unmapped-value"}
        << "Value '0.625' is the time of frame 15, which is not in Visemes Match: an empty "
           "viseme is written. Add a line \"15=<viseme>\"";
    // A value that is no number is searched as the text given, even with times on.
    QTest::newRow("24 fps: a word is searched as it is")
        << "x\n1\tab" << 24.0
        << QStringList{"0 no-marker", "1 first-line", "2 written 1|", "2 unmapped-value"}
        << "Value 'ab' is not in Visemes Match: an empty viseme is written. Add a line "
           "\"ab=<viseme>\" to Visemes Match.";
    QTest::newRow("off: a time is no name, and the warning says what to turn on")
        << "x\n1\t0.125" << 0.0
        << QStringList{"0 no-marker", "1 first-line", "2 written 1|", "2 unmapped-value"}
        << "If the values are times in seconds, turn on \"Values are times at\"";
    QTest::newRow("off: a whole number gets no such advice")
        << "x\n1\t15" << 0.0
        << QStringList{"0 no-marker", "1 first-line", "2 written 1|", "2 unmapped-value"}
        << "Add a line \"15=<viseme>\" to Visemes Match.";
}

void DiagnosticsTest::valueTimes()
{
    QFETCH(QString, source);
    QFETCH(double, fps);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);
    // ValueFps is given only when the row's fps is above 0; 0 leaves value times off.
    const ConversionOptions options(true, u'.',
                                    fps > 0 ? std::optional(ValueFps(int(fps))) : std::nullopt);
    const Diagnostics checked = *CheckTimeRemap(TextLines::FromText(source), QStringLiteral("1"),
                                                TextLines::FromLines(kDefaultMapping), options);
    QCOMPARE(Described(checked), expected);
    QVERIFY2(checked.items.back().Message().contains(message),
             qPrintable(checked.items.back().Message()));
    // With times off every such message must end in a full stop, advice included.
    if (fps == 0)
        QVERIFY(checked.items.back().Message().endsWith(u'.'));
}

void DiagnosticsTest::targetIds()
{
    // The target without rules comes first in the list.
    QCOMPARE(ImportTargets().front().target, ImportTarget::Generic);
    for (const ImportTargetInfo& info : ImportTargets())
        QCOMPARE(ImportTargetById(info.id), std::optional(info.target));
    // Ids are matched exactly: a case variant, an extra hyphen and a trailing blank are all
    // unknown, and so is an empty id.
    for (const char* unknown : {"", "Blender", "open-toonz", "moho ", "any"})
        QVERIFY2(!ImportTargetById(QString::fromLatin1(unknown)), unknown);
    // One row per target and kind; the check without a target has no rules.
    const auto rules = ImportRules();
    // Each rule is compared with the rules before it, so a second entry for the same target and
    // kind fails here.
    for (auto rule = rules.begin(); rule != rules.end(); ++rule) {
        QVERIFY(rule->target != ImportTarget::Generic);
        QVERIFY(std::none_of(rules.begin(), rule, [&](const ImportRule& r) {
            return r.target == rule->target && r.kind == rule->kind;
        }));
    }
}

namespace {
// Describe, with the severity of all but the Info.
QStringList DescribedWithSeverity(const Diagnostics& diagnostics)
{
    // Adds the severity id after the described line for every severity but Info, so expected lists
    // show where a target changed a severity.
    QStringList lines;
    for (const Diagnostic& d : diagnostics.items)
        lines << Describe(d) +
                     (d.severity == Severity::Info ? QString() : u' ' + SeverityId(d.severity));
    return lines;
}
} // namespace

void DiagnosticsTest::targetRules_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("startFrame");
    QTest::addColumn<bool>("toInteger");
    QTest::addColumn<QStringList>("mapping");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("message"); // a part of the message of the first target-only kind

    const QStringList prestonBlair = MappingPresetLines(MappingPreset::PrestonBlair);
    const QString decimal = QStringLiteral("Time Remap\nx\n12.5\t0\n13\t0");
    // The described lists of this row and the next are the same; only the message differs, and the
    // empty message of the next row skips that check.
    QTest::newRow("blender: a decimal frame stops the import")
        << "blender" << decimal << "1" << false << kDefaultMapping
        << QStringList{"1 marker-line", "2 after-marker", "3 written 12.5|Rest",
                       "3 decimal-frame warning", "4 written 13|Rest"}
        << "Blender's importer stops at a decimal frame";
    QTest::newRow("generic: the same frame is a warning")
        << "generic" << decimal << "1" << false << kDefaultMapping
        << QStringList{"1 marker-line", "2 after-marker", "3 written 12.5|Rest",
                       "3 decimal-frame warning", "4 written 13|Rest"}
        << QString();
    QTest::newRow("blender: visemes that differ only in case")
        << "blender"
        << "x\n1\t1"
        << "1" << true << QStringList{"1=AH", "2=ah", "3=AH", "4=Ah", "5=E", "6=e=x"}
        << QStringList{"0 no-marker note", "m2 viseme-case-variant note",
                       "m4 viseme-case-variant note", "1 first-line", "2 written 1|AH"}
        << "Viseme 'ah' differs from 'AH' of line 1 only in case";
    QTest::newRow("generic: no word on case")
        << "generic"
        << "x\n1\t1"
        << "1" << true << QStringList{"1=AH", "2=ah"}
        << QStringList{"0 no-marker note", "1 first-line", "2 written 1|AH"} << QString();
    // The preset's ten names are matched without case, so "REST" passes, while "AH" and "Rest
    // Mouth" are outside them; "Rest Mouth" also holds a blank, and 99 is unmapped.
    QTest::newRow("opentoonz: names outside the ten, case ignored")
        << "opentoonz"
        << "x\n1\t0\n2\t10\n3\t11\n4\t12\n5\t99"
        << "1" << true << prestonBlair + QStringList{"10=AH", "11=REST", "12=Rest Mouth"}
        << QStringList{"0 no-marker note",
                       "1 first-line",
                       "2 written 1|rest",
                       "3 written 2|AH",
                       "3 not-preston-blair warning",
                       "4 written 3|REST",
                       "5 written 4|Rest Mouth",
                       "5 not-preston-blair warning",
                       "5 viseme-separator warning",
                       "6 written 5|",
                       "6 unmapped-value warning"}
        << "Viseme 'AH' is none of the ten Preston Blair mouths: OpenToonz passes over this line";
    QTest::newRow("opentoonz: a decimal frame")
        << "opentoonz" << decimal << "1" << false << prestonBlair
        << QStringList{"1 marker-line", "2 after-marker", "3 written 12.5|rest",
                       "3 decimal-frame warning", "4 written 13|rest"}
        << QString();
    QTest::newRow("opentoonz: the second record at frame 1")
        << "opentoonz"
        << "x\n0\t0\n1\t1\n1\t2\n5\t0"
        << "1" << true << prestonBlair
        << QStringList{"0 no-marker note", "1 first-line",
                       "2 written 0|rest", "2 frame-below-one warning",
                       "3 written 1|AI",   "3 second-key-at-one warning",
                       "4 written 1|E",    "4 frame-not-rising warning",
                       "5 written 5|rest"}
        << "The second record lies at frame 1, 1 or lower: OpenToonz applies nothing";
    // With records at 1 and 2 the second lies above frame 1, so nothing is raised.
    QTest::newRow("opentoonz: a second record above frame 1 is fine")
        << "opentoonz"
        << "x\n1\t0\n2\t1"
        << "1" << true << prestonBlair
        << QStringList{"0 no-marker note", "1 first-line", "2 written 1|rest", "3 written 2|AI"}
        << QString();
    // Under this target every warning has the same severity as in the kind table.
    QTest::newRow("moho: whole frames, rising from 1") << "moho"
                                                       << "Time Remap\nx\n0\t0\n0\t1\n2.5\t2\n3\t3"
                                                       << "1" << false << kDefaultMapping
                                                       << QStringList{"1 marker-line",
                                                                      "2 after-marker",
                                                                      "3 written 0|Rest",
                                                                      "3 frame-below-one warning",
                                                                      "4 written 0|AH",
                                                                      "4 frame-below-one warning",
                                                                      "4 frame-not-rising warning",
                                                                      "5 written 2.5|G",
                                                                      "5 decimal-frame warning",
                                                                      "6 written 3|EE"}
                                                       << QString();
}

void DiagnosticsTest::targetRules()
{
    QFETCH(QString, target);
    QFETCH(QString, source);
    QFETCH(QString, startFrame);
    QFETCH(bool, toInteger);
    QFETCH(QStringList, mapping);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);
    const std::optional<ImportTarget> importTarget = ImportTargetById(target);
    QVERIFY(importTarget);

    // ConversionOptions built from the switch alone, keeping its other settings at their defaults.
    const Diagnostics checked =
        *CheckTimeRemap(TextLines::FromText(source), startFrame, TextLines::FromLines(mapping),
                        ConversionOptions(toInteger), *importTarget);

    QCOMPARE(DescribedWithSeverity(checked), expected);
    // The expected summary is counted from the expected described lines rather than from the
    // check's own items.
    QCOMPARE(checked.summary, CountedSummary(expected));
    QCOMPARE(checked.target, *importTarget);
    // The row's words are in one of the messages, in the target's words.
    QStringList messages;
    for (const Diagnostic& d : checked.items)
        messages << d.Message({Surface::Window, checked.target});
    // All messages are joined, so the row's words may come from any diagnostic.
    QVERIFY2(message.isEmpty() || messages.join(u'\n').contains(message),
             qPrintable(messages.join(u'\n')));
}

void DiagnosticsTest::targetsOnlyAddTheirRules_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 12; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

void DiagnosticsTest::targetsOnlyAddTheirRules()
{
    // A target's check is the check without one, but for the kinds that only targets raise
    // and the severities that its rules set.
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    // Two hundred random lines, with unreadable and out-of-range frames, since the export's result
    // plays no part here.
    const TextLines source = TextLines::FromText(RandomBlock(random, 200));
    const TextLines mapping = TextLines::FromLines(
        kDefaultMapping + MappingPresetLines(MappingPreset::PrestonBlair) + QStringList{"20=ah"});
    for (const bool toInteger : {true, false}) {
        const ConversionOptions options(toInteger);
        // Start frame "0" puts frame 1 at 0, so frame-below-one and the second-key rule can both
        // occur.
        const Diagnostics generic = *CheckTimeRemap(source, QStringLiteral("0"), mapping, options);
        for (const ImportTargetInfo& info : ImportTargets()) {
            const Diagnostics checked =
                *CheckTimeRemap(source, QStringLiteral("0"), mapping, options, info.target);
            QStringList kept;
            for (const Diagnostic& d : checked.items) {
                // Target-only kinds are left out, so the remaining list must equal the check
                // without a target, line for line.
                if (GenericKind(d.kind))
                    kept << Describe(d);
                // Every diagnostic, target-only ones included, must carry the stated severity; a
                // target-only kind raised without a rule gives nullopt and fails.
                QCOMPARE(std::optional(d.severity), StatedSeverity(info.target, d.kind));
            }
            QCOMPARE(kept, Described(generic));
            // Rules change severities and add notes, never which rows are written.
            QCOMPARE(checked.summary.records, generic.summary.records);
        }
    }
}

void DiagnosticsTest::compactCheckExpandsToTheSame_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 8; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

// What a view keeps of a check, a few bytes a line, makes again every text of every record
// and problem, under every target and setting.
void DiagnosticsTest::compactCheckExpandsToTheSame()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    // Besides the random block: a row whose value starts with a surrogate pair, and a row with a
    // sixty-digit frame.
    const auto source = std::make_shared<const TextLines>(TextLines::FromText(
        RandomBlock(random, 300) + U(u"\n1\t\U0001F600x\n") + QString(60, u'9') + "\t1"));
    // Mapping lines without "=", with a lone surrogate and with a case variant, on top of both
    // mapping sets.
    const auto mapping = std::make_shared<const TextLines>(TextLines::FromLines(
        kDefaultMapping + MappingPresetLines(MappingPreset::PrestonBlair) +
        QStringList{"20=ah", "21=Open Mouth", "junk", "22=A" + QString(QChar(0xD800)), "23=aH"}));
    const QString expandedAs = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9");
    // Every field of a diagnostic in one string, so an expanded diagnostic that differs in any
    // field fails the comparison.
    const auto described = [&expandedAs](const Diagnostic& d) {
        return expandedAs.arg(d.line)
            .arg(int(d.memo))
            .arg(int(d.severity))
            .arg(KindId(d.kind))
            .arg(d.frameText, d.viseme, d.text)
            .arg(d.count)
            .arg(d.valueFrame + (d.valueLooksLikeTime ? "|time" : ""));
    };
    // Three option sets, one with ',' and value times at 24 fps, times two start frames and every
    // target.
    for (const ConversionOptions& options : {ConversionOptions(true), ConversionOptions(false),
                                             ConversionOptions{true, u',', ValueFps(24)}}) {
        for (const QString& startFrame : {QStringLiteral("0"), QStringLiteral("x")}) {
            for (const ImportTargetInfo& info : ImportTargets()) {
                const Diagnostics checked =
                    *CheckTimeRemap(*source, startFrame, *mapping, options, info.target);
                const CompactCheck compact = CompactOf(checked);
                // The inputs a compact entry needs to be expanded again, held by shared pointers.
                const CheckedText text{source, mapping, startFrame, options, info.target, {}};
                QStringList expected, expanded;
                qsizetype record = 0;
                for (const Diagnostic& d : checked.items) {
                    // Written records map one to one, in order, onto compact.records.
                    if (d.kind == DiagnosticKind::Written) {
                        expected << described(d);
                        expanded << described(
                            ExpandRecord(compact.records[size_t(record++)], text));
                    } else if (d.severity != Severity::Info) {
                        expected << described(d);
                    }
                }
                // No compact record may be left without a written diagnostic.
                QCOMPARE(qsizetype(compact.records.size()), record);
                for (const Finding& f : compact.findings)
                    expanded << described(Expand(f, text));
                // Both lists are sorted, so only their contents are compared and not the order in
                // which findings are kept.
                std::sort(expected.begin(), expected.end());
                std::sort(expanded.begin(), expanded.end());
                QCOMPARE(expanded, expected);
            }
        }
    }
}

// Generates main without creating a QApplication object.
QTEST_APPLESS_MAIN(DiagnosticsTest)
#include "tst_diagnostics.moc"
