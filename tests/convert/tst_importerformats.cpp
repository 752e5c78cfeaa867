/*
 * Checks the importer's export formats against independent models and fixed cases. The main test
 * turns seeded random Time Remap blocks into records through the reference export's Moho file. It
 * rebuilds the expected TSV and JSON bytes from those records with its own integer rounding, and
 * the format exporter must produce the same bytes. Other tests cover how a frame rate is found in
 * the text or taken from the user, how frames become thousandths of a second with halves rounded
 * to even, and how exact decimals compare and print. They also cover how tidying rewrites Moho
 * records and how format diagnostics join an existing check and its compact form. Run, FileBytes
 * and Decimal wrap the library calls the tests share.
 */
#include "ReferenceExport.h"
#include "TestFiles.h"
#include "TestText.h"

#include "convert/DefaultVisemesMapping.h"
#include "convert/ExactNumber.h"
#include "convert/FormatDiagnostics.h"
#include "convert/ImporterFormats.h"

#include <QRandomGenerator>
#include <QTest>

#include <cstdint>
#include <memory>
#include <string>

namespace {

// Built once and used both by the reference export and by Run's default, so both sides map the
// same values to the same viseme names.
const QStringList kDefaultMapping = DefaultVisemesMapping();

// A frame rate as the model takes it: numerator / denominator.
struct Rate
{
    // Both parts are positive, and in every test row the denominator is a power of ten, so a
    // decimal rate is held exactly.
    std::int64_t numerator;
    std::int64_t denominator;
    // The rate as written in the JSON metadata and handed to ReadFrameRate; it must name the same
    // value as numerator / denominator, as "29.97" does with 2997 / 100.
    QString text;
};

// The model of a time: frame * 1000 * denominator / numerator in integers, rounded halves to
// even, written with three decimals.
std::string ModelSeconds(std::int64_t frame, const Rate& rate)
{
    // Rounding works on the magnitude and the sign is put back afterwards, so halves round to even
    // the same way on both sides of zero: frame -1 at 16 fps gives -0.062, just as frame 1 gives
    // 0.062.
    const bool negative = frame < 0;
    // Scales to thousandths before dividing so everything stays in integers; the product must fit
    // in 64 bits.
    const std::int64_t a = (negative ? -frame : frame) * 1000 * rate.denominator;
    std::int64_t q = a / rate.numerator;
    const std::int64_t r = a % rate.numerator;
    // Round half to even. At 16 fps, frame 1 gives a = 1000, q = 62 and r = 8, an exact half, so q
    // stays 62. Frame 3 gives q = 187 and r = 8, and the odd q becomes 188.
    if (2 * r > rate.numerator || (2 * r == rate.numerator && q % 2 == 1))
        ++q;
    std::string digits = std::to_string(q);
    // Pads to at least four digits so a time below one second keeps its leading zero: 62 becomes
    // "0062" and then "0.062".
    digits.insert(0, digits.size() < 4 ? 4 - digits.size() : 0, '0');
    digits.insert(digits.size() - 3, ".");
    // No minus sign when the magnitude rounds to zero, so a small negative time prints "0.000".
    return (negative && q != 0 ? "-" : "") + digits;
}

// One line of the reference Moho file: the frame number, then the viseme name after the first
// space.
struct ModelRecord
{
    std::int64_t frame;
    std::string viseme;
};

// The records of the reference export's Moho file: its lines after the header.
std::vector<ModelRecord> ReferenceRecords(const QString& source, const QString& startFrame)
{
    reference::ExportInput input;
    input.source = source.toStdU16String();
    input.startFrame = startFrame.toStdU16String();
    for (const QString& line : kDefaultMapping)
        input.mappingLines.push_back(line.toStdU16String());
    // The reference export is the independent side of every comparison. Any outcome other than a
    // written file yields no records, which the models turn into an empty TSV and an empty cue
    // list.
    const reference::ExportOutcome outcome = reference::Export(input);
    std::vector<ModelRecord> records;
    if (outcome.kind != reference::ExportOutcome::Kind::Written)
        return records;
    std::string file = outcome.file;
    // The reference file starts with a UTF-8 byte order mark and the MohoSwitch1 header line; only
    // what follows is records.
    const std::string header = "\xEF\xBB\xBFMohoSwitch1\r\n";
    if (file.compare(0, header.size(), header) == 0)
        file.erase(0, header.size());
    size_t at = 0;
    // Each record line is read up to its CRLF. The frame is the integer before the first space,
    // and the rest of the line is the viseme name.
    while (at < file.size()) {
        const size_t end = file.find("\r\n", at);
        const std::string line = file.substr(at, end - at);
        const size_t blank = line.find(' ');
        records.push_back({std::stoll(line.substr(0, blank)), line.substr(blank + 1)});
        at = end + 2;
    }
    return records;
}

// One line per record: the record's start time at the given rate, a tab, then the viseme.
QByteArray ModelTsv(const std::vector<ModelRecord>& records, const Rate& rate)
{
    std::string out;
    for (const ModelRecord& record : records)
        out += ModelSeconds(record.frame, rate) + '\t' + record.viseme + '\n';
    return QByteArray::fromStdString(out);
}

QByteArray ModelJson(const std::vector<ModelRecord>& records, const Rate& rate)
{
    // The source is fixed to take.txt, matching the sourceName the property test sets. The rate
    // appears as its text, so "29.97" stays "29.97".
    std::string out = "{\n  \"metadata\": {\"frameRate\": " + rate.text.toStdString() +
                      ", \"source\": \"take.txt\"},\n  \"mouthCues\": [";
    for (size_t i = 0; i < records.size(); ++i) {
        // A cue ends where the next record starts, and the last cue lasts one frame. At 12.5 fps,
        // frames 1 and 3 give the cues 0.080 to 0.240 and 0.240 to 0.320.
        const std::int64_t end =
            i + 1 < records.size() ? records[i + 1].frame : records[i].frame + 1;
        out += (i == 0 ? "\n" : ",\n") + std::string("    {\"start\": ") +
               ModelSeconds(records[i].frame, rate) + ", \"end\": " + ModelSeconds(end, rate) +
               ", \"value\": \"" + records[i].viseme + "\"}";
    }
    // With no records the array closes at once as "[]"; otherwise each cue sits on its own
    // indented line and the bracket follows on the next.
    out += records.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return QByteArray::fromStdString(out);
}

// A block of rows with frames that rise, repeat and go below zero, and values of the mapping
// and beyond it.
QString GeneratedBlock(QRandomGenerator& random, int rows)
{
    // The marker and a column header line come first, then one tab-led row per frame.
    QString text = QStringLiteral("Time Remap\n\tFrame\tseconds\n");
    // Starts between -30 and 4, so some frames are negative. Steps of 0 to 39 make frames rise and
    // sometimes repeat, and values 0 to 16 reach past the names the mapping may hold.
    int frame = random.bounded(-30, 5);
    for (int i = 0; i < rows; ++i) {
        frame += random.bounded(0, 40);
        text += QStringLiteral("\t%1\t%2\n").arg(frame).arg(random.bounded(0, 17));
    }
    return text;
}

// Only for untidied exports. Tidy results hold an OutputLineList instead, and std::get would then
// throw std::bad_variant_access.
QByteArray FileBytes(const FormattedExport& result)
{
    return std::get<QByteArray>(result.file);
}

// Passes the source text and mapping lines through TextLines. The mapping defaults to the shared
// default, the start offset to zero and the conversion options to their defaults.
FormattedExport Run(const QString& source, const FormatOptions& format,
                    const QStringList& mapping = kDefaultMapping, qint64 startOffset = 0,
                    const ConversionOptions& options = {})
{
    return ExportInFormat(TextLines::FromText(source), startOffset, TextLines::FromLines(mapping),
                          options, format);
}

// Reads a field with the given decimal separator the way the frame reader does, and yields nullopt
// for anything that reader rejects, such as "five" or "1e999".
std::optional<ExactNumber> Decimal(const QString& field, QChar separator = u'.')
{
    std::optional<FrameDigits> digits = ReadFrameDigits(UnitsOf(QStringView(field)), separator);
    if (!digits)
        return std::nullopt;
    return ExactNumber::FromFrameDigits(std::move(*digits));
}

} // namespace

// Each private slot is a test; a slot ending in _data fills the table that the slot of the same
// name runs once per row.
class TestImporterFormats : public QObject
{
    Q_OBJECT

private slots:
    void formatsMatchTheModel_data()
    {
        // The seed fixes the random blocks, start is the reference export's first frame, and
        // numerator / denominator with its text give the rate.
        QTest::addColumn<int>("seed");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("numerator");
        QTest::addColumn<qint64>("denominator");
        QTest::addColumn<QString>("rate");
        QTest::newRow("24, start 1") << 1 << qint64(1) << qint64(24) << qint64(1) << "24";
        QTest::newRow("25, start -10") << 2 << qint64(-10) << qint64(25) << qint64(1) << "25";
        QTest::newRow("29.97") << 3 << qint64(1) << qint64(2997) << qint64(100) << "29.97";
        QTest::newRow("23.976, start 100")
            << 4 << qint64(100) << qint64(23976) << qint64(1000) << "23.976";
        // At 16 fps every frame is a multiple of 62.5 thousandths, so odd frames land exactly on
        // halves and exercise the even rounding.
        QTest::newRow("16: halves") << 5 << qint64(1) << qint64(16) << qint64(1) << "16";
        // 1000 is the highest rate ReadFrameRate accepts.
        QTest::newRow("1000") << 6 << qint64(1) << qint64(1000) << qint64(1) << "1000";
        // A nine-decimal rate just above 1, whose denominator of 10^9 makes the model's products
        // large.
        QTest::newRow("1.000000001")
            << 7 << qint64(1) << qint64(1000000001) << qint64(1000000000) << "1.000000001";
    }
    void formatsMatchTheModel()
    {
        QFETCH(int, seed);
        QFETCH(qint64, start);
        QFETCH(qint64, numerator);
        QFETCH(qint64, denominator);
        QFETCH(QString, rate);
        // Seeded, so each row replays the same twenty blocks.
        QRandomGenerator random{quint32(seed)};
        const Rate model{numerator, denominator, rate};
        for (int block = 0; block < 20; ++block) {
            // From 0 to 59 rows per block, so empty blocks occur too.
            const QString source = GeneratedBlock(random, random.bounded(0, 60));
            const std::vector<ModelRecord> records =
                ReferenceRecords(source, QString::number(start));
            FormatOptions format;
            // The rate is parsed from its text as a user would give it, so the exporter must print
            // it back unchanged in the JSON metadata.
            format.frameRate = ReadFrameRate(rate);
            QVERIFY(format.frameRate);
            format.sourceName = QStringLiteral("take.txt");
            format.format = ExportFormat::Tsv;
            // The exporter's start offset is one below the reference's start frame: start 1 pairs
            // with offset 0.
            QCOMPARE(FileBytes(Run(source, format, kDefaultMapping, start - 1)),
                     ModelTsv(records, model));
            format.format = ExportFormat::Json;
            // The same records drive the JSON model, so both formats must agree with the reference
            // export.
            QCOMPARE(FileBytes(Run(source, format, kDefaultMapping, start - 1)),
                     ModelJson(records, model));
        }
    }

    // The sample carries its frame rate; the export reads it from there.
    void sampleTakesItsFrameRate()
    {
        // The sample file in the test data directory carries its own rate line.
        const QString source =
            QString::fromUtf8(ReadAll(QStringLiteral(ORVALEN_TEST_DATA "/time-remap-24fps.txt")));
        FormatOptions format;
        format.format = ExportFormat::Tsv;
        // No rate is given here, so the only rate available is the one in the text.
        const FormattedExport result = Run(source, format);
        QVERIFY(result.frameRate);
        QCOMPARE(result.frameRate->origin, FrameRateInUse::Origin::Text);
        // This line counts from zero, so the rate is on the sample's third line.
        QCOMPARE(result.frameRate->line, 2);
        QCOMPARE(FileBytes(result), ModelTsv(ReferenceRecords(source, "1"), {24, 1, "24"}));
        // At 24 fps three frames are 0.125 s, so the second record starts three frames after the
        // first.
        QVERIFY(FileBytes(result).startsWith("0.000\tRest\n0.125\tMBP\n"));
    }

    void frameRateSources_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("rate"); // empty: none
        // -1 means the rate has no line in the text: either the user gave it or no rate line was
        // found.
        QTest::addColumn<int>("line");     // of the text's rate, or of MissingFrameRate
        QTest::newRow("text") << "\tUnits Per Second\t30\n"
                              << ""
                              << "30" << 0;
        // The label matches regardless of case, and blanks around the label and the value are
        // ignored.
        QTest::newRow("case and blanks") << "  units per second 12.5 \t\n"
                                         << ""
                                         << "12.5" << 0;
        // A rate from the user overrides the text's and carries no line.
        QTest::newRow("the user's wins") << "\tUnits Per Second\t30\n"
                                         << "24"
                                         << "24" << -1;
        QTest::newRow("the first one") << "Units Per Second\t30\nUnits Per Second\t25\n"
                                       << ""
                                       << "30" << 0;
        // No rate anywhere: MissingFrameRate with no line.
        QTest::newRow("none") << ""
                              << ""
                              << "" << -1;
        // A label whose value is not a number fails with that label's line.
        QTest::newRow("unreadable") << "x\n\tUnits Per Second\tfast\n"
                                    << ""
                                    << "" << 1;
        // Zero and values above 1000 are read but rejected, and the failure points at their line.
        QTest::newRow("zero") << "\tUnits Per Second\t0\n"
                              << ""
                              << "" << 0;
        QTest::newRow("above 1000") << "\tUnits Per Second\t1000.5\n"
                                    << ""
                                    << "" << 0;
        QTest::newRow("unreadable, the user's") << "Units Per Second\tx\n"
                                                << "50"
                                                << "50" << -1;
        // Only the exact label counts, so "Seconds" makes no rate line and the failure has no
        // line.
        QTest::newRow("a longer name") << "\tUnits Per Seconds\t30\n"
                                       << ""
                                       << "" << -1;
    }
    void frameRateSources()
    {
        QFETCH(QString, header);
        QFETCH(QString, user);
        QFETCH(QString, rate);
        QFETCH(int, line);
        // Each header is followed by the marker, a column header and one data row, so the export
        // has something to write.
        const QString source = header + QStringLiteral("Time Remap\n\tFrame\tseconds\n\t48\t1\n");
        FormatOptions format;
        format.format = ExportFormat::Json;
        // An empty user column means no rate was given.
        if (!user.isEmpty())
            format.frameRate = ReadFrameRate(user);
        // Either the export succeeds and the row must name a rate, or it throws MissingFrameRate
        // and the row must name none.
        try {
            const FormattedExport result = Run(source, format);
            QVERIFY(!rate.isEmpty());
            QCOMPARE(result.frameRate->value.ToString(), rate);
            QCOMPARE(result.frameRate->line, line);
            // The JSON metadata writes the rate as it was read, so " 12.5 " with blanks appears as
            // 12.5.
            QVERIFY(FileBytes(result).contains(("\"frameRate\": " + rate).toLatin1()));
        } catch (const MissingFrameRate& missing) {
            QVERIFY2(rate.isEmpty(), "a frame rate was there");
            QCOMPARE(missing.Line(), line);
        }
        // The frame numbers' separator serves the rate too.
        QCOMPARE(
            FindTextFrameRate(
                TextLines::FromText(QStringLiteral("Units Per Second\t23,976\nTime Remap\n")), u',')
                .value->ToString(),
            QStringLiteral("23.976"));
        // A rate after the marker is a row, never the rate.
        QVERIFY(!FindTextFrameRate(
                     TextLines::FromText(QStringLiteral("Time Remap\nUnits Per Second\t24\n")))
                     .value);
    }

    void readFrameRate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rate");
        // Accepted rates lie from 1 to 1000 with at most nine decimals. Blanks around them are
        // dropped and trailing zeros don't count, so "23.9760239760" passes while "23.9760239761"
        // does not.
        QTest::newRow("whole") << " 24 "
                               << "24";
        QTest::newRow("decimals") << "29.970"
                                  << "29.97";
        QTest::newRow("least") << "1"
                               << "1";
        QTest::newRow("most") << "1000.0"
                              << "1000";
        QTest::newRow("nine decimals") << "23.976023976"
                                       << "23.976023976";
        QTest::newRow("ten decimals") << "23.9760239760"
                                      << "23.976023976";
        QTest::newRow("too fine") << "23.9760239761"
                                  << "";
        QTest::newRow("below") << "0.999"
                               << "";
        // Only a point separates decimals here. A sign, an exponent or a lone point is no rate.
        QTest::newRow("comma") << "29,97"
                               << "";
        QTest::newRow("sign") << "+24"
                              << "";
        QTest::newRow("exponent") << "2.4e1"
                                  << "";
        QTest::newRow("point alone") << "."
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void readFrameRate()
    {
        QFETCH(QString, text);
        QFETCH(QString, rate);
        const std::optional<ExactNumber> read = ReadFrameRate(text);
        // A rejected text gives a null QString, which compares equal to the empty expected text.
        QCOMPARE(read ? read->ToString() : QString(), rate);
    }

    // Times to thousandths, halves to even, on frames as fields write them.
    void thousandths_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("seconds");
        // 3 / 24 = 0.125 exactly. 1 / 16 = 0.0625 is an exact half that rounds down to the even
        // 62, and 3 / 16 = 0.1875 rounds up to the even 188.
        QTest::newRow("exact") << "3"
                               << "24"
                               << "0.125";
        QTest::newRow("half, even below") << "1"
                                          << "16"
                                          << "0.062";
        QTest::newRow("half, odd above") << "3"
                                         << "16"
                                         << "0.188";
        QTest::newRow("half, decimal frame") << "0.0625"
                                             << "1"
                                             << "0.062";
        // Twenty-three decimals past the half show that the rounding sees every digit, not a
        // floating-point approximation.
        QTest::newRow("just above half") << "0.06250000000000000000001"
                                         << "1"
                                         << "0.063";
        QTest::newRow("just below half") << "0.06249999999999999999999"
                                         << "1"
                                         << "0.062";
        QTest::newRow("negative half") << "-1"
                                       << "16"
                                       << "-0.062";
        // A negative time that rounds to zero prints with no sign.
        QTest::newRow("negative to zero") << "-0.0004"
                                          << "1"
                                          << "0.000";
        // 1001 / 29.97 is a little above 33.4, so it prints 33.400.
        QTest::newRow("29.97") << "1001"
                               << "29.97"
                               << "33.400";
        // Exponents are read in either case: 1e3 / 24 = 41.666..., rounded to 41.667, and 125E-1 /
        // 25 = 0.5.
        QTest::newRow("exponent") << "1e3"
                                  << "24"
                                  << "41.667";
        QTest::newRow("negative exponent") << "125E-1"
                                           << "25"
                                           << "0.500";
        // Integer parts far beyond 64 bits still divide exactly; this one leaves no remainder when
        // divided by 3.
        QTest::newRow("huge") << "123456789012345678901234567890"
                              << "3"
                              << "41152263004115226300411522630.000";
        // An exponent below the range of a double still reads, and rounds to zero.
        QTest::newRow("tiny") << "1e-400"
                              << "1"
                              << "0.000";
        QTest::newRow("zero") << "-0.0"
                              << "7"
                              << "0.000";
        // Frame and rate both have nine decimals, and their quotient is exactly 0.5, so nothing is
        // rounded.
        QTest::newRow("fine rate, half") << "1.000000001"
                                         << "2.000000002"
                                         << "0.500";
        // 1 / 23.976023976 is about 0.0417, rounded to 0.042.
        QTest::newRow("fine rate") << "1"
                                   << "23.976023976"
                                   << "0.042";
    }
    void thousandths()
    {
        QFETCH(QString, frame);
        QFETCH(QString, rate);
        QFETCH(QString, seconds);
        // The frame is read as a field is, with a point separator. The rate goes through
        // ReadFrameRate so it is held the same way as in an export.
        const std::optional<ExactNumber> number = Decimal(frame);
        QVERIFY(number);
        QCOMPARE(number->DividedToThousandths(*ReadFrameRate(rate)), seconds);
    }

    // The word division against the digit by digit one, around the word's 18 digits.
    void thousandthsFastPathMatchesSlowPath()
    {
        // A fixed seed, so any failing field comes back on every run.
        QRandomGenerator random{17};
        // The rates span the least and greatest accepted values and nine-decimal ones, so divisors
        // of very different sizes are hit.
        const QStringList rates{"1", "7", "24", "29.97", "23.976023976", "1000", "999.999999999"};
        for (int i = 0; i < 20000; ++i) {
            QString field;
            if (random.bounded(2))
                field += u'-';
            // One to 23 digits, on both sides of the 18 decimal digits a 64-bit word always holds.
            const int digits = random.bounded(1, 24);
            for (int d = 0; d < digits; ++d)
                field += QChar(u'0' + random.bounded(10));
            // The point goes after at least the first digit and may fall at the very end, as in
            // "123.".
            if (random.bounded(2))
                field.insert(field.size() - random.bounded(0, digits), u'.');
            // One field in four gets an exponent from -25 to 24.
            if (random.bounded(4) == 0)
                field += QStringLiteral("e%1").arg(random.bounded(-25, 25));
            const std::optional<ExactNumber> frame = Decimal(field);
            QVERIFY2(frame, qPrintable(field));
            const ExactNumber rate = *ReadFrameRate(rates[random.bounded(rates.size())]);
            QByteArray fast, slow;
            // Each routine appends to its own buffer. The results must match byte for byte, and a
            // mismatch reports the field and the rate.
            frame->AppendThousandths(fast, rate);
            frame->AppendThousandthsSlowly(slow, rate);
            QVERIFY2(fast == slow, qPrintable(field + u' ' + rate.ToString()));
        }
    }

    void exactDecimals()
    {
        // Trailing zeros and exponent spellings give the same value and the same text.
        QCOMPARE(Decimal("2.50")->ToString(), QStringLiteral("2.5"));
        QCOMPARE(*Decimal("2.50"), *Decimal("25e-1"));
        // Ordering is by value, including negatives and numbers with different digit counts.
        QVERIFY(*Decimal("-3") < *Decimal("-2.5"));
        QVERIFY(*Decimal("0.9") < *Decimal("1"));
        QVERIFY(*Decimal("10") > *Decimal("9.99"));
        // Negative zero prints without a sign.
        QCOMPARE(Decimal("-0")->ToString(), QStringLiteral("0"));
        // The separator used for reading is also passed for printing; PlusOne adds one and keeps
        // the fraction.
        QCOMPARE(Decimal("2,5", u',')->PlusOne().ToString(u','), QStringLiteral("3,5"));
        // Adding one across zero: -0.25 becomes 0.75, -1 becomes 0 with no sign, and -2.5 becomes
        // -1.5; 99.9 shows the carry into a new digit.
        QCOMPARE(Decimal("-0.25")->PlusOne().ToString(), QStringLiteral("0.75"));
        QCOMPARE(Decimal("-1")->PlusOne().ToString(), QStringLiteral("0"));
        QCOMPARE(Decimal("-2.5")->PlusOne().ToString(), QStringLiteral("-1.5"));
        QCOMPARE(Decimal("99.9")->PlusOne().ToString(), QStringLiteral("100.9"));
        QCOMPARE(Decimal("1e2")->ToString(), QStringLiteral("100"));
        // The most negative 64-bit integer, whose magnitude no positive qint64 can hold, still
        // prints in full.
        QCOMPARE(ExactNumber::FromInteger(std::numeric_limits<qint64>::min()).ToString(),
                 QStringLiteral("-9223372036854775808"));
        QVERIFY(!Decimal("five"));
        QVERIFY(!Decimal("1e999")); // no number for the frame reader either
    }

    // Frame conversion off: the written frame is the field, and must be a number.
    void keptFrames()
    {
        FormatOptions format;
        format.format = ExportFormat::Tsv;
        format.frameRate = ReadFrameRate(u"10");
        // False turns frame conversion off, and the comma is the fields' decimal separator.
        const ConversionOptions keep(false, u',');
        // The line after the marker is empty; the rows use a comma decimal and an exponent.
        const QString source = QStringLiteral("Time Remap\n\n\t2,5\t1\n\t-1e1\t3\n");
        // At 10 fps with offset 0, frame 2,5 is 0.250 s and -1e1 is -10 frames, or -1.000 s.
        // Values 1 and 3 are AH and EE in the default mapping.
        QCOMPARE(FileBytes(Run(source, format, kDefaultMapping, 0, keep)),
                 QByteArray("0.250\tAH\n-1.000\tEE\n"));
        try {
            Run(source + QStringLiteral("\tfive\t2\n"), format, kDefaultMapping, 0, keep);
            QFAIL("a frame that is no number was written");
        } catch (const ConversionError& error) {
            // Lines count from zero here: the marker, the empty line and two rows come before the
            // bad row.
            QCOMPARE(error.Line(), 4);
            QCOMPARE(error.Field(), QStringLiteral("five"));
        }
    }

    void json()
    {
        FormatOptions format;
        format.format = ExportFormat::Json;
        format.frameRate = ReadFrameRate(u"12.5");
        // Quotes, a backslash and a non-ASCII letter in the source name check the escaping of
        // metadata strings.
        format.sourceName = U(u"a \"b\"\\c\u00e9.txt");
        // Mapping names with quotes and a tab check the escaping of cue values.
        const QStringList mapping{QStringLiteral("1=say \"a\""), U(u"2=\u00e9\tt")};
        // At 12.5 fps, frames 1 and 3 start at 0.080 and 0.240, and the last cue ends one frame
        // later at 0.320. Quotes and backslashes are escaped, the tab becomes \t, and é is written
        // as its UTF-8 bytes.
        QCOMPARE(
            FileBytes(Run(QStringLiteral("Time Remap\n\n1\t1\n3\t2\n"), format, mapping)),
            QByteArray("{\n  \"metadata\": {\"frameRate\": 12.5, \"source\": "
                       "\"a \\\"b\\\"\\\\c\xC3\xA9.txt\"},\n  \"mouthCues\": [\n"
                       "    {\"start\": 0.080, \"end\": 0.240, \"value\": \"say \\\"a\\\"\"},\n"
                       "    {\"start\": 0.240, \"end\": 0.320, \"value\": \"\xC3\xA9\\tt\"}\n"
                       "  ]\n}\n"));
        // Without a source name the metadata says null, and a block with no rows gives an empty
        // cue array.
        format.sourceName.reset();
        QCOMPARE(FileBytes(Run(QStringLiteral("Time Remap\n\n"), format, mapping)),
                 QByteArray("{\n  \"metadata\": {\"frameRate\": 12.5, \"source\": null},\n"
                            "  \"mouthCues\": []\n}\n"));
    }

    void tidy_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QStringList>("mapping");
        QTest::addColumn<QString>("moho");    // the tidied file's records, ";" between lines
        QTest::addColumn<QString>("changes"); // kind@line:frame, line counted from 1
        QTest::addColumn<bool>("restMissing");
        // Value 0 is the rest. Rows are "frame value" pairs separated by "|".
        const QStringList mapping{"0=rest", "1=A", "2=B"};
        QTest::newRow("already tidy") << "1 1|2 0" << mapping << "1 A;2 rest"
                                      << "" << false;
        // Rows that share a frame keep the later one, and the change is reported at the earlier,
        // replaced row.
        QTest::newRow("shared frames keep the last") << "1 1|1 2|2 1|2 0" << mapping << "1 B;2 rest"
                                                     << "shared@3:1 shared@5:2" << false;
        // The merged record takes the later row's place, and the closing rest follows the largest
        // frame, reported at that frame's row.
        QTest::newRow("shared far apart, the rest after the latest")
            << "1 1|2 2|1 0" << mapping << "2 B;1 rest;3 rest"
            << "shared@3:1 closing@4:3" << false;
        // The written order is kept. An opening rest at frame 1 goes before the first row when
        // that row's frame is above 1, and the closing rest goes one past the largest frame.
        QTest::newRow("rows out of order") << "3 1|2 2" << mapping << "1 rest;3 A;2 B;4 rest"
                                           << "opening@3:1 closing@3:4" << false;
        QTest::newRow("late first record") << "5 1|7 0" << mapping << "1 rest;5 A;7 rest"
                                           << "opening@3:1" << false;
        QTest::newRow("last is no rest") << "1 1|4 2" << mapping << "1 A;4 B;5 rest"
                                         << "closing@4:5" << false;
        QTest::newRow("both") << "3 2|3 1" << mapping << "1 rest;3 A;4 rest"
                              << "shared@3:3 opening@4:1 closing@4:4" << false;
        // A first frame at or below 1 needs no opening rest.
        QTest::newRow("first at 0 or below") << "-2 1|0 2" << mapping << "-2 A;0 B;1 rest"
                                             << "closing@4:1" << false;
        // Without a value 0 in the mapping no rests are added and restMissing is set, but shared
        // frames still merge.
        QTest::newRow("no value-0 row") << "3 1|3 2" << QStringList{"1=A", "2=B"} << "3 B"
                                        << "shared@3:3" << true;
        // A rest with an empty name is still a rest, written as a frame and a trailing space.
        QTest::newRow("empty rest row") << "2 1" << QStringList{"0=", "1=A"} << "1 ;2 A;3 "
                                        << "opening@3:1 closing@3:3" << false;
        QTest::newRow("no records") << "" << mapping << ""
                                    << "" << false;
    }
    void tidy()
    {
        QFETCH(QString, rows);
        QFETCH(QStringList, mapping);
        QFETCH(QString, moho);
        QFETCH(QString, changes);
        QFETCH(bool, restMissing);
        QString source = QStringLiteral("Time Remap\n\n");
        for (const QString& row : rows.split(u'|', Qt::SkipEmptyParts))
            source += row + u'\n';
        FormatOptions format;
        format.tidy = true;
        const FormattedExport result = Run(source, format, mapping);
        // Tidied files come as lines rather than bytes, and the first line is the MohoSwitch1
        // header.
        QStringList lines = std::get<OutputLineList>(result.file).Lines();
        QCOMPARE(lines.takeFirst(), QStringLiteral("MohoSwitch1"));
        QCOMPARE(lines.join(u';'), moho);
        QStringList told;
        for (const TidyChange& change : result.tidy.changes) {
            // Indexed by the change kind, so this order must follow the order of the kinds'
            // enumeration.
            static const char* const kKinds[] = {"shared", "opening", "closing"};
            // Change lines count from zero, so one is added to match the table.
            told << QStringLiteral("%1@%2:%3")
                        .arg(QLatin1StringView(kKinds[int(change.kind)]))
                        .arg(change.line + 1)
                        .arg(change.frame.ToString());
        }
        QCOMPARE(told.join(u' '), changes);
        QCOMPARE(result.tidy.restMissing, restMissing);
    }

    // Kept frames: the closing rest's frame is written as the frames are.
    void tidyKeptFrames()
    {
        FormatOptions format;
        format.tidy = true;
        // 2,50 and 2,5 are the same frame, so the later row, value 2 (G), wins and is written as
        // 2,5. An opening rest goes at 1, and the closing rest at 3,5 keeps the comma.
        const FormattedExport result =
            Run(QStringLiteral("Time Remap\n\n2,50\t1\n2,5\t2\n"), format, kDefaultMapping, 0,
                ConversionOptions(false, u','));
        QCOMPARE(std::get<OutputLineList>(result.file).Lines(),
                 (QStringList{"MohoSwitch1", "1 Rest", "2,5 G", "3,5 Rest"}));
    }

    // What the check adds for a format and tidying, each in its place, counted.
    void check_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("tidy");
        QTest::addColumn<bool>("keepFrames");
        QTest::addColumn<QStringList>("mapping");
        QTest::addColumn<QString>("added"); // memo:line:kind, in the check's order
        const QString rated = QStringLiteral("x\n\tUnits Per Second\t25\nTime Remap\n\n");
        const QStringList mapping{"0=rest", "1=A", "2=B"};
        QTest::newRow("rate from the text") << rated + "1\t1\n"
                                            << int(ExportFormat::Tsv) << "" << false << false
                                            << mapping << "source:2:frame-rate(25)";
        // A given rate has no line in the text.
        QTest::newRow("rate given") << rated + "1\t1\n"
                                    << int(ExportFormat::Json) << "29.97" << false << false
                                    << mapping << "source:0:frame-rate(29.97)";
        QTest::newRow("no rate") << "Time Remap\n\n1\t1\n"
                                 << int(ExportFormat::Tsv) << "" << false << false << mapping
                                 << "source:0:no-frame-rate";
        QTest::newRow("moho tells the rate it finds")
            << rated + "1\t1\n"
            << int(ExportFormat::Moho) << "" << false << false << mapping
            << "source:2:frame-rate(25)";
        // A Moho export adds nothing when the text has no rate, since it needs none.
        QTest::newRow("moho needs none")
            << "Time Remap\n\n1\t1\n"
            << int(ExportFormat::Moho) << "" << false << false << mapping << "";
        QTest::newRow("tidy changes") << rated + "3\t1\n3\t2\n"
                                      << int(ExportFormat::Moho) << "" << true << false << mapping
                                      << "source:2:frame-rate(25) source:5:tidy-shared-frame(3) "
                                         "source:6:tidy-opening-rest(1) "
                                         "source:6:tidy-closing-rest(4)";
        QTest::newRow("no rest row")
            << rated + "3\t1\n"
            << int(ExportFormat::Moho) << "" << true << false << QStringList{"1=A"}
            << "mapping:0:no-rest-row source:2:frame-rate(25)";
        QTest::newRow("kept frame no number")
            << rated + "1\t1\nfive\t2\n"
            << int(ExportFormat::Tsv) << "" << false << true << mapping
            << "source:2:frame-rate(25) source:6:frame-not-a-number(five)";
        // A 60-character field is cut to its first 40 characters plus an ellipsis in the detail.
        const QString longField = QString(30, u'x') + QString(30, u'y');
        QTest::newRow("kept frame no number, long")
            << rated + "1\t1\n" + longField + "\t2\n"
            << int(ExportFormat::Tsv) << "" << false << true << mapping
            << "source:2:frame-rate(25) source:6:frame-not-a-number(" + longField.left(40) +
                   QChar(0x2026) + ")";
    }
    void check()
    {
        QFETCH(QString, source);
        QFETCH(int, format);
        QFETCH(QString, rate);
        QFETCH(bool, tidy);
        QFETCH(bool, keepFrames);
        QFETCH(QStringList, mapping);
        QFETCH(QString, added);
        // Shared copies because CheckedText, built for the compact form below, takes both texts as
        // shared pointers; the references let the checks read those same lines.
        const auto sharedSource = std::make_shared<const TextLines>(TextLines::FromText(source));
        const auto sharedMapping = std::make_shared<const TextLines>(TextLines::FromLines(mapping));
        const TextLines& sourceLines = *sharedSource;
        const TextLines& mappingLines = *sharedMapping;
        // Frames are converted unless the row keeps them.
        const ConversionOptions options(!keepFrames);
        // The check without format findings, taken with start frame 1, is the baseline; its copy
        // gets the format findings added.
        const Diagnostics before = *CheckTimeRemap(sourceLines, "1", mappingLines, options);
        Diagnostics after = before;
        // Only the format and the tidy flag are set here; the rate is added below when the row
        // names one.
        FormatOptions chosen{ExportFormat(format), std::nullopt, tidy, std::nullopt};
        if (!rate.isEmpty())
            chosen.frameRate = ReadFrameRate(rate);
        AddFormatDiagnostics(after, sourceLines, "1", mappingLines, options, chosen);

        // The earlier items stay in their order; the new ones sit where the order puts them.
        QStringList told;
        DiagnosticsSummary expected = before.summary;
        size_t kept = 0;
        std::pair<int, qsizetype> last{-1, 0};
        // Baseline items are matched in order by kind and line, and anything else is a new item.
        for (const Diagnostic& d : after.items) {
            // Items with no line come first, then mapping items, then source items, each group by
            // line; every item must sort at or after the one before.
            const std::pair<int, qsizetype> place{
                d.line == 0 ? 0 : (d.memo == Memo::Mapping ? 1 : 2), d.line};
            QVERIFY(place >= last);
            last = place;
            if (kept < before.items.size() && d.kind == before.items[kept].kind &&
                d.line == before.items[kept].line) {
                ++kept;
                continue;
            }
            // A new item has its kind's severity and a message. It is recorded as
            // memo:line:kind(detail), where the detail is the first non-empty of its text, frame
            // text and viseme.
            QCOMPARE(d.severity, SeverityOf(d.kind));
            QVERIFY(!d.Message().isEmpty());
            const QString detail = !d.text.isEmpty()        ? d.text
                                   : !d.frameText.isEmpty() ? d.frameText
                                                            : d.viseme;
            told << QStringLiteral("%1:%2:%3%4")
                        .arg(MemoId(d.memo))
                        .arg(d.line)
                        .arg(KindId(d.kind))
                        .arg(detail.isEmpty() ? QString() : u'(' + detail + u')');
            // The baseline summary plus each new item's severity must give the merged summary, and
            // the record count must not change.
            expected.notes += d.severity == Severity::Note;
            expected.warnings += d.severity == Severity::Warning;
            expected.failures += d.severity == Severity::Failure;
        }
        // Every baseline item was found, in its order.
        QCOMPARE(kept, before.items.size());
        QCOMPARE(told.join(u' '), added);
        QCOMPARE(after.summary.notes, expected.notes);
        QCOMPARE(after.summary.warnings, expected.warnings);
        QCOMPARE(after.summary.failures, expected.failures);
        QCOMPARE(after.summary.records, before.summary.records);

        // What the preview keeps of the same check says the same, in the same order.
        CompactCheck compact = CompactOf(before);
        AddFormatFindings(compact,
                          FormatDiagnostics(sourceLines, "1", mappingLines, options, chosen));
        // Expand rebuilds full diagnostics from findings, so it gets the texts, start, options and
        // format the check used.
        const CheckedText text{sharedSource, sharedMapping,         QStringLiteral("1"),
                               options,      ImportTarget::Generic, chosen};
        QStringList full, compacted;
        for (const Diagnostic& d : after.items) {
            // Info items are left out, so the compact form must carry exactly the notes, warnings
            // and failures of the full check.
            if (d.severity != Severity::Info)
                full << KindId(d.kind) + u' ' + d.Message();
        }
        for (const Finding& f : compact.findings) {
            const Diagnostic d = Expand(f, text);
            compacted << KindId(d.kind) + u' ' + d.Message();
        }
        QCOMPARE(compacted, full);
        QCOMPARE(compact.summary.notes, after.summary.notes);
        QCOMPARE(compact.summary.warnings, after.summary.warnings);
        QCOMPARE(compact.summary.failures, after.summary.failures);
    }

    // Untidied, the Moho lines from records are the export's own.
    void mohoFromRecordsIsTheExport()
    {
        // Seed 11 with 50 rows per block; both sides use start 7 and default options.
        QRandomGenerator random(11);
        for (int block = 0; block < 20; ++block) {
            const TextLines source = TextLines::FromText(GeneratedBlock(random, 50));
            const TextLines mapping = TextLines::FromLines(kDefaultMapping);
            // Collecting records and writing them as Moho lines must give exactly what the direct
            // conversion writes.
            QCOMPARE(MohoLines(CollectRecords(source, 7, mapping, {})).Lines(),
                     ConvertTimeRemap(source, 7, mapping, {}).Lines());
        }
    }
};

// Runs without a GUI application. The moc include below supplies the Q_OBJECT code for a class
// defined in a .cpp file.
QTEST_GUILESS_MAIN(TestImporterFormats)
#include "tst_importerformats.moc"
