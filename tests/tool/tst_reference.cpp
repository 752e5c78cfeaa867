// The window's export, the conversion of ASCII text as bytes and orvalen-convert, each held
// byte for byte against the plain reference model of the export: hand-made cases at the edges
// of the rules, and generated texts of every size at which the conversion changes how it works
// (pieces, texts broken and rows converted in two halves).
#include "ReferenceExport.h"
#include "TestFiles.h"
#include "TestText.h"

#include "convert/DefaultVisemesMapping.h"
#include "convert/StartFrame.h"
#include "convert/TextLines.h"
#include "convert/Thresholds.h"
#include "convert/TimeRemapExport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

using reference::ExportOutcome;
using Kind = ExportOutcome::Kind;
using Texts = std::vector<std::u16string>;

// The inputs of one export, which the model, the window, the ASCII byte conversion and
// orvalen-convert each take. Designated initializers in the hand cases set only the fields a case
// changes.
struct Case
{
    // The source memo's text as UTF-16 units. It may hold NULs, U+2029 and lone surrogates, which
    // each way through the product must treat as the model does.
    std::u16string source;
    // The start frame as typed, read by ReadStartOffset. With "1", a frame field of 12 is written
    // as 12, and a start frame of 10 makes it 21.
    std::u16string startFrame = u"1";
    // The Visemes Match memo's text; the default rows without one.
    std::optional<std::u16string> mapping = std::nullopt;
    // When false, the tool is given --keep-frames. The hand cases show frame fields then copied as
    // they stand, with the start frame still read and still able to reject.
    bool convertFrames = true;
    // The tool is run only when this unit is not a digit, a sign, e, E, a blank or a TAB; the
    // window and the bytes take any unit.
    char16_t separator = u'.';
    bool signature = false; // the tool's files begin with a UTF-8 signature
    std::optional<std::u16string> valueFps = std::nullopt; // values are times at this rate
};

// The model's input for a case. mappingLines is filled from DefaultVisemesMapping for every case,
// beside mappingText, which stays empty when the case has no mapping of its own.
reference::ExportInput ModelInput(const Case& c)
{
    reference::ExportInput input;
    input.source = c.source;
    input.startFrame = c.startFrame;
    input.mappingText = c.mapping;
    // Each default row is copied as UTF-16, in the order DefaultVisemesMapping gives.
    for (const QString& line : DefaultVisemesMapping())
        input.mappingLines.push_back(line.toStdU16String());
    input.convertFrames = c.convertFrames;
    input.decimalSeparator = c.separator;
    input.valueFps = c.valueFps;
    return input;
}

// The units as they are (QString::fromStdU16String would take a leading U+FEFF away).
QString Q(const std::u16string& text)
{
    // QStringView copies every unit, a U+FEFF at the front included.
    return QStringView(text).toString();
}

// The options shared by the window and the byte conversion. The value rate's text goes through
// ValueFps::FromText only when the case has one; otherwise values are not times.
ConversionOptions Options(const Case& c)
{
    return ConversionOptions(c.convertFrames, QChar(c.separator),
                             c.valueFps ? ValueFps::FromText(Q(*c.valueFps)) : std::nullopt);
}

// True for empty text too, so an empty source or mapping always goes the byte way as well.
bool IsAscii(const std::u16string& text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

// ---- The three ways through the product

// The start frame as the window and the tool read it, before anything else.
std::optional<ExportOutcome> RejectedStart(const Case& c, qint64& startOffset)
{
    // ReadStartOffset throws std::runtime_error for text it cannot read. Its message becomes the
    // outcome's message, with no file, and startOffset is written only when reading succeeds.
    try {
        startOffset = ReadStartOffset(Q(c.startFrame));
    } catch (const std::runtime_error& error) {
        return ExportOutcome{
            Kind::StartFrameRejected, {}, QString::fromUtf8(error.what()).toStdU16String()};
    }
    // Empty means the start frame was read and startOffset holds it.
    return std::nullopt;
}

// The window: the memos' texts as UTF-16 text lines, the file as SaveToFile writes it.
ExportOutcome ThroughWindow(const Case& c, const QString& target)
{
    // The start frame is read before the texts are converted, so a rejected start frame wins over
    // a bad row ("start frame rejected before a bad row is seen").
    qint64 startOffset = 0;
    if (const auto rejected = RejectedStart(c, startOffset))
        return *rejected;
    try {
        // A mapping memo is broken into lines like the source; without one, the default rows are
        // taken as lines already broken.
        const TextLines mapping = c.mapping ? TextLines::FromText(Q(*c.mapping))
                                            : TextLines::FromLines(DefaultVisemesMapping());
        // The converted result is saved to the target, and the test compares the saved bytes, not
        // the result in memory.
        ConvertTimeRemap(TextLines::FromText(Q(c.source)), startOffset, mapping, Options(c))
            .SaveToFile(target);
    } catch (const ConversionError& error) {
        // ConversionError::Line counts from 0 while outcomes count from 1. FrameRow's row is line
        // index 2, which gives 3, the line of kFailed.
        return {Kind::ConversionFailed, {}, {}, std::size_t(error.Line()) + 1};
    }
    // The saved file as raw bytes, signature included; a written outcome carries no message.
    return {Kind::Written, ReadAll(target).toStdString(), {}};
}

// ASCII text converted as bytes; none when the texts are not all ASCII.
std::optional<ExportOutcome> ThroughBytes(const Case& c, const QString& target)
{
    // Non-ASCII text has no byte form here; CheckAllWays then skips this way for the case.
    if (!IsAscii(c.source) || (c.mapping && !IsAscii(*c.mapping)))
        return std::nullopt;
    qint64 startOffset = 0;
    if (const auto rejected = RejectedStart(c, startOffset))
        return *rejected;
    // Every unit is below 0x80 at this point, so Latin-1 keeps each one as a single byte of the
    // same value.
    QByteArray sourceBytes = Q(c.source).toLatin1();
    QByteArray mappingBytes = c.mapping ? Q(*c.mapping).toLatin1() : QByteArray();
    // FromAscii can refuse the bytes. A refusal is reported as a written file whose text no export
    // writes, so the comparison fails and shows it.
    const std::optional<AsciiLines> source = AsciiLines::FromAscii(sourceBytes);
    const std::optional<AsciiLines> mapping =
        c.mapping ? AsciiLines::FromAscii(mappingBytes)
                  : AsciiLines::FromAsciiLines(DefaultVisemesMapping());
    if (!source || !mapping)
        return ExportOutcome{Kind::Written, "<ASCII text refused>", {}};
    try {
        ConvertTimeRemap(*source, startOffset, *mapping, Options(c)).SaveToFile(target);
    } catch (const ConversionError& error) {
        return ExportOutcome{Kind::ConversionFailed, {}, {}, std::size_t(error.Line()) + 1};
    }
    return ExportOutcome{Kind::Written, ReadAll(target).toStdString(), {}};
}

// The range of the first unit of a UTF-16 surrogate pair.
bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
// The range of the second unit of a pair.
bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The text as the tool gets it back from a UTF-8 file: a lone surrogate as U+FFFD, and a
// leading U+FEFF taken for the file's signature when none was written before it.
std::u16string AsTheToolReadsIt(const std::u16string& text, bool signature)
{
    // The text is rebuilt unit by unit. A valid pair is copied whole, and the i++ steps over its
    // second unit.
    std::u16string read;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
            read += text.substr(i++, 2);
        else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i]))
            read += u'\uFFFD';
        else
            read += text[i];
    }
    // With a signature written, the tool drops that one and keeps the text's own U+FEFF. Without
    // one, the text's U+FEFF is itself taken for the signature and removed.
    if (!signature && !read.empty() && read.front() == u'\uFEFF')
        read.erase(0, 1);
    return read;
}

// What the model says the tool gives for the case, which the window's outcome is unless
// the tool reads the texts differently.
// A message line as the tool prints it: control characters escaped (\n, \r, \t, \e, \xHH for
// other C0 controls and DEL, \uHHHH for C1 controls), so that it stays one line.
std::u16string ToolMessageLine(const std::u16string& message)
{
    // The message is built unit by unit. Printable units are kept; a control becomes an ASCII
    // escape so the message stays on one line.
    std::u16string line;
    for (const char16_t c : message) {
        // The C0 controls, DEL, and the C1 controls U+0080 to U+009F; a message holding none of
        // these is returned unchanged.
        const bool control = c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
        if (!control) {
            line += c;
            continue;
        }
        char escaped[8];
        // A start frame of "\t25" comes out as '\t25' with a backslash and t, matching what the
        // tool prints for that rejection.
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == 0x1B)
            std::snprintf(escaped, sizeof escaped, "\\%c",
                          c == u'\n'   ? 'n'
                          : c == u'\r' ? 'r'
                          : c == u'\t' ? 't'
                                       : 'e');
        else
            std::snprintf(escaped, sizeof escaped, c < 0x80 ? "\\x%02x" : "\\u%04x", unsigned(c));
        // The ASCII escape is widened unit by unit onto the line.
        line.append(escaped, escaped + std::strlen(escaped));
    }
    return line;
}

// The tool reads its texts from UTF-8 files, so lone surrogates and a leading U+FEFF can reach it
// changed.
ExportOutcome ToolExpectation(const Case& c, const ExportOutcome& window)
{
    // When what the tool reads equals the case's texts, the window's expected outcome is reused;
    // otherwise the model is run again on the texts as read.
    reference::ExportInput input = ModelInput(c);
    input.source = AsTheToolReadsIt(c.source, c.signature);
    if (c.mapping)
        input.mappingText = AsTheToolReadsIt(*c.mapping, c.signature);
    // The optionals compare equal when both are empty, so a case without a mapping depends only on
    // its source.
    ExportOutcome expected = input.source == c.source && input.mappingText == c.mapping
                                 ? window
                                 : reference::Export(input);
    // Messages are compared in the form the tool prints them, escapes included.
    expected.message = ToolMessageLine(expected.message);
    return expected;
}

// orvalen-convert on the case's files; a failure that leaves an output file, or prints other
// than it should, comes back as a message that the model never gives.
ExportOutcome ThroughTool(const Case& c)
{
    // Each run gets its own temporary folder, removed when the QTemporaryDir goes out of scope, so
    // one case's files never meet the next.
    QTemporaryDir folder;
    // The three bytes of the UTF-8 signature go ahead of both the source and the mapping file when
    // the case asks for it.
    const QByteArray signature = c.signature ? "\xEF\xBB\xBF" : "";
    const QString source = folder.filePath(QStringLiteral("source.txt"));
    const QString target = folder.filePath(QStringLiteral("out.dat"));
    // The UTF-16 text is encoded by the model's own Utf8, then copied into a QByteArray byte for
    // byte.
    const auto utf8 = [](const std::u16string& text) {
        const std::string bytes = reference::Utf8(text);
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    };
    // A folder or file that cannot be made is reported as a written outcome whose text the model
    // never gives, so the case fails visibly.
    if (!folder.isValid() || !WriteAll(source, signature + utf8(c.source)))
        return {Kind::Written, "<source not written>", {}};
    // The start frame and separator go on the command line as they stand; CheckAllWays runs the
    // tool only when both can be passed there.
    QStringList arguments{QStringLiteral("--start"), Q(c.startFrame),
                          QStringLiteral("--decimal-separator"), QString(QChar(c.separator))};
    if (!c.convertFrames)
        arguments << QStringLiteral("--keep-frames");
    if (c.valueFps)
        arguments << QStringLiteral("--value-fps") << Q(*c.valueFps);
    if (c.mapping) {
        const QString mapping = folder.filePath(QStringLiteral("mapping.txt"));
        if (!WriteAll(mapping, signature + utf8(*c.mapping)))
            return {Kind::Written, "<mapping not written>", {}};
        arguments << QStringLiteral("--mapping") << mapping;
    }
    arguments << source << target;

    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The tool runs under the C.UTF-8 locale, whatever the test's own environment sets.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    tool.setProcessEnvironment(environment);
    // The program started is the path named by the ORVALEN_CONVERT macro.
    tool.start(QStringLiteral(ORVALEN_CONVERT), arguments);
    // The wait is two minutes. A run that does not end, or ends by a crash, gives an outcome that
    // cannot match any expectation.
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit)
        return {Kind::Written, "<the tool did not finish>", {}};
    const QString errors = QString::fromUtf8(tool.readAllStandardError());
    const bool written = QFile::exists(target);
    switch (tool.exitCode()) {
    // Anything the tool wrote to standard error becomes the message, and a written outcome from
    // the model has none, so a warning shows up as a difference.
    case 0:
        return {Kind::Written, ReadAll(target).toStdString(), errors.toStdU16String()};
    // Exit code 1 is a conversion failure. When standard error has exactly the expected two lines,
    // only the line number is compared; otherwise all of standard error becomes the message so it
    // appears in the difference.
    case 1: {
        const QString extra = written ? QStringLiteral("<file written>") : QString();
        // "Error Source!", then the reason on one line of its own: "SOURCE:LINE: ...".
        const QString prefix = QStringLiteral("Error Source!\n") + source + u':';
        // "Error Source!\n/tmp/x/source.txt:3: reason\n" is told: it starts with the prefix, ends
        // with a line break and has exactly two of them.
        const bool told =
            errors.startsWith(prefix) && errors.endsWith(u'\n') && errors.count(u'\n') == 2;
        // The line number runs from the end of the prefix to the next colon. In the example that
        // is "3"; text that is not a number gives 0.
        const qsizetype colon = errors.indexOf(u':', prefix.size());
        const std::size_t line =
            told && colon > 0 ? errors.sliced(prefix.size(), colon - prefix.size()).toULongLong()
                              : 0;
        return {Kind::ConversionFailed, {}, (told ? extra : errors + extra).toStdU16String(), line};
    }
    // Exit code 2 is a rejected start frame. "'abc' is not a valid integer value.\n" loses its
    // ".\n" and then equals what Rejected(u"abc") expects.
    case 2: {
        QString message = errors;
        if (message.endsWith(u".\n")) // the full stop that the error box adds
            message.chop(2);
        return {
            Kind::StartFrameRejected,
            {},
            (message + (written ? QStringLiteral("<file written>") : QString())).toStdU16String()};
    }
    // Any other exit code gives a file text no export writes, so the difference names the code.
    default:
        return {Kind::Written, "<exit code " + std::to_string(tool.exitCode()) + ">", {}};
    }
}

// ---- Telling outcomes apart

QString Printable(std::string_view bytes)
{
    // Bytes from 0x20 to 0x7E are shown as they are; the rest, and the backslash, become \xHH. CR
    // LF shows as \x0d\x0a, and a real backslash cannot be mistaken for an escape.
    QString shown;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\')
            shown += QChar(byte);
        else
            shown += QStringLiteral("\\x%1").arg(byte, 2, 16, QChar(u'0'));
    }
    return shown;
}

QString Describe(const ExportOutcome& outcome)
{
    // Only the kind, and for a file its size, are described; Difference adds the details.
    switch (outcome.kind) {
    case Kind::Written:
        // outcome.file holds bytes, so this is the size of the file as written, signature
        // included.
        return QStringLiteral("a file of %1 bytes").arg(outcome.file.size());
    case Kind::ConversionFailed:
        return QStringLiteral("conversion failed");
    case Kind::StartFrameRejected:
        break;
    }
    return QStringLiteral("start frame rejected");
}

// Empty when the outcomes are the same; otherwise what differs, around the first differing
// byte of a file (a whole file may be megabytes).
QString Difference(const ExportOutcome& expected, const ExportOutcome& got)
{
    // Equality covers kind, file, message and line, so any one of them differing gives a non-empty
    // text.
    if (expected == got)
        return {};
    QString difference =
        QStringLiteral("expected %1, got %2").arg(Describe(expected), Describe(got));
    if (expected.message != got.message)
        difference += QStringLiteral("; message expected '%1', got '%2'")
                          .arg(Q(expected.message), Q(got.message));
    if (expected.line != got.line)
        difference += QStringLiteral("; line expected %1, got %2").arg(expected.line).arg(got.line);
    if (expected.file != got.file) {
        // std::mismatch is given both ends, so it stops at the shorter file. When one file is the
        // start of the other, "at" is the shorter file's length.
        const auto differs = std::mismatch(expected.file.begin(), expected.file.end(),
                                           got.file.begin(), got.file.end())
                                 .first;
        const size_t at = size_t(differs - expected.file.begin());
        // The shown window starts 60 bytes before the first difference and spans 120 bytes. A
        // difference at byte 100 shows bytes 40 to 159; substr trims at either file's end.
        const size_t from = at > 60 ? at - 60 : 0;
        difference +=
            QStringLiteral("; first difference at byte %1:\n  expected ...%2\n  got      ...%3")
                .arg(at)
                .arg(Printable(std::string_view(expected.file).substr(from, 120)),
                     Printable(std::string_view(got.file).substr(from, 120)));
    }
    return difference;
}

// Every way through the product against the model.
void CheckAllWays(const Case& c)
{
    // The model's outcome is computed once and used as the expectation for the window and the byte
    // way; the tool's expectation is derived from it.
    const ExportOutcome expected = reference::Export(ModelInput(c));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    // Every way writes into its own file in the same folder, so no way reads another's output.
    const QString window = Difference(expected, ThroughWindow(c, folder.filePath("window.dat")));
    QVERIFY2(window.isEmpty(), qPrintable(QStringLiteral("window: ") + window));

    // Only all-ASCII cases are converted as bytes; ThroughBytes gives nothing for the rest.
    if (const auto bytes = ThroughBytes(c, folder.filePath("bytes.dat"))) {
        const QString difference = Difference(expected, *bytes);
        QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("as bytes: ") + difference));
    }

    // A NUL cannot be handed to a program as part of an argument; a separator that a frame
    // field already gives a meaning is refused by the tool's command line (tst_converttool).
    const bool toolTakesSeparator =
        std::u16string_view(u"0123456789+-eE \t").find(c.separator) == std::u16string_view::npos;
    // NULs in the source or mapping are written into files and reach the tool; only the start
    // frame goes through an argument.
    if (c.startFrame.find(u'\0') == std::u16string::npos && toolTakesSeparator) {
        // The tool is held against what the model says for its texts as read, not always the
        // window's outcome.
        const QString tool = Difference(ToolExpectation(c, expected), ThroughTool(c));
        QVERIFY2(tool.isEmpty(), qPrintable(QStringLiteral("orvalen-convert: ") + tool));
    }
}

// ---- Hand-made cases

struct Expect
{
    // A hand case's outcome in its short form; OutcomeOf expands it into the exact outcome the
    // model must give.
    Kind kind = Kind::Written;
    Texts records;          // Written: the lines after the header
    std::u16string message; // StartFrameRejected
    std::size_t line = 0;   // ConversionFailed: the line that fails, counted from 1
};

// A written file whose lines after the header are these records.
Expect Records(Texts records)
{
    return {Kind::Written, std::move(records), {}};
}
// A failed conversion at this line, counted from 1, with no file and no message.
Expect FailedAt(std::size_t line)
{
    return {Kind::ConversionFailed, {}, {}, line};
}
// The failure of FrameRow's row.
const Expect kFailed = FailedAt(3);
// The rejection message the model gives: the start frame quoted as it stands, followed by the
// fixed words. A start frame with a NUL is passed here already without it.
Expect Rejected(const std::u16string& text)
{
    return {Kind::StartFrameRejected, {}, u"'" + text + u"' is not a valid integer value"};
}

ExportOutcome OutcomeOf(const Expect& expect)
{
    // Outcomes that are not written carry no file bytes.
    if (expect.kind != Kind::Written)
        return {expect.kind, {}, expect.message, expect.line};
    // "MohoSwitch1" starts every file, and each line ends with CR LF. Records({u"12 EE"}) gives
    // the signature bytes EF BB BF, then "MohoSwitch1\r\n12 EE\r\n" in UTF-8.
    std::u16string text = u"MohoSwitch1\r\n";
    for (const std::u16string& record : expect.records)
        text += record + u"\r\n";
    return {Kind::Written, "\xEF\xBB\xBF" + reference::Utf8(text), {}};
}

struct HandCase
{
    // Also the QTest row name, so names must be unique among the hand cases.
    const char* name;
    Case input;
    Expect expect;
};

// A source whose one row has this frame field and the value 3.
std::u16string FrameRow(const std::u16string& field)
{
    return u"Time Remap\nFrame\n" + field + u"\t3\n";
}

// The same with the value 0 and no final line break.
std::u16string RestRow(const std::u16string& field)
{
    // With the default mapping, value 0 is Rest. The row has no final break, so the last row also
    // has to be kept.
    return u"Time Remap\nFrame\n" + field + u"\t0";
}

const std::vector<HandCase>& HandCases()
{
    // Built once on first use, so the data function and the test function index the same vector.
    static const std::vector<HandCase> cases = [] {
        // With start frame s, frame 12 is written as 12 + s - 1: 10 gives 21, 0 gives 11, -4 gives
        // 7, and $10 (16) gives 27.
        const std::u16string twelve = FrameRow(u"12");
        // A 7 followed by 100 000 zeros, scaled by 10^-100000, is exactly 7, so the whole field
        // has to be read for the frame to come out as 7.
        const std::u16string hundredThousandDigits =
            u"7" + std::u16string(100000, u'0') + u"e-100000";
        // Grouped by the rule each group tests; the expected outcomes come from the rules, and
        // handCases checks the model against them before the product is checked.
        return std::vector<HandCase>{
            // Which lines are examined.
            {"empty source: header only", {.source = u""}, Records({})},
            {"no marker: line 0 never converted",
             {.source = u"1\t2\r\n3\t3\r\n"},
             Records({u"3 EE"})},
            {"line after the marker never converted",
             {.source = u"Time Remap\r\n5\t5\r\n6\t6\r\n"},
             Records({u"6 MBP"})},
            {"last row without a line break is kept",
             {.source = u"Time Remap\nFrame\n6\t6\n7\t7"},
             Records({u"6 MBP", u"7 O"})},
            {"marker four lines from the end: one line examined",
             {.source = u"x\nTime Remap\ny\n2\t2\n"},
             Records({u"2 G"})},
            {"marker three lines from the end: its last line is a row",
             {.source = u"Time Remap\ny\n2\t2"},
             Records({u"2 G"})},
            {"marker is the last line", {.source = u"x\nTime Remap"}, Records({})},
            {"marker in capitals", {.source = u"1\t1\nTIME REMAP\n2\t2\n3\t3"}, Records({u"3 EE"})},
            {"blank before the marker: no marker",
             {.source = u" Time Remap\n1\t1\n2\t2"},
             Records({u"1 AH", u"2 G"})},
            {"two blanks inside or a TAB after: no marker, the words a row",
             {.source = u"Time  Remap\nTime Remap\t\n1 1\n", .convertFrames = false},
             Records({u"Time ", u"1 AH"})},
            {"lines of one or three fields and empty lines passed over",
             {.source = u"Time Remap\nx\n\n1\n1 2 3\n2\t2\n\t \t\n\r\nEnd of Keyframe Data\r\n"},
             Records({u"2 G"})},
            {"second block: its marker line fails the conversion",
             {.source = u"Time Remap\nx\n1\t1\nTime Remap\n2\t2"},
             FailedAt(4)},
            {"second block, frames kept: its marker line is a record",
             {.source = u"Time Remap\nx\n1\t1\nTime Remap\n2\t2",
              .mapping = u"Remap=R\n1=one\n2=two",
              .convertFrames = false},
             Records({u"1 one", u"Time R", u"2 two"})},

            // Line breaks, NULs, trimming and fields.
            {"lone CR, lone LF, CR LF, U+2029",
             {.source = u"Time Remap\r-\n1 0\r2 1\r\n3 2\u20294 3"},
             Records({u"1 Rest", u"2 AH", u"3 G", u"4 EE"})},
            {"NULs dropped before lines are broken",
             {.source = u"\0Time Remap\r\0\n-\n1\0 0\n2 1\0\n\0"s},
             Records({u"1 Rest", u"2 AH"})},
            {"separators and controls at the ends",
             {.source = u"Time Remap\nx\n\x01 \t12\t \t3 \t\x02"},
             Records({u"12 EE"})},
            {"no-break space belongs to the field",
             {.source = u"Time Remap\nx\n1\t3\u00A0\n\u00A02\t3", .convertFrames = false},
             Records({u"1 ", u"\u00A02 EE"})},
            {"a control between fields is a field",
             {.source = u"Time Remap\nx\n1 \x01 3\n2 3"},
             Records({u"2 EE"})},

            // The start frame.
            {"start frame empty", {.source = twelve, .startFrame = u""}, Records({u"12 EE"})},
            {"start frame of blanks and TABs",
             {.source = twelve, .startFrame = u" \t "},
             Records({u"12 EE"})},
            {"start frame 10", {.source = twelve, .startFrame = u"10"}, Records({u"21 EE"})},
            {"start frame 0", {.source = twelve, .startFrame = u"0"}, Records({u"11 EE"})},
            {"start frame -4", {.source = twelve, .startFrame = u"-4"}, Records({u"7 EE"})},
            {"start frame +25 after blanks",
             {.source = twelve, .startFrame = u"  +25"},
             Records({u"36 EE"})},
            {"start frame 025", {.source = twelve, .startFrame = u"025"}, Records({u"36 EE"})},
            {"start frame $10", {.source = twelve, .startFrame = u"$10"}, Records({u"27 EE"})},
            {"start frame x10", {.source = twelve, .startFrame = u"x10"}, Records({u"27 EE"})},
            {"start frame 0X10", {.source = twelve, .startFrame = u"0X10"}, Records({u"27 EE"})},
            {"start frame $FFFFFFFF is -1",
             {.source = twelve, .startFrame = u"$FFFFFFFF"},
             Records({u"10 EE"})},
            {"start frame -$10", {.source = twelve, .startFrame = u"-$10"}, Records({u"-5 EE"})},
            {"start frame -$80000000 stays the smallest",
             {.source = FrameRow(u"1"), .startFrame = u"-$80000000"},
             Records({u"-2147483648 EE"})},
            {"start frame of leading zeros beyond ten digits",
             {.source = FrameRow(u"1"), .startFrame = u"000000000002147483647"},
             Records({u"2147483647 EE"})},
            {"start frame abc", {.source = twelve, .startFrame = u"abc"}, Rejected(u"abc")},
            {"start frame 1.5", {.source = twelve, .startFrame = u"1.5"}, Rejected(u"1.5")},
            {"start frame with a blank after",
             {.source = twelve, .startFrame = u"25 "},
             Rejected(u"25 ")},
            {"start frame after a TAB",
             {.source = twelve, .startFrame = u"\t25"},
             Rejected(u"\t25")},
            {"start frame 1,000", {.source = twelve, .startFrame = u"1,000"}, Rejected(u"1,000")},
            {"start frame $ alone", {.source = twelve, .startFrame = u"$"}, Rejected(u"$")},
            {"start frame 0x alone", {.source = twelve, .startFrame = u"0x"}, Rejected(u"0x")},
            {"start frame sign and blank",
             {.source = twelve, .startFrame = u"- 5"},
             Rejected(u"- 5")},
            {"start frame 2^31",
             {.source = twelve, .startFrame = u"2147483648"},
             Rejected(u"2147483648")},
            {"start frame beyond 32 bits in hexadecimal",
             {.source = twelve, .startFrame = u"$100000000"},
             Rejected(u"$100000000")},
            {"start frame rejected before a bad row is seen",
             {.source = FrameRow(u"word"), .startFrame = u"1.5"},
             Rejected(u"1.5")},
            {"start frame with a NUL: quoted without it",
             {.source = twelve, .startFrame = u"2\0x"s},
             Rejected(u"2x")},

            // Frame fields with the switch on.
            {"frame 2.5 to even", {.source = FrameRow(u"2.5")}, Records({u"2 EE"})},
            {"frame 3.5 to even", {.source = FrameRow(u"3.5")}, Records({u"4 EE"})},
            {"frame -2.5 to even", {.source = FrameRow(u"-2.5")}, Records({u"-2 EE"})},
            {"frame -0.4", {.source = FrameRow(u"-0.4")}, Records({u"0 EE"})},
            {"frame 2.5001", {.source = FrameRow(u"2.5001")}, Records({u"3 EE"})},
            {"frame 1e3", {.source = FrameRow(u"1e3")}, Records({u"1000 EE"})},
            {"frame +1.5E+1", {.source = FrameRow(u"+1.5E+1")}, Records({u"15 EE"})},
            {"frame .5 and 5.",
             {.source = u"Time Remap\nx\n.5 3\n5. 3\n-.5e1 3"},
             Records({u"0 EE", u"5 EE", u"-5 EE"})},
            {"frame padded to 17 characters",
             {.source = FrameRow(u"00000000000012.50")},
             Records({u"12 EE"})},
            {"frame of 17 significant digits, the double's half",
             {.source = FrameRow(u"2.5000000000000001")},
             Records({u"2 EE"})},
            {"frame of 20 digits",
             {.source = FrameRow(u"12345678.901234567890")},
             Records({u"12345679 EE"})},
            {"frame of 100 000 digits",
             {.source = FrameRow(hundredThousandDigits)},
             Records({u"7 EE"})},
            {"frame too small for a double", {.source = FrameRow(u"1e-400")}, Records({u"0 EE"})},
            {"frames of 16 characters with exponents",
             {.source = u"Time Remap\nx\n1234567.890123e2 3\n123456789012345e-9 3\n"
                        u"0.00000000001e11 3\n1.66527e+06 3"},
             Records({u"123456789 EE", u"123457 EE", u"1 EE", u"1665270 EE"})},
            {"halves made by exponents",
             {.source = u"Time Remap\nx\n25e-1 3\n35e-1 3\n-25e-1 3\n5E-1 3\n15e-1 3\n125e-2 3"},
             Records({u"2 EE", u"4 EE", u"-2 EE", u"0 EE", u"2 EE", u"1 EE"})},
            {"frame of digits beyond ASCII",
             {.source = u"Time Remap\nx\n\uFF11\uFF12 3\n1\u0660 3\n1\u8030 3"},
             kFailed},
            {"frame with the separator U+066B",
             {.source = FrameRow(u"12\u066B5"), .separator = u'\u066B'},
             Records({u"12 EE"})},
            {"frame with k under the separator U+066B",
             {.source = FrameRow(u"12k5"), .separator = u'\u066B'},
             kFailed},
            {"frame zero with a huge exponent",
             {.source = FrameRow(u"0.000e99999999999999999999")},
             Records({u"0 EE"})},
            {"frame 12,5 under a comma",
             {.source = FrameRow(u"12,5"), .separator = u','},
             Records({u"12 EE"})},
            {"frame 12.5 under a comma", {.source = FrameRow(u"12.5"), .separator = u','}, kFailed},
            {"frame 12,5 under a full stop", {.source = FrameRow(u"12,5")}, kFailed},
            {"frame a word", {.source = FrameRow(u"abc")}, kFailed},
            {"frame 1e", {.source = FrameRow(u"1e")}, kFailed},
            {"frame e5", {.source = FrameRow(u"e5")}, kFailed},
            {"frame separator alone", {.source = FrameRow(u".")}, kFailed},
            {"frame sign alone", {.source = FrameRow(u"-")}, kFailed},
            {"frame 0x10", {.source = FrameRow(u"0x10")}, kFailed},
            {"frame INF", {.source = FrameRow(u"INF")}, kFailed},
            {"frame 1.2.3", {.source = FrameRow(u"1.2.3")}, kFailed},
            {"frame 2^32 + 5 fails", {.source = FrameRow(u"4294967301")}, kFailed},
            {"frame 1e300 fails", {.source = FrameRow(u"1e300")}, kFailed},
            {"frame too large for a double", {.source = FrameRow(u"1e999999999999")}, kFailed},
            {"largest frame", {.source = FrameRow(u"2147483647")}, Records({u"2147483647 EE"})},
            {"frame rounds beyond the largest", {.source = FrameRow(u"2147483647.5")}, kFailed},
            {"smallest frame", {.source = FrameRow(u"-2147483648")}, Records({u"-2147483648 EE"})},
            {"frame one below the smallest", {.source = FrameRow(u"-2147483649")}, kFailed},
            {"start offset pushes beyond the largest",
             {.source = FrameRow(u"2"), .startFrame = u"2147483647"},
             kFailed},
            {"start offset reaches the largest",
             {.source = FrameRow(u"1"), .startFrame = u"2147483647"},
             Records({u"2147483647 EE"})},
            {"smallest start frame, frame 0",
             {.source = FrameRow(u"0"), .startFrame = u"-2147483648"},
             kFailed},
            {"smallest start frame, frame 2^32",
             {.source = FrameRow(u"4294967296"), .startFrame = u"-2147483648"},
             Records({u"2147483647 EE"})},
            {"one bad row anywhere: nothing written",
             {.source = u"Time Remap\nx\n1\t1\n2\t2\nbad\t3"},
             FailedAt(5)},

            // Frame fields with the switch off.
            {"frames kept: decimals, words, beyond 32 bits, start unused",
             {.source = u"x\n12.75\t3\nabc\t3\n4294967301\t3",
              .startFrame = u"10",
              .convertFrames = false},
             Records({u"12.75 EE", u"abc EE", u"4294967301 EE"})},
            {"frames kept: a rejected start frame still rejects",
             {.source = twelve, .startFrame = u"abc", .convertFrames = false},
             Rejected(u"abc")},

            // The visemes mapping.
            {"default mapping",
             {.source = u"x\n1 3\n2 0\n3 14\n4 15\n5 1\n6 10\n7 3.0"},
             Records({u"1 EE", u"2 Rest", u"3 OO", u"4 ", u"5 AH", u"6 EH", u"7 "})},
            {"own mapping: first match, case ignored, text kept as it stands",
             {.source = u"x\n1 a\n2 A\n3 b\n4 c\n5 d\n6 k=a\n7 e\n8 f\n9 g",
              .mapping = u"A=upper\r\na=lower\rb =no\nb=yes\n c=no\nc= kept \n"
                         u"k=a=b\nd\nd=\nd=late\ne==\nF=\u00E9t\u00E9\ng=\u0416"},
             Records({u"1 upper", u"2 upper", u"3 yes", u"4  kept ", u"5 ", u"6 b", u"7 =",
                      u"8 \u00E9t\u00E9", u"9 \u0416"})},
            {"mapping with NULs, U+2029 and a final break",
             {.source = u"x\n1 3\n2 4\n3 5", .mapping = u"3=E\0E\u20294=FV\r\n5\0=L\r\n"s},
             Records({u"1 EE", u"2 FV", u"3 L"})},
            {"values beyond ASCII without case, a surrogate pair",
             {.source = u"x\n1 \u00A0\n2 \u20AC\n3 \U0001F600\n4 \u4E2D",
              .mapping = u"\u00A0=nbsp\n\u20AC=euro\n\U0001F600=smile\n\u4E2D=zhong"},
             Records({u"1 nbsp", u"2 euro", u"3 smile", u"4 zhong"})},
            {"lone surrogates written as U+FFFD",
             {.source = u"x\n1 3\n\xD800 4", .mapping = u"3=\xDC00\n4=x", .convertFrames = false},
             Records({u"1 \uFFFD", u"\uFFFD x"})},

            // Values that are times: the frame each stands for, computed exactly.
            {"value times at 25: 2.3 s and 2.18 s are frames 57.5 and 54.5",
             {.source = u"x\n1\t2.3\n2\t2.18\n3\tx",
              .mapping = u"57=odd\n58=up\n54=even\n55=odd\nx=word",
              .valueFps = u"25"},
             Records({u"1 up", u"2 even", u"3 word"})},
            {"value times at 30",
             {.source = u"x\n1\t2.05", .mapping = u"61=B\n62=A", .valueFps = u"30"},
             Records({u"1 A"})},
            {"value times at 100, comma separator",
             {.source = u"x\n1\t0,575\n2\t0.575",
              .mapping = u"57=D\n58=C",
              .separator = u',',
              .valueFps = u"100"},
             Records({u"1 C", u"2 "})},
            {"value times at 12.5",
             {.source = u"x\n1\t4.6", .mapping = u"58=C\n57=D", .valueFps = u"12.5"},
             Records({u"1 C"})},

            // The signature that editors put ahead of text.
            // The tool takes a leading U+FEFF for the file's signature unless one comes first.
            {"U+FEFF before the marker: no marker in the memo",
             {.source = u"\uFEFFTime Remap\n5 1\n1 0\n"},
             Records({u"5 AH", u"1 Rest"})},
            {"U+FEFF before the marker, after a signature",
             {.source = u"\uFEFFTime Remap\n5 1\n1 0\n", .signature = true},
             Records({u"5 AH", u"1 Rest"})},

            // Lines examined, beside those above.
            {"no marker, last row without a line break",
             {.source = u"1\t2\n3\t3"},
             Records({u"3 EE"})},
            {"marker second to last", {.source = u"Time Remap\n5\t5"}, Records({})},
            {"marker third to last", {.source = u"Time Remap\n5\t5\n6\t6"}, Records({u"6 MBP"})},
            {"no-break space belongs to the field, switch on",
             {.source = u"Time Remap\nx\n1\t3\u00A0"},
             Records({u"1 "})},
            {"unknown value: empty viseme",
             {.source = u"Time Remap\nx\n1\t15\n2\t3.0"},
             Records({u"1 ", u"2 "})},

            // Frames of value 0 (Rest), beside those above.
            {"frame -0", {.source = RestRow(u"-0")}, Records({u"0 Rest"})},
            {"frame of leading zeros",
             {.source = RestRow(u"000000000000000000007")},
             Records({u"7 Rest"})},
            {"frame -5", {.source = RestRow(u"-5")}, Records({u"-5 Rest"})},
            {"frame 12, start frame of blanks",
             {.source = RestRow(u"12"), .startFrame = u"   "},
             Records({u"12 Rest"})},
            {"frame 0, start frame 0: below zero",
             {.source = RestRow(u"0"), .startFrame = u"0"},
             Records({u"-1 Rest"})},
            {"frame 0, start frame $10",
             {.source = RestRow(u"0"), .startFrame = u"$10"},
             Records({u"15 Rest"})},
            // A separator that is a sign: a leading one is the sign, whatever the field's length.
            {"frame -5 under -",
             {.source = RestRow(u"-5"), .separator = u'-'},
             Records({u"-5 Rest"})},
            {"frame -5 in 17 units under -",
             {.source = RestRow(u"-00000000000000005"), .separator = u'-'},
             Records({u"-5 Rest"})},
            {"frame -5-5 under -",
             {.source = RestRow(u"-5-5"), .separator = u'-'},
             Records({u"-6 Rest"})},
            {"frame +5 under +",
             {.source = RestRow(u"+5"), .separator = u'+'},
             Records({u"5 Rest"})},
            {"frame +5 in 17 units under +",
             {.source = RestRow(u"+00000000000000005"), .separator = u'+'},
             Records({u"5 Rest"})},
            {"frame tiny", {.source = RestRow(u"1e-999999999")}, Records({u"0 Rest"})},
            {"frame 1e999999999 fails", {.source = RestRow(u"1e999999999")}, kFailed},
            {"frame 2^63 fails", {.source = RestRow(u"9223372036854775808")}, kFailed},
            {"frame one beyond the largest", {.source = RestRow(u"2147483648")}, kFailed},
            {"frame rounds within the largest",
             {.source = RestRow(u"2147483646.5")},
             Records({u"2147483646 Rest"})},
            {"smallest start frame, frame 1",
             {.source = RestRow(u"1"), .startFrame = u"-2147483648"},
             Records({u"-2147483648 Rest"})},
        };
    }();
    // The same vector every time, since the static is initialised once.
    return cases;
}

// ---- Generated cases

// splitmix64: the same numbers on every system, unlike the standard distributions.
class Random
{
public:
    // Equal seeds give equal sequences on every system, so a generated case is rebuilt the same
    // from its seed.
    explicit Random(quint64 seed) : state_(seed) {}

    // One splitmix64 step: the state advances by a fixed odd constant, then is mixed by shifts and
    // multiplications. Unsigned arithmetic wraps modulo 2^64.
    quint64 Next()
    {
        quint64 z = (state_ += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    // The remainder of the next number; n must be positive. The remainder's small bias does not
    // matter for picking test texts.
    int Below(int n) { return int(Next() % quint64(n)); }
    // True about once in n calls.
    bool OneIn(int n) { return Below(n) == 0; }
    // The vector must not be empty, since Below(0) would divide by zero.
    template <class T> const T& Pick(const std::vector<T>& from)
    {
        return from[size_t(Below(int(from.size())))];
    }

private:
    quint64 state_;
};

// Each ASCII byte is widened to one UTF-16 unit.
std::u16string Text(const char* ascii)
{
    return std::u16string(ascii, ascii + std::char_traits<char>::length(ascii));
}
// The decimal form std::to_string gives, with a minus for negatives.
std::u16string Number(qint64 n)
{
    return Text(std::to_string(n).c_str());
}
// Any digit may come first, so leading zeros occur.
std::u16string Digits(Random& random, int count)
{
    std::u16string digits;
    for (int i = 0; i < count; ++i)
        digits += char16_t(u'0' + random.Below(10));
    return digits;
}

// How a generated text is made.
struct Style
{
    // When false, rows and other lines may hold text beyond ASCII, and U+2029 may break lines.
    bool asciiSource = true;
    // When false, the generated mapping may use names and visemes beyond ASCII.
    bool asciiMapping = true;
    std::vector<std::u16string> breaks; // picked from for each line
    std::u16string fieldSeparator;      // the decimal separator written into frame fields
    Texts names;                        // the mapping's names, for values that hit
    int nulOneIn = 0;                   // a NUL in one line of so many; 0 for none
};

// A frame field of one of the forms frames take; every one readable with the separator.
std::u16string FrameField(Random& random, const Style& style)
{
    // Sixteen forms picked evenly: cases 0 to 14 and the default. Each puts its own edge of the
    // frame reading in play, such as halves, exponents, padding and underflow.
    const std::u16string& s = style.fieldSeparator;
    // n runs from 0 to 199 999, so every form stays well inside 32 bits after the start frame.
    const std::u16string n = Number(random.Below(200000));
    switch (random.Below(16)) {
    case 0:
        return n;
    case 1:
        return n + s + Digits(random, 1 + random.Below(3));
    case 2:
        return u"-" + n + s + u"5"; // halves
    case 3:
        return u"+" + n + s + u"25";
    case 4:
        return n + (random.OneIn(2) ? u"e" : u"E") + Text(random.OneIn(2) ? "+0" : "0");
    case 5:
        return n + s + Digits(random, 2) + u"e-1";
    // 16 + k minus the length of n, at most 15, gives the number of zeros. n "123" with k 2 gets
    // 15 zeros, 18 characters in all.
    case 6: // padded to 16 characters and more
        return std::u16string(size_t(16 + random.Below(5)) - std::min<size_t>(n.size(), 15), u'0') +
               n;
    case 7:
        return s + Digits(random, 1 + random.Below(4));
    case 8:
        return n + s;
    case 9: // 15 to 20 significant digits
        return Number(1 + random.Below(9)) + Digits(random, 5 + random.Below(3)) + s +
               Digits(random, 9 + random.Below(6));
    case 10: // long halves and near halves
        return Number(random.Below(1000)) + s + u"5" +
               std::u16string(size_t(random.Below(18)), u'0') + (random.OneIn(2) ? u"1" : u"");
    // Four digits times 10^12 times 10^-12: "1234000000000000e-12" is 1234.
    case 11:
        return Digits(random, 4) + u"000000000000e-12";
    case 12:
        return Text(random.OneIn(2) ? "-0" : "+0") + s + Digits(random, 1 + random.Below(3));
    case 13:
        return Number(random.Below(10)) + u"e" + Number(random.Below(5));
    // "0.000001" times 10^5, 10^6 or 10^7: 0.1, 1 or 10.
    case 14:
        return u"0" + s + u"000001e" + Number(5 + random.Below(3));
    // One underflows to 0; the other is zero however large its exponent.
    default:
        return Text(random.OneIn(2) ? "1e-400" : "0e99999");
    }
}

// A frame field that makes the whole conversion fail when frames are converted.
std::u16string UnreadableFrame(Random& random, const Style& style)
{
    // The separator the case does not use makes "12,5" fail under a full stop and "12.5" fail
    // under a comma.
    const std::u16string other = style.fieldSeparator == u"." ? u"," : u".";
    // Each text fails for its own reason: a word, a wrong separator, beyond 32 bits, too large an
    // exponent, a bare exponent, a double sign, hexadecimal, just past either end of the 32-bit
    // range, or a word that is the marker's first.
    const Texts bad{u"bad",  u"12" + other + u"5", u"4294967301",  u"1e300", u"1e", u"--1",
                    u"0x10", u"2147483648",        u"-2147483649", u"Time"};
    return random.Pick(bad);
}

std::u16string Value(Random& random, const Style& style)
{
    // Two values in three name a mapping row, to hit it; the rest miss. style.names must already
    // be filled.
    if (random.Below(3) != 0) { // a name of the mapping, its letters maybe in other case
        std::u16string value = random.Pick(style.names);
        // Each ASCII letter may flip case, since the mapping ignores case; other units are kept.
        for (char16_t& c : value) {
            if (random.OneIn(2) && c >= u'a' && c <= u'z')
                c = char16_t(c - u'a' + u'A');
            else if (random.OneIn(2) && c >= u'A' && c <= u'Z')
                c = char16_t(c - u'A' + u'a');
        }
        return value;
    }
    // Times, which find frames when values are times.
    Texts misses{u"15",    u"3.0", u"-1",  u"100",  u"x=y",  u"=",    u"lo",         u"Remap",
                 u"a\x7F", u"2.3", u"0.1", u"0.02", u"0,04", u"1e-2", u"longvalue-9"};
    // The non-ASCII misses are added only to non-ASCII sources, so an ASCII case stays convertible
    // as bytes.
    if (!style.asciiSource)
        misses.insert(misses.end(), {u"\u00A0", u"\u20AC", u"a\u00A0b", u"\U0001F600", u"\u4E2D",
                                     u"\u0120", u"\u8030", u"\uFF11", u"1\uFF0E5"});
    return random.Pick(misses);
}

std::u16string Blanks(Random& random, const Texts& from)
{
    return random.Pick(from);
}

std::u16string RowLine(Random& random, const Style& style, const std::u16string& frame)
{
    // The empty text is listed twice so that rows without leading blanks come more often. \x01,
    // \x0B and \x1F are controls that the reading trims at the ends of a line.
    static const Texts leading{u"",      u"",     u"\t",     u" ",    u"  ",
                               u"\t \t", u"\x01", u"\x0B\t", u"\x1F "};
    // Every separator is blanks and TABs only, so the row keeps exactly two fields.
    static const Texts between{u"\t", u"\t", u" ", u" \t ", u"\t\t", u"   "};
    static const Texts trailing{u"", u"\t", u"\t", u" ", u"\t\x02", u" \t"};
    // The order of the Blanks and Value calls fixes the order of draws, and so what a seed gives.
    return Blanks(random, leading) + frame + Blanks(random, between) + Value(random, style) +
           Blanks(random, trailing);
}

std::u16string OtherLine(Random& random, const Style& style)
{
    // None of two fields: with the marker missing, these are examined too.
    Texts lines{u"",   u"\t \t",   u"x", u"1 2 3", u"\t1\t2\t3\t", u"End of Keyframe Data",
                u"42", u"1 \x01 2"};
    // Lines beyond ASCII only for non-ASCII sources, keeping ASCII cases ASCII.
    if (!style.asciiSource)
        lines.insert(lines.end(), {u"Caf\u00E9 take one", u"\u00A0", u"1\t\u0416\t2"});
    return random.Pick(lines);
}

// A line with a NUL put in somewhere, now and then.
std::u16string WithNul(Random& random, const Style& style, std::u16string line)
{
    // The NUL goes anywhere from before the first unit to after the last; a nulOneIn of 0 never
    // adds one.
    if (style.nulOneIn > 0 && random.OneIn(style.nulOneIn))
        line.insert(size_t(random.Below(int(line.size()) + 1)), 1, u'\0');
    return line;
}

// Every name picked is added to style.names, even one written so that it never matches, so Value
// later picks both names that hit and names that miss.
std::u16string GeneratedMapping(Random& random, Style& style)
{
    Texts names{u"0",  u"1",           u"3",         u"10", u"14",  u"a",   u"A",
                u"lo", u"longvalue-1", u"LONGVALUE", u"x",  u"3.0", u"k=a", u"Remap"};
    if (!style.asciiMapping)
        names.insert(names.end(), {u"\u00A0", u"\u20AC", u"\U0001F600", u"\u4E2D"});
    Texts visemes{u"Rest", u"AH", u"EE", u"", u" X ", u"a=b", u"Etc", u"OO"};
    if (!style.asciiMapping)
        visemes.insert(visemes.end(), {u"\u00E9t\u00E9", u"\u0416", u"\U0001F600"});
    const Texts breaks{u"\r\n", u"\n", u"\r"};
    std::u16string mapping;
    // From 1 to 20 rows, and a name may repeat, so first-match order counts.
    const int rows = 1 + random.Below(20);
    for (int i = 0; i < rows; ++i) {
        const std::u16string& name = random.Pick(names);
        style.names.push_back(name);
        // One row in ten has no "="; one in ten has a blank before the name, and one in ten a
        // blank before "=". By the hand cases, such rows never match. The other seven in ten map
        // the name to a viseme.
        switch (random.Below(10)) {
        case 0:
            mapping += name; // no "=": never matches
            break;
        case 1:
            mapping += u" " + name + u"=never";
            break;
        case 2:
            mapping += name + u" =never";
            break;
        default:
            mapping += name + u"=" + random.Pick(visemes);
            break;
        }
        mapping += random.Pick(breaks);
    }
    // Removes the last unit: an LF or CR goes, and a CR LF is cut to CR, which still ends the row.
    if (random.OneIn(2))
        mapping.pop_back(); // no final break (or a CR LF cut to CR)
    return mapping;
}

// How long the rows run: a few, past kPieceBytes, or past the side-by-side thresholds.
enum class Size { Small, OverAPiece, OverTheHalves };
// Where the marker line lies: wherever the seed says, in the tool's first piece, just short of
// the end of that piece (the rows begin in the next), or beyond it.
enum class Marker { Any, Near, ShortOfAPiece, BeyondAPiece };

// What a generated case must be; the seed decides the rest. For the ints, 1 is yes, 0 no and
// -1 either.
struct Shape
{
    // The length of the text after the marker; Small also leaves the marker near the start.
    Size size = Size::Small;
    int ascii = -1;   // source and mapping all ASCII
    // With -1, frames are converted three times in four.
    int convert = -1; // frames converted
    int fails = -1;   // one unreadable frame among them, or a rejected start frame
    // Any lets Generated choose; any other value also makes sure the case has its marker line.
    Marker marker = Marker::Any;
};

// For -1 the answer is drawn, true n-1 times in n; otherwise it is fixed and no number is drawn,
// so fixing a choice shifts every later draw of the seed.
bool Decide(Random& random, int wanted, int oneIn)
{
    return wanted < 0 ? !random.OneIn(oneIn) : wanted == 1;
}

// All choices come from one Random in a fixed order, so reordering any draw changes every
// generated case; the seed alone does not stand for a case.
Case Generated(quint64 seed, const Shape& shape)
{
    Random random(seed);
    Case c;
    Style style;
    // With -1, the source is ASCII two times in three.
    style.asciiSource = Decide(random, shape.ascii, 3);
    // Forced ASCII when shape.ascii is 1. A non-ASCII source can still have an ASCII mapping.
    style.asciiMapping = shape.ascii == 1 || !random.OneIn(3);
    // One case in four puts a NUL in about one line in fifty.
    style.nulOneIn = random.OneIn(4) ? 50 : 0;
    c.convertFrames = Decide(random, shape.convert, 4);
    // Both separators pass the tool's argument check, so every generated case also goes through
    // the tool.
    c.separator = random.OneIn(2) ? u'.' : u',';
    style.fieldSeparator = std::u16string(1, c.separator);
    // One case in four reads its values as times at one of these rates.
    if (random.OneIn(4)) {
        static const Texts rates{u"24", u"25", u"29.97", u"12.5", u"30", u"100", u"1", u"1000"};
        c.valueFps = random.Pick(rates);
    }
    // One case in four writes the UTF-8 signature into the tool's files.
    c.signature = random.OneIn(4);

    static const Texts starts{u"1",   u"1",    u"",     u"  ",         u"10",
                              u"0",   u"-4",   u"+25",  u"025",        u"$10",
                              u"x1F", u"0x10", u"-$10", u"2000000000", u"-2000000000"};
    static const Texts rejectedStarts{u"abc", u"1.5", u"25 ", u"\t25", u"0x", u"$100000000"};
    // With frames kept only a rejected start frame fails.
    const bool fails =
        shape.fails == 1 || (shape.fails < 0 && random.OneIn(c.convertFrames ? 4 : 20));
    // With frames kept, only a rejected start frame can fail. With frames converted, one failure
    // in five comes from the start frame and the rest from an unreadable row.
    const bool rejectedStart = fails && (!c.convertFrames || random.OneIn(5));
    c.startFrame = rejectedStart ? random.Pick(rejectedStarts) : random.Pick(starts);

    // One case in three uses the default rows, whose names are the text before each "=".
    if (random.OneIn(3)) {
        for (const QString& row : DefaultVisemesMapping())
            style.names.push_back(row.section(u'=', 0, 0).toStdU16String());
    } else {
        c.mapping = GeneratedMapping(random, style);
    }

    // Each kind lists the breaks picked from for every line: only CR LF, only LF, only CR, all
    // three, or mostly CR LF.
    static const std::vector<Texts> breakKinds{
        {u"\r\n"}, {u"\n"}, {u"\r"}, {u"\r\n", u"\n", u"\r"}, {u"\r\n", u"\r\n", u"\n"}};
    style.breaks = random.Pick(breakKinds);
    // U+2029 is not ASCII itself, so it is added only where the source may leave ASCII.
    if (!style.asciiSource && random.OneIn(2))
        style.breaks.push_back(u"\u2029");
    // Every line written this way can get a NUL and ends with a break picked from the style.
    const auto line = [&](const std::u16string& text) {
        c.source += WithNul(random, style, text) + random.Pick(style.breaks);
    };

    // Before the marker: a few lines, or more than a piece of them so that the marker lies
    // beyond the tool's first piece, or just short of a piece so that the rows begin in the next.
    Marker marker = shape.marker;
    // Small cases always keep the marker near the start; larger ones keep it near half the time.
    if (marker == Marker::Any) {
        static const std::vector<Marker> anywhere{Marker::Near, Marker::Near, Marker::ShortOfAPiece,
                                                  Marker::BeyondAPiece};
        marker = shape.size == Size::Small ? Marker::Near : random.Pick(anywhere);
    }
    // Zero to 100 units of lines before the marker, in steps of 20.
    qsizetype before = random.Below(6) * 20;
    // Counts are in UTF-16 units against byte sizes, which agree while the text is ASCII.
    if (marker == Marker::ShortOfAPiece)
        before = kPieceBytes - 200;
    else if (marker == Marker::BeyondAPiece)
        before = kPieceBytes + random.Below(1000);
    line(u"Keyframe Data");
    // The loop ends once the length is reached, so the marker starts up to one line past it.
    while (qsizetype(c.source.size()) < before)
        line(random.OneIn(2) ? u"\tUnits Per Second\t24\t" : OtherLine(random, style));

    // Only LF breaks and no NULs go in here, so the length of every line up to the end of the
    // piece is known.
    if (marker == Marker::ShortOfAPiece) {
        // A piece ends at its last LF: here with the marker line or the line after it, so that
        // the rows begin in the second piece.
        const std::u16string markerLine = u"Time Remap" + Text(random.OneIn(2) ? "\n" : "\r\n");
        const std::u16string next = random.OneIn(2) ? u"" : u"\tFrame\tseconds\t\n";
        // The x line and its LF fill what the marker line and the line after it leave. After this
        // the source is exactly kPieceBytes units long, its last unit an LF.
        const qsizetype filler =
            kPieceBytes - qsizetype(c.source.size() + markerLine.size() + next.size()) - 1;
        c.source += std::u16string(size_t(filler), u'x') + u"\n" + markerLine + next;
        // The line after the marker then starts the second piece, through line() like any other.
        if (next.empty())
            line(u"\tFrame\tseconds\t");
    } else {
        // A case that must not fail has its marker line.
        switch (shape.marker != Marker::Any || shape.fails == 0 ? 2 + random.Below(10)
                                                                : random.Below(12)) {
        case 0: // no marker: the rows begin at line 1
            // Without a marker, conversion is kept on half as often unless shape.convert forces
            // it.
            c.convertFrames = shape.convert == 1 || (c.convertFrames && random.OneIn(2));
            break;
        case 1: // no marker, but a row of two words that fails when frames are converted
            c.convertFrames = shape.convert == 1 || (c.convertFrames && random.OneIn(2));
            line(random.OneIn(2) ? u" Time Remap" : u"Time  Remap");
            break;
        case 2:
            line(u"TIME remap");
            break;
        default:
            line(u"Time Remap");
            break;
        }
        // The line after the marker is never converted, so it may be a row of any form.
        line(random.OneIn(3) ? RowLine(random, style, FrameField(random, style))
                             : u"\tFrame\tseconds\t");
    }

    // The rows stop once both counts are reached: at least this many rows, and at least this many
    // characters after the marker.
    qsizetype characters = 0, rows = 0;
    switch (shape.size) {
    case Size::Small:
        rows = random.Below(40);
        break;
    case Size::OverAPiece:
        // Between one and one and a half pieces of rows.
        characters = kPieceBytes + random.Below(int(kPieceBytes) / 2);
        break;
    case Size::OverTheHalves:
        // The tool's halves: from kSideBySideBytes after the piece where the rows begin.
        characters = std::max(kSideBySideCharacters, kSideBySideBytes + kPieceBytes) +
                     kPieceBytes / 4 + random.Below(10000);
        // Enough rows for the side-by-side conversion as well as enough characters.
        rows = kSideBySideRows + random.Below(3000);
        break;
    }
    const qsizetype first = qsizetype(c.source.size());
    // A failure that is not a rejected start frame becomes one unreadable frame, and only when
    // frames are converted.
    const bool oneUnreadable = fails && c.convertFrames && !rejectedStart;
    // A position drawn within the rows' expected span: the characters, plus twelve units for each
    // row. The max of 1 keeps the modulo away from zero when a Small case draws no rows.
    const qsizetype unreadableAt =
        first + qsizetype(random.Next() % quint64(std::max<qsizetype>(1, characters + rows * 12)));
    bool unreadableWritten = false;
    // The first row at or past that position is the one made unreadable.
    for (qsizetype row = 0; row < rows || qsizetype(c.source.size()) - first < characters; ++row) {
        // One line in nine is not a row, so that lines passed over occur among the rows.
        if (random.OneIn(9)) {
            line(OtherLine(random, style));
            continue;
        }
        std::u16string frame = FrameField(random, style);
        // With frames kept, one field in ten is a text that would fail if converted, and it must
        // be copied unchanged.
        if (!c.convertFrames && random.OneIn(10))
            frame = UnreadableFrame(random, style); // copied as it stands
        if (oneUnreadable && !unreadableWritten && qsizetype(c.source.size()) >= unreadableAt) {
            frame = UnreadableFrame(random, style);
            unreadableWritten = true;
        }
        line(RowLine(random, style, frame));
    }
    // In half the cases every trailing break goes, empty last lines included, so the last row must
    // be kept without one.
    if (random.OneIn(2)) { // the last row without a break
        while (!c.source.empty() && (c.source.back() == u'\n' || c.source.back() == u'\r' ||
                                     c.source.back() == u'\u2029'))
            c.source.pop_back();
    }
    return c;
}

} // namespace

// Two data-driven tests: the hand cases and the generated ones. Each row carries an index into a
// static vector.
class ReferenceTest : public QObject
{
    Q_OBJECT

private slots:
    void handCases_data();
    void handCases();
    void generated_data();
    void generated();
};

void ReferenceTest::handCases_data()
{
    // One row per hand case, named by its name, carrying only its index.
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < HandCases().size(); ++i)
        QTest::newRow(HandCases()[i].name) << int(i);
}

void ReferenceTest::handCases()
{
    // The model is checked against the hand-written outcome first, so a wrong model is reported as
    // such and not as a fault of the product.
    QFETCH(int, index);
    const HandCase& hand = HandCases()[size_t(index)];
    // The model itself against the rules, then the product against the model.
    const QString model =
        Difference(OutcomeOf(hand.expect), reference::Export(ModelInput(hand.input)));
    QVERIFY2(model.isEmpty(), qPrintable(QStringLiteral("model: ") + model));
    CheckAllWays(hand.input);
}

namespace {
// A generated case is its name, its seed and its Shape; the case itself is rebuilt from these when
// the test runs.
struct GeneratedCase
{
    std::string name;
    quint64 seed;
    Shape shape;
};

const std::vector<GeneratedCase>& GeneratedCases()
{
    // Sixty small cases with every choice left to the seed, then cases whose Shape forces the size
    // and conditions named.
    static const std::vector<GeneratedCase> cases = [] {
        std::vector<GeneratedCase> all;
        for (quint64 seed = 1; seed <= 60; ++seed)
            all.push_back({"small, seed " + std::to_string(seed), seed, {}});
        const auto add = [&all](const char* name, quint64 seed, Shape shape) {
            all.push_back({name, seed, shape});
        };
        // The tool reads an ASCII file in pieces when its marker line lies in the first one.
        const Size piece = Size::OverAPiece;
        // A Shape's fields here are size, ascii, convert, fails and marker, in that order.
        add("over a piece, ASCII", 101, {piece, 1, 1, 0, Marker::Near});
        add("over a piece, ASCII, rows begin in the second piece", 102,
            {piece, 1, 1, 0, Marker::ShortOfAPiece});
        add("over a piece, ASCII, marker beyond the first piece", 103,
            {piece, 1, 1, 0, Marker::BeyondAPiece});
        add("over a piece, ASCII, frames kept", 104, {piece, 1, 0, 0, Marker::Any});
        add("over a piece, ASCII, one unreadable frame", 105, {piece, 1, 1, 1, Marker::Any});
        add("over a piece, beyond ASCII", 106, {piece, 0, 1, 0, Marker::Any});
        // Same shape as seed 102, another seed, so the rows begin in the second piece with other
        // texts and breaks.
        add("over a piece, ASCII, rows begin in the second piece", 109,
            {piece, 1, 1, 0, Marker::ShortOfAPiece});
        add("over a piece, ASCII, rows begin in the second piece", 110,
            {piece, 1, 0, 0, Marker::ShortOfAPiece});
        // Only the size is set; ASCII, conversion, failure and marker are left to the seed.
        add("over a piece, any", 107, {piece});
        add("over a piece, any", 108, {piece});
        // Texts broken and rows converted in two halves; the tool's halves of a file.
        const Size halves = Size::OverTheHalves;
        // Texts past the side-by-side thresholds, so rows are converted in two halves.
        add("over the halves, ASCII", 201, {halves, 1, 1, 0, Marker::Near});
        add("over the halves, ASCII, frames kept", 202, {halves, 1, 0, 0, Marker::Near});
        add("over the halves, ASCII, marker beyond the first piece", 203,
            {halves, 1, 1, 0, Marker::BeyondAPiece});
        add("over the halves, ASCII, one unreadable frame", 204, {halves, 1, 1, 1, Marker::Near});
        add("over the halves, beyond ASCII", 205, {halves, 0, 1, 0, Marker::Any});
        add("over the halves, beyond ASCII, frames kept", 206, {halves, 0, 0, 0, Marker::Any});
        return all;
    }();
    return cases;
}
} // namespace

void ReferenceTest::generated_data()
{
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < GeneratedCases().size(); ++i)
        QTest::addRow("%s (%zu)", GeneratedCases()[i].name.c_str(), i) << int(i);
}

void ReferenceTest::generated()
{
    QFETCH(int, index);
    const GeneratedCase& generated = GeneratedCases()[size_t(index)];
    // The case is generated only here, so a large text exists only while its own row runs.
    CheckAllWays(Generated(generated.seed, generated.shape));
}

// QTest's main without a GUI application, since every way under test runs without windows.
QTEST_GUILESS_MAIN(ReferenceTest)
#include "tst_reference.moc"
