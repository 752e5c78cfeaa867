// The texts of the check: each kind's message, in the words of the surface that shows it, and
// the summary line.

#include "convert/Diagnostics.h"

namespace {

// A control of the window and the option of the command line that set the same thing.
struct Setting
{
    // The window's wording, a null-terminated UTF-16 literal that In reads up to its terminator.
    const char16_t* window;
    // The same setting as the command line names it; a message puts it where the window's label
    // would go.
    const char16_t* commandLine;

    // Any surface other than Window gets the command-line wording, so one message reads "Raise the
    // start frame." in the window and "Raise --start." on the command line.
    QString In(Surface surface) const
    {
        return QString::fromUtf16(surface == Surface::Window ? window : commandLine);
    }
};

// Names what a value is missing from; kMappingLines names where the user adds the line.
constexpr Setting kMapping{u"Visemes Match", u"the mapping"};
// Where the user changes the mapping's lines: a preset's are fixed.
constexpr Setting kMappingLines{u"Visemes Match", u"a mapping file given with --mapping"};
constexpr Setting kStartFrame{u"the start frame", u"--start"};
// Both texts finish a sentence after "To round the frames,", so each is worded as an instruction.
constexpr Setting kTurnOnConvert{u"turn on Convert Frame No. to Integer",
                                 u"leave out --keep-frames"};
// Offered only when an unmapped value reads as a number with a fraction and no value rate is set.
constexpr Setting kValueTimes{u"turn on \"Values are times at\" on the Options tab",
                              u"give --value-fps with their frames per second"};
constexpr Setting kPrestonBlairPreset{u"Mapping > Presets", u"--preset preston-blair"};
// kGiveFrameRate points to the tab for a rate still to be given; kGivenFrameRate names the box
// alone, in a message about a rate already in use.
constexpr Setting kGiveFrameRate{u"the Frame rate box on the Options tab", u"--frame-rate"};
constexpr Setting kGivenFrameRate{u"the Frame rate box", u"--frame-rate"};
constexpr Setting kTidy{u"Tidy for importers", u"--tidy"};

// A whole sentence with its own full stop: a message puts it after a colon and starts its next
// sentence right after it, e.g. "'x' is not a frame number: the export stops with ... writes no
// file. Correct the frame, or remove the row."
const QString kStops =
    QStringLiteral("the export stops with \"Error Source!\" and writes no file.");

} // namespace

// Builds one diagnostic's message from the fields that CheckState fills for its kind (text,
// frameText, viseme, valueFrame, count); each case reads only what its kind sets, and context
// picks the wording of the settings it names and, for decimal frames, the importer.
QString Diagnostic::Message(const MessageContext& context) const
{
    const Surface surface = context.surface;
    switch (kind) {
    // frameText is the rounded number with the switch on and the field as written without it;
    // viseme stays empty when the value had no mapping line.
    case DiagnosticKind::Written:
        return QStringLiteral("Written as \"%1 %2\".").arg(frameText, viseme);
    case DiagnosticKind::BeforeRows:
        return QStringLiteral("Above the Time Remap line: not converted.");
    case DiagnosticKind::MarkerLine:
        return QStringLiteral("The Time Remap line: rows start on the second line below it.");
    case DiagnosticKind::AfterMarker:
        return QStringLiteral("Right after the Time Remap line: never converted. Start the rows "
                              "on the next line.");
    case DiagnosticKind::FirstLine:
        return QStringLiteral("Line 1 is never converted when there is no Time Remap line. Put "
                              "a Time Remap line above the rows.");
    // count is the field count from Skipped; a line with no fields becomes BlankLine there, so any
    // count but 1 reaches here as three or more.
    case DiagnosticKind::NotTwoFields:
        return QStringLiteral("%1, not two: not converted. A row is a frame and a value "
                              "separated by TABs or blanks.")
            .arg(count == 1 ? QStringLiteral("One field") : QStringLiteral("Three or more fields"));
    case DiagnosticKind::BlankLine:
        return QStringLiteral("Blank: not converted.");
    case DiagnosticKind::UnreadableFrame:
        // No setting makes a number of it: the frame itself is to be mended.
        return QStringLiteral("'%1' is not a frame number: %2 Correct the frame, or remove the "
                              "row.")
            .arg(text, kStops);
    case DiagnosticKind::FrameOutOfRange:
        return QStringLiteral("Frame '%1' with the start frame lies beyond the 32-bit range: "
                              "%2 Correct the frame or %3.")
            .arg(text, kStops, kStartFrame.In(surface));
    case DiagnosticKind::StartFrameRejected:
        return text;
    // valueFrame is filled only when values are times at a given rate and their frame was found;
    // the line to add then uses that frame as its value, e.g. "12=<viseme>".
    case DiagnosticKind::UnmappedValue:
        if (!valueFrame.isEmpty())
            return QStringLiteral("Value '%1' is the time of frame %2, which is not in %3: an "
                                  "empty viseme is written. Add a line \"%2=<viseme>\" to %4.")
                .arg(text, valueFrame, kMapping.In(surface), kMappingLines.In(surface));
        // The multi-argument arg fills every marker in one pass, so %1 serves twice and a quoted
        // value holding "%2" is not taken for a marker.
        return QStringLiteral("Value '%1' is not in %2: an empty viseme is written. Add a line "
                              "\"%1=<viseme>\" to %3.%4")
            .arg(text, kMapping.In(surface), kMappingLines.In(surface),
                 valueLooksLikeTime ? QStringLiteral(" If the values are times in seconds, %1.")
                                          .arg(kValueTimes.In(surface))
                                    : QString());
    case DiagnosticKind::FrameBelowOne:
        return QStringLiteral("Frame %1 is below 1: importers may drop it. Raise %2.")
            .arg(frameText, kStartFrame.In(surface));
    // text is the earlier record's frame as that record has it, and count that record's 1-based
    // line.
    case DiagnosticKind::FrameNotRising:
        return QStringLiteral("Frame %1 is not above frame %2 of line %3: importers hold each "
                              "viseme until the next frame, so one is lost. Put the rows in the "
                              "order of their frames.")
            .arg(frameText, text, QString::number(count));
    case DiagnosticKind::DecimalFrame:
        if (context.target == ImportTarget::Blender)
            return QStringLiteral("Frame '%1' is not a whole number: Blender's importer stops at "
                                  "a decimal frame and imports nothing. To round the frames, "
                                  "%2.")
                .arg(text, kTurnOnConvert.In(surface));
        return QStringLiteral("Frame '%1' is not a whole number: importers that place keys on "
                              "whole frames may drop or move it. To round the frames, %2.")
            .arg(text, kTurnOnConvert.In(surface));
    case DiagnosticKind::VisemeSeparator:
        return QStringLiteral("Viseme '%1' holds a blank or TAB: importers end the name there. "
                              "Remove it in %2.")
            .arg(text, kMappingLines.In(surface));
    // count tells the frame part from the viseme part, but both get the same message.
    case DiagnosticKind::Unencodable:
        return QStringLiteral("'%1' holds a character that the system code page lacks: the file "
                              "gets a substitute. Use other characters.")
            .arg(text);
    case DiagnosticKind::NoMarker:
        return QStringLiteral("No Time Remap line: rows are read from line 2 on.");
    case DiagnosticKind::NoRows:
        return QStringLiteral("No rows: the file holds only the header line. Paste rows of a "
                              "frame and a value below a Time Remap line.");
    case DiagnosticKind::MappingWithoutSign:
        return QStringLiteral("No \"=\" on this line: it never matches. Write it as "
                              "value=viseme.");
    case DiagnosticKind::VisemeCaseVariant:
        return QStringLiteral("Viseme '%1' differs from '%2' of line %3 only in case: Blender's "
                              "importer needs a shape key for each. Write both alike if they "
                              "are one mouth.")
            .arg(text, viseme, QString::number(count));
    case DiagnosticKind::NotPrestonBlair:
        return QStringLiteral("Viseme '%1' is none of the ten Preston Blair mouths: OpenToonz "
                              "passes over this line. Use rest, AI, E, O, U, FV, L, MBP, WQ or "
                              "etc (%2).")
            .arg(text, kPrestonBlairPreset.In(surface));
    case DiagnosticKind::SecondKeyAtOne:
        return QStringLiteral("The second record lies at frame %1, 1 or lower: OpenToonz "
                              "applies nothing then. Raise %2.")
            .arg(frameText, kStartFrame.In(surface));
    case DiagnosticKind::RoundedFrame:
        return QStringLiteral(u"Frame %1 \u2192 %2, halves to even.").arg(text, frameText);
    // Here viseme holds the earlier record's quoted frame field and count its line, so the
    // arguments run earlier field, earlier line, this field, shared frame.
    case DiagnosticKind::RoundedTogether:
        return QStringLiteral("Frames %1 of line %2 and %3 both round to frame %4 (to the "
                              "nearest whole number, halves to even): importers keep one of the "
                              "two. Correct one of the frames.")
            .arg(viseme, QString::number(count), text, frameText);
    // A positive count is the line of "Units Per Second" the rate was read from; zero means the
    // rate came from the setting.
    case DiagnosticKind::FrameRateInUse:
        return count > 0 ? QStringLiteral("Times in seconds at %1 frames per second, from line "
                                          "%2 (\"Units Per Second\").")
                               .arg(text)
                               .arg(count)
                         : QStringLiteral("Times in seconds at %1 frames per second, as given "
                                          "by %2.")
                               .arg(text, kGivenFrameRate.In(surface));
    // A positive count names the line whose rate lies outside 1 to 1000; zero means no such line
    // was found.
    case DiagnosticKind::NoFrameRate:
        return (count > 0 ? QStringLiteral("\"Units Per Second\" on line %1 is no frame rate "
                                           "from 1 to 1000, ")
                                .arg(count)
                          : QStringLiteral("No \"Units Per Second\" line above the Time Remap "
                                           "line, ")) +
               QStringLiteral("and none is given: the times in seconds cannot be written. Give "
                              "the frame rate with %1.")
                   .arg(kGiveFrameRate.In(surface));
    case DiagnosticKind::TidySharedFrame:
        return QStringLiteral("Tidied away: a later record has frame %1 too, and importers keep "
                              "one key per frame.")
            .arg(frameText);
    case DiagnosticKind::TidyOpeningRest:
        return QStringLiteral("Tidied: a rest \"%1\" at frame 1 goes before the first record, "
                              "so that importers start from it.")
            .arg(viseme);
    case DiagnosticKind::TidyClosingRest:
        return QStringLiteral("Tidied: a closing rest \"%1\" at frame %2 follows the last "
                              "record, which importers would otherwise hold for one frame "
                              "only.")
            .arg(viseme, frameText);
    case DiagnosticKind::NoRestRow:
        return QStringLiteral("No line for value 0, the rest: %1 adds no opening or closing "
                              "rest. Add a line \"0=<rest viseme>\" to %2.")
            .arg(kTidy.In(surface), kMappingLines.In(surface));
    case DiagnosticKind::FrameNotANumber:
        return QStringLiteral("'%1' is not a number: times in seconds and tidying need one, so "
                              "%2 Correct the frame.")
            .arg(text, kStops);
    }
    // Reached only for a kind value that no case names; the caller then gets an empty message.
    return {};
}

// Joins the counts into one line such as "1,234 records, 2 warnings, 0 failures", with notes added
// only when there are some.
QString FormatSummary(const DiagnosticsSummary& summary, QChar groupSeparator)
{
    const auto counted = [groupSeparator](qsizetype n, const char* one, const char* many) {
        QString digits = QString::number(n);
        // Inserts the separator every three digits from the right and stops before the first digit
        // or the sign: 1234567 gets inserts at 4 then 1, "1,234,567"; -1234 gives "-1,234"; -123
        // gets none since its first position, 1, is not above 1.
        for (qsizetype at = digits.size() - 3; at > (digits.front() == u'-' ? 1 : 0); at -= 3)
            digits.insert(at, groupSeparator);
        // Only exactly 1 takes the singular word, so zero reads "0 warnings".
        return digits + u' ' + QLatin1StringView(n == 1 ? one : many);
    };
    QString line = counted(summary.records, "record", "records") + QStringLiteral(", ") +
                   counted(summary.warnings, "warning", "warnings") + QStringLiteral(", ") +
                   counted(summary.failures, "failure", "failures");
    // Records, warnings and failures are always shown, even at zero; notes appear only when
    // positive.
    if (summary.notes > 0)
        line += QStringLiteral(", ") + counted(summary.notes, "note", "notes");
    return line;
}
