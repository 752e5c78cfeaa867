/*
 * Runs the orvalen-convert command line: Parse turns the arguments into a Parsed request, checking
 * every option and file name and returning at the first problem as a usage error, and
 * RunConvertTool then prints help, the version or the usage error, or runs the export or the
 * check. With --output-dir, ParseSources turns the files into two lists of equal length, sources
 * and the outputs they are written to, which Export and Check walk together. Both the export and
 * the check read the start frame before any file, so a rejected one ends with kStartFrameRejected;
 * any other failure is told on the error stream by RunOrTell as "Error Source!" and one line.
 */
#include "ConvertTool.h"
#include "CheckReport.h"
#include "ToolFiles.h"

#include "convert/Diagnostics.h"
#include "convert/ErrorBoxText.h"
#include "convert/FormatDiagnostics.h"
#include "convert/FormatSettings.h"
#include "convert/ImportTargets.h"
#include "convert/ImporterFormats.h"
#include "convert/MappingPresets.h"
#include "convert/StartFrame.h"
#include "convert/StreamedCheck.h"
#include "convert/TimeRemapExport.h"
#include "platform/InputFiles.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <exception>
#include <optional>
#include <utility>

namespace {

// Put first among the arguments given to the parser, and used in the usage, help and version
// texts.
constexpr char kProgram[] = "orvalen-convert";

// The parsed command line; every option not given keeps the default set here.
struct ToolOptions
{
    QString start = QStringLiteral("1");
    bool keepFrames = false;
    std::optional<QString> mappingFile;
    QString preset = QStringLiteral("default"); // the mapping when no file is given
    // Read from the system locale each time a ToolOptions is made.
    QChar decimalSeparator = FormatSettings::FromSystemLocale().decimalSeparator;
    std::optional<ValueFps> valueFps;
    bool check = false;
    ImportTarget target = ImportTarget::Generic;
    bool verbose = false;
    bool json = false;
    bool quiet = false;
    ExportFormat format = ExportFormat::Moho;
    std::optional<ExactNumber> frameRate;
    bool tidy = false;
    std::optional<QString> outputDir;
    QString source;
    QString output; // empty with --check when not given
    // Tells OUTPUT left out apart from OUTPUT given as an empty argument, since output is empty in
    // both cases.
    bool outputGiven = false;
    // With --output-dir: each SOURCE, written to the output of the same index.
    QStringList sources;
    // Same index as in sources.
    QStringList outputs;
    platform::RunFiles files; // the sources and the mapping file, which no output replaces
};

QString Usage()
{
    // arg fills every "%1" of the text, so each of the four lines names the program.
    return QStringLiteral("Usage: %1 [options] SOURCE OUTPUT\n"
                          "       %1 [options] --output-dir DIR SOURCE...\n"
                          "       %1 --check [options] SOURCE [OUTPUT]\n"
                          "       %1 --check [options] --output-dir DIR SOURCE...\n")
        .arg(QLatin1StringView(kProgram));
}

// Each item's id, in list order, joined by ", ".
template <class Info> QString Ids(const std::vector<Info>& list)
{
    QStringList ids;
    for (const Info& info : list)
        ids << info.id;
    return ids.join(QStringLiteral(", "));
}

QString PresetIds()
{
    return Ids(MappingPresets());
}

QString TargetIds()
{
    return Ids(ImportTargets());
}

// The options as QCommandLineParser takes them; their texts are the --help page.
struct ToolParser
{
    ToolParser()
    {
        parser.setApplicationDescription(
            QStringLiteral("Converts the Time Remap keyframe text in SOURCE into the switch "
                           "data file\nOUTPUT as File > Export > Moho for Blender does (or into "
                           "a TSV or JSON file\nof times with --format), or with --check checks "
                           "it."));
        // help and version are plain options here: Parse tests them with isSet and RunConvertTool
        // prints their texts, so the parser does not print them itself.
        parser.addOptions({start, keepFrames, mapping, preset, decimalSeparator, valueFps, format,
                           frameRate, tidy, outputDir, check, target, verbose, json, quiet, help,
                           version});
        // These name the positional arguments in the help text; parse takes any number of them,
        // and Parse counts them.
        parser.addPositionalArgument(
            QStringLiteral("SOURCE"),
            QStringLiteral("The keyframe text, UTF-8; \"-\" reads standard input."));
        parser.addPositionalArgument(
            QStringLiteral("OUTPUT"),
            QStringLiteral("The file to write, replaced once it is whole; \"-\" writes standard "
                           "output."));
    }

    // The --help page: the usage lines, then Qt's list of options and arguments.
    QString HelpText() const
    {
        QString text = parser.helpText();
        text.remove(0, text.indexOf(u'\n') + 1); // Qt's usage line, which knows no program name
        // Usage lines take the place of the line removed, followed by the rest of Qt's text.
        return Usage() + u'\n' + text +
               QStringLiteral("\nOptions come before or after the files; \"--\" ends them, for a "
                              "file whose name\nbegins with \"-\": %1 -- -keys.txt out.dat\n")
                   .arg(QLatin1StringView(kProgram)) +
               QStringLiteral("\nExit status: 0 the file is written (with --check: it would be), "
                              "1 a row or a\nfile fails (\"Error Source!\" and the reason on "
                              "standard error), 2 the start\nframe is rejected, 64 a usage "
                              "error.\n");
    }

    // Declared before the options; the constructor body adds the options after all members are
    // built.
    QCommandLineParser parser;
    // Kept as text and read by ReadStartOffset only when the export or the check runs.
    const QCommandLineOption start{
        QStringLiteral("start"),
        QStringLiteral("The Start Frame: frame 1 becomes TEXT (default 1). A TEXT that begins "
                       "with \"-\" is a value too: --start -4 or --start=-4."),
        QStringLiteral("TEXT")};
    const QCommandLineOption keepFrames{
        QStringLiteral("keep-frames"),
        QStringLiteral("Convert Frame No. to Integer off: frame numbers are copied as they are "
                       "and --start is unused.")};
    const QCommandLineOption mapping{
        QStringLiteral("mapping"),
        QStringLiteral("The Visemes Match lines, one \"value=viseme\" a line, UTF-8; \"-\" reads "
                       "standard input."),
        QStringLiteral("FILE")};
    const QCommandLineOption preset{
        QStringLiteral("preset"),
        QStringLiteral("A mouth set as the mapping, instead of --mapping: %1 (default: the "
                       "fifteen default rows).")
            .arg(PresetIds()),
        QStringLiteral("NAME")};
    const QCommandLineOption decimalSeparator{
        QStringLiteral("decimal-separator"),
        QStringLiteral("The decimal separator of frame numbers (default: the locale's). One "
                       "character, not a digit, a sign, e, E, a blank or a TAB."),
        QStringLiteral("C")};
    // The limits in the help text are the same constants Parse names in its usage errors.
    const QCommandLineOption valueFps{
        QStringLiteral("value-fps"),
        QStringLiteral("The values are times in seconds at N frames per second (%1 to %2, such "
                       "as 24 or 29.97): each is looked up as the frame it stands for.")
            .arg(kLeastValueFps)
            .arg(kMostValueFps),
        QStringLiteral("N")};
    const QCommandLineOption format{
        QStringLiteral("format"),
        QStringLiteral("The file to write: moho (the default, the Moho switch file), tsv (one "
                       "\"SECONDS<TAB>VISEME\" line per key) or json (mouth cues in seconds)."),
        QStringLiteral("NAME")};
    const QCommandLineOption frameRate{
        QStringLiteral("frame-rate"),
        QStringLiteral("The frames per second that make the times of tsv and json (%1 to %2, "
                       "such as 24 or 29.97); without it, the source's \"Units Per Second\" "
                       "line.")
            .arg(kLeastFrameRate)
            .arg(kMostFrameRate),
        QStringLiteral("N")};
    const QCommandLineOption tidy{
        QStringLiteral("tidy"),
        QStringLiteral("Tidy for importers: one key per frame (the last), a rest (the viseme of "
                       "value 0) at frame 1 when the keys start later and one frame after the "
                       "last key.")};
    const QCommandLineOption outputDir{
        QStringLiteral("output-dir"),
        QStringLiteral("Convert each SOURCE to DIR/NAME.dat, .tsv or .json (NAME: its file name "
                       "without the last extension); with --check, check each one."),
        QStringLiteral("DIR")};
    const QCommandLineOption check{
        QStringLiteral("check"),
        QStringLiteral("Write nothing: print what the export does with each line and what "
                       "importers may stumble on, \"SOURCE:LINE: severity: message\", then a "
                       "summary line. OUTPUT may be left out.")};
    const QCommandLineOption target{
        QStringLiteral("target"),
        QStringLiteral("With --check: add the rules of the program that will read the file: "
                       "%1 (default: generic, no program in particular).")
            .arg(TargetIds()),
        QStringLiteral("NAME")};
    const QCommandLineOption verbose{
        QStringLiteral("verbose"),
        QStringLiteral("With --check: print also each line written or passed over.")};
    const QCommandLineOption json{
        QStringLiteral("json"),
        QStringLiteral("With --check: print JSON Lines, an object per diagnostic, then one with "
                       "the summary.")};
    const QCommandLineOption quiet{
        QStringLiteral("quiet"),
        QStringLiteral("With --check: print nothing; the exit status tells. (The export prints "
                       "only on failure in any case.)")};
    // Two names, "-h" and "--help".
    const QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Print this help and exit.")};
    const QCommandLineOption version{QStringLiteral("version"),
                                     QStringLiteral("Print the version and exit.")};
};

// Only Run uses the options; the three others end the tool at once.
enum class Request { Run, Help, Version, UsageError };

struct Parsed
{
    Request request = Request::Run;
    ToolOptions options;
    QString problem; // for a usage error: what is wrong
};

// An argument as text, where it is no file name: bytes that are no UTF-8 are read as U+FFFD,
// as the text of a file is; a leading U+FEFF stays, as every other character.
QString AsText(const QString& argument)
{
    // MessageBytes gives the argument back as its bytes; with ConvertInitialBom a leading byte
    // order mark is kept as a character instead of being dropped, and Stateless keeps no partial
    // sequence for a later call.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                       QStringConverter::Flag::Stateless);
    return decoder.decode(MessageBytes(argument));
}

Parsed UsageError(const QString& problem)
{
    // Only request and problem are set; the options keep their defaults and are not used.
    Parsed parsed;
    parsed.request = Request::UsageError;
    parsed.problem = problem;
    return parsed;
}

// --format, --frame-rate, --tidy and --output-dir; a usage error, or nothing.
std::optional<Parsed> ParseFormatOptions(const ToolParser& tool, ToolOptions& options)
{
    const QCommandLineParser& parser = tool.parser;
    if (parser.isSet(tool.format)) {
        const QString id = parser.value(tool.format);
        // An unknown name gives a usage error listing the three that exist.
        const std::optional<ExportFormat> format = ExportFormatById(id);
        if (!format)
            return UsageError(QStringLiteral("--format \"%1\": there is no such format; give "
                                             "moho, tsv or json.")
                                  .arg(id));
        options.format = *format;
    }
    if (parser.isSet(tool.frameRate)) {
        const QString value = parser.value(tool.frameRate);
        // No value when the text is not taken; the message then states the range and the number of
        // decimals accepted.
        options.frameRate = ReadFrameRate(value);
        if (!options.frameRate)
            return UsageError(QStringLiteral("--frame-rate \"%1\": give the frames per second, "
                                             "a number from %2 to %3 with at most %4 decimals "
                                             "after a full stop, such as 24 or 29.97.")
                                  .arg(value)
                                  .arg(kLeastFrameRate)
                                  .arg(kMostFrameRate)
                                  .arg(ExactNumber::kMostDivisorFractionDigits));
    }
    options.tidy = parser.isSet(tool.tidy);
    if (parser.isSet(tool.outputDir)) {
        options.outputDir = parser.value(tool.outputDir);
        // Checked when parsing, before anything is read: a path to a file gives "it is no folder",
        // one to nothing gives "there is no such folder".
        const QFileInfo dir(*options.outputDir);
        if (!dir.isDir())
            return UsageError(QStringLiteral("--output-dir \"%1\": %2; give a folder that "
                                             "exists.")
                                  .arg(*options.outputDir,
                                       dir.exists() ? QStringLiteral("it is no folder")
                                                    : QStringLiteral("there is no such folder")));
    }
    // No usage error: options have been updated in place.
    return std::nullopt;
}

// The run's inputs (SOURCE or the sources of --output-dir, then the mapping) made known to its
// files, so that no output replaces one and standard input is read once.
Parsed WithRunInputs(Parsed parsed)
{
    ToolOptions& options = parsed.options;
    // Without --output-dir, sources is empty and the single SOURCE is the only input.
    const QStringList sources =
        options.sources.isEmpty() ? QStringList{options.source} : options.sources;
    try {
        for (const QString& source : sources)
            options.files.AddInput(QStringLiteral("source"), source);
        if (options.mappingFile)
            options.files.AddInput(QStringLiteral("mapping"), *options.mappingFile);
    } catch (const platform::StandardInputTwice&) {
        return UsageError(QStringLiteral("SOURCE and --mapping cannot both read standard "
                                         "input."));
    }
    // Returned with its files filled in; the Parsed value is moved in and back out.
    return parsed;
}

// The SOURCEs of --output-dir and the files they are written to.
Parsed ParseSources(const QStringList& files, Parsed parsed)
{
    ToolOptions& options = parsed.options;
    // At least one SOURCE must follow; the folder itself was taken by --output-dir.
    if (files.isEmpty())
        return UsageError(QStringLiteral("SOURCE is missing: give the files to convert after "
                                         "the folder of --output-dir."));
#ifdef Q_OS_WIN
    // On Windows names are compared without case, as its file systems take "Take.dat" and
    // "take.dat" for one file.
    constexpr Qt::CaseSensitivity kNames = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity kNames = Qt::CaseSensitive;
#endif
    const QString extension = ExportFormatOf(options.format).extension;
    for (const QString& source : files) {
        // Standard input has no file name to derive an output name from.
        if (source == kStandardStream)
            return UsageError(QStringLiteral("\"-\" (standard input) has no name to write under "
                                             "--output-dir; save it to a file first."));
        const QFileInfo file(source);
        // Only the last extension goes: "take.v2.txt" gives "take.v2". For ".txt" the base name is
        // empty, so the whole name stays and the output is DIR/.txt plus the format's extension.
        QString name = file.completeBaseName();
        if (name.isEmpty())
            name = file.fileName();
        // The format's extension is appended after a dot: with DIR "out" and the source
        // "a/take.txt", a format whose extension is "dat" gives "out/take.dat".
        const QString output = *options.outputDir + u'/' + name + u'.' + extension;
        // Each output is compared with the earlier ones; "a/take.txt" and "b/take.txt" both give
        // DIR/take.dat, and the usage error names both sources, found at the same index i.
        for (qsizetype i = 0; i < options.outputs.size(); ++i) {
            if (options.outputs[i].compare(output, kNames) == 0)
                return UsageError(QStringLiteral("\"%1\" and \"%2\" would both be written to "
                                                 "\"%3\"; convert them in two runs or rename "
                                                 "one.")
                                      .arg(options.sources[i], source, output));
        }
        options.sources << source;
        options.outputs << output;
    }
    // A source named as its own output (take.dat into its own folder) would be replaced by
    // its conversion. (One named as another's output is also its own: the names would clash.)
    QStringList sources;
    for (const QString& source : options.sources)
        sources << QFileInfo(source).canonicalFilePath();
    for (qsizetype i = 0; i < options.outputs.size(); ++i) {
        const QString output = QFileInfo(options.outputs[i]).canonicalFilePath();
        // An output not yet made has an empty canonical path; without the isEmpty test it would
        // match a source that does not exist, whose canonical path is empty too.
        const qsizetype source = output.isEmpty() ? -1 : sources.indexOf(output);
        if (source >= 0)
            return UsageError(QStringLiteral("\"%1\" would be written over the SOURCE \"%2\"; "
                                             "give another folder to --output-dir.")
                                  .arg(options.outputs[i], options.sources[source]));
        // The same test against the mapping file, when there is one.
        if (!output.isEmpty() && options.mappingFile &&
            output == QFileInfo(*options.mappingFile).canonicalFilePath())
            return UsageError(QStringLiteral("\"%1\" would be written over the mapping \"%2\"; "
                                             "give another folder to --output-dir.")
                                  .arg(options.outputs[i], *options.mappingFile));
    }
    // The inputs are registered only once every name has passed.
    return WithRunInputs(std::move(parsed));
}

Parsed Parse(ToolParser& tool, const QStringList& arguments)
{
    QCommandLineParser& parser = tool.parser;
    // The parser takes the first entry as the program's name, so kProgram is put before the
    // arguments; an unknown option or a missing value becomes a usage error with Qt's text.
    if (!parser.parse(QStringList{QString::fromLatin1(kProgram)} + arguments))
        return UsageError(parser.errorText());
    Parsed parsed;
    // --help is answered before --version and before any other argument is checked, so it works
    // even beside a wrong option.
    if (parser.isSet(tool.help)) {
        parsed.request = Request::Help;
        return parsed;
    }
    if (parser.isSet(tool.version)) {
        parsed.request = Request::Version;
        return parsed;
    }

    // An option that takes a value, given twice: which one was meant is not for the tool to
    // guess.
    for (const QCommandLineOption* option :
         {&tool.start, &tool.mapping, &tool.preset, &tool.decimalSeparator, &tool.valueFps,
          &tool.format, &tool.frameRate, &tool.outputDir, &tool.target}) {
        // values lists each time the option was given: "--start 2 --start 3" gives "--start is
        // given 2 times"; each of these options has one name, so the last name is that one.
        if (parser.values(*option).size() > 1)
            return UsageError(QStringLiteral("--%1 is given %2 times; give it once.")
                                  .arg(option->names().constLast())
                                  .arg(parser.values(*option).size()));
    }

    ToolOptions& options = parsed.options;
    if (parser.isSet(tool.start))
        options.start = AsText(parser.value(tool.start));
    options.keepFrames = parser.isSet(tool.keepFrames);
    // Both given is refused before either value is looked at.
    if (parser.isSet(tool.mapping) && parser.isSet(tool.preset))
        return UsageError(QStringLiteral("--mapping and --preset each give the mapping; give "
                                         "one of them."));
    if (parser.isSet(tool.mapping))
        options.mappingFile = parser.value(tool.mapping);
    if (parser.isSet(tool.preset)) {
        options.preset = parser.value(tool.preset);
        // Checked here, which lets ReadMappingText dereference MappingPresetById's result with no
        // test of its own.
        if (!MappingPresetById(options.preset))
            return UsageError(QStringLiteral("--preset \"%1\": there is no such preset; give one "
                                             "of %2.")
                                  .arg(options.preset, PresetIds()));
    }
    if (parser.isSet(tool.decimalSeparator)) {
        const QString value = parser.value(tool.decimalSeparator);
        if (const QString problem = DecimalSeparatorProblem(value); !problem.isEmpty())
            return UsageError(QStringLiteral("--decimal-separator \"%1\": %2").arg(value, problem));
        // The first character is taken only after the value has passed DecimalSeparatorProblem.
        options.decimalSeparator = AsText(value).front();
    }

    if (parser.isSet(tool.valueFps)) {
        // As a number is written in a script, whatever the locale.
        const QString value = parser.value(tool.valueFps);
        const std::optional<ValueFps> fps = ValueFps::FromText(value);
        if (!fps)
            return UsageError(QStringLiteral("--value-fps \"%1\": give the frames per second of "
                                             "the values, a number from %2 to %3 such as 24 or "
                                             "29.97.")
                                  .arg(value)
                                  .arg(kLeastValueFps)
                                  .arg(kMostValueFps));
        // Stored only once the text has been accepted.
        options.valueFps = fps;
    }

    // Read before --target, which is refused without it.
    options.check = parser.isSet(tool.check);
    if (parser.isSet(tool.target)) {
        const QString id = parser.value(tool.target);
        const std::optional<ImportTarget> target = ImportTargetById(id);
        if (!target)
            return UsageError(QStringLiteral("--target \"%1\": there is no such program; give "
                                             "one of %2.")
                                  .arg(id, TargetIds()));
        // An unknown name is told before a missing --check.
        if (!options.check)
            return UsageError(QStringLiteral("--target goes with --check, whose rules it adds; "
                                             "the export writes the same file for every "
                                             "program."));
        options.target = *target;
    }
    options.verbose = parser.isSet(tool.verbose);
    options.json = parser.isSet(tool.json);
    options.quiet = parser.isSet(tool.quiet);
    // The same two rules for --verbose and for --json: each needs --check and neither goes with
    // --quiet; "--check --json --quiet" gives "--quiet prints nothing, --json prints more".
    for (const auto& [set, name] :
         {std::pair(options.verbose, "--verbose"), std::pair(options.json, "--json")}) {
        if (set && !options.check)
            return UsageError(QStringLiteral("%1 goes with --check, which it prints for.")
                                  .arg(QLatin1StringView(name)));
        if (set && options.quiet)
            return UsageError(QStringLiteral("--quiet prints nothing, %1 prints more; give one "
                                             "of them.")
                                  .arg(QLatin1StringView(name)));
    }

    // Its usage error is passed on unchanged.
    if (const std::optional<Parsed> problem = ParseFormatOptions(tool, options))
        return *problem;

    const QStringList files = parser.positionalArguments();
    // With --output-dir every positional argument is a SOURCE.
    if (options.outputDir)
        return ParseSources(files, std::move(parsed));
    if (files.isEmpty())
        return UsageError(options.check ? QStringLiteral("SOURCE is missing.")
                                        : QStringLiteral("SOURCE and OUTPUT are missing."));
    // With --check OUTPUT may be left out; the export needs both files.
    if (files.size() == 1 && !options.check)
        return UsageError(QStringLiteral("OUTPUT is missing (or give --check to check SOURCE "
                                         "only)."));
    if (files.size() > 2)
        return UsageError(
            QStringLiteral("%1 files given; give SOURCE and OUTPUT only.").arg(files.size()));
    options.source = files[0];
    // With --check, a given OUTPUT is tested before reading, as the export would refuse it.
    options.outputGiven = files.size() == 2;
    if (options.outputGiven)
        options.output = files[1];
    return WithRunInputs(std::move(parsed));
}

void Print(std::FILE* stream, const QString& message)
{
    // Names and texts from the command line show as the bytes they came from.
    std::fputs(MessageBytes(message + u'\n').constData(), stream);
    // Each message is flushed at once, so it keeps its place among the lines written to the other
    // stream.
    std::fflush(stream);
}

MappingText ReadMappingText(const ToolOptions& options)
{
    // A mapping file is read when one is given; otherwise the preset, which Parse has checked.
    if (options.mappingFile)
        return ReadMapping(*options.mappingFile);
    return MappingPresetLines(*MappingPresetById(options.preset));
}

ConversionOptions Conversion(const ToolOptions& options)
{
    // Frame numbers are converted to integers unless --keep-frames is given.
    return ConversionOptions{!options.keepFrames, options.decimalSeparator, options.valueFps};
}

// Runs work; a failure is told as "Error Source!" and a line of what went wrong.
template <class Work> bool RunOrTell(std::FILE* errors, bool quiet, Work&& work)
{
    // A ToolFailure gives its own line, any other std::exception its text after "SOURCE: ",
    // anything else a fixed text. With quiet nothing is printed, but the answer is still false;
    // the line is printed with its control characters escaped.
    QString line;
    try {
        work();
        return true;
    } catch (const ToolFailure& failure) {
        line = failure.Line();
    } catch (const std::exception& error) {
        line = QStringLiteral("SOURCE: ") + QString::fromUtf8(error.what());
    } catch (...) {
        line = QStringLiteral("SOURCE: the conversion failed");
    }
    if (!quiet) {
        Print(errors, QStringLiteral("Error Source!"));
        Print(errors, EscapeControls(line));
    }
    return false;
}

// The export of one source in the format asked for, each failure told as the file it concerns;
// false when it failed.
bool ExportOne(const ToolOptions& options, qint64 startOffset, const QString& source,
               const QString& output, std::FILE* errors)
{
    // quiet is always false here: the export tells every failure.
    return RunOrTell(errors, false, [&] {
        // Read again for each source of an --output-dir run, inside RunOrTell, so a mapping
        // failure is told for each source in turn.
        const MappingText mapping = ReadMappingText(options);
        // Only the default format without --tidy goes through ConvertSource; any other format, or
        // --tidy, goes through ExportInFormat on the source's lines.
        if (options.format == ExportFormat::Moho && !options.tidy) {
            WriteOutput(options.files, output,
                        ConvertSource(source, startOffset, mapping, Conversion(options)));
            return;
        }
        FormatOptions format{options.format, options.frameRate, options.tidy, std::nullopt};
        // Standard input has no file name, so sourceName stays empty.
        if (source != kStandardStream)
            format.sourceName = QFileInfo(source).fileName();
        WriteOutput(options.files, output,
                    ConvertSourceLines(source, [&](const TextLines& lines) -> FormattedOutput {
                        try {
                            return ExportInFormat(lines, startOffset, MappingLines(mapping),
                                                  Conversion(options), format)
                                .file;
                        } catch (const MissingFrameRate& missing) {
                            if (missing.Line() >= 0)
                                throw ToolFailure::AtLine(
                                    source, missing.Line() + 1,
                                    QStringLiteral("\"Units Per Second\" gives no frame rate "
                                                   "from %1 to %2; correct it, or give the frame "
                                                   "rate with --frame-rate N")
                                        .arg(kLeastFrameRate)
                                        .arg(kMostFrameRate));
                            throw ToolFailure("SOURCE",
                                              QStringLiteral("\"%1\" has no \"Units Per Second\" "
                                                             "line before \"Time Remap\" to give "
                                                             "the frame rate of the times; give it "
                                                             "with --frame-rate N (such as 24)")
                                                  .arg(LineName(source)));
                        }
                    }));
    });
}

// The window's export on the files: the mapping and the source read, the source converted,
// the output written, each failure told as the file it concerns. With --output-dir, each source
// in turn; a failing one does not stop the others.
int Export(const ToolOptions& options, std::FILE* errors)
{
    // As in the window, a rejected start frame comes before anything is read or written.
    qint64 startOffset = 0;
    try {
        // Read once, before the mapping and any source: a rejected start frame ends the run with
        // kStartFrameRejected and no output is touched.
        startOffset = ReadStartOffset(options.start);
    } catch (const std::exception& e) {
        // Worded as the error box words it, with control characters escaped.
        Print(errors, EscapeControls(ErrorBoxText(QString::fromUtf8(e.what()))));
        return kStartFrameRejected;
    }
    if (!options.outputDir)
        return ExportOne(options, startOffset, options.source, options.output, errors)
                   ? kWritten
                   : kConversionFailed;
    bool failed = false;
    // The loop goes on past a failure; one failing source of three leaves the other two written,
    // and the run's status is kConversionFailed.
    for (qsizetype i = 0; i < options.sources.size(); ++i)
        failed |= !ExportOne(options, startOffset, options.sources[i], options.outputs[i], errors);
    return failed ? kConversionFailed : kWritten;
}

// Whether the files the check reads can be opened (nothing is taken from them).
bool InputsOpen(const ToolOptions& options)
{
    // The mapping is tried only when the source opens and a mapping file is given.
    return platform::OpensForReading(options.source) &&
           (!options.mappingFile || platform::OpensForReading(*options.mappingFile));
}

// What the check tells before it reads, as the export tells it before it writes: a rejected
// start frame (which the check's report holds, unless the files cannot be read for one), then
// an OUTPUT that the export would refuse (checked without creating anything). The exit status
// when the check ends here.
std::optional<int> CheckBeforeReading(const ToolOptions& options, std::FILE* out, std::FILE* errors)
{
    bool startRejected = false;
    try {
        // Only whether it throws matters here; the value is read again later.
        ReadStartOffset(options.start);
    } catch (const std::exception&) {
        startRejected = true;
    }
    if (startRejected) {
        // When the inputs open, the full check reports the start frame itself. Only when they do
        // not, and the check is not quiet, is its line printed here, before the read fails;
        // nullopt is returned either way, and CheckOne then returns kStartFrameRejected after the
        // failed read.
        if (!options.quiet && !InputsOpen(options)) {
            // The start frame's line alone; the file's failure follows on standard error.
            std::optional<Diagnostics> start = CheckTimeRemap(
                TextLines(), options.start, TextLines(), Conversion(options), options.target);
            if (start) {
                // Only the start frame's diagnostics are kept.
                std::erase_if(start->items,
                              [](const Diagnostic& d) { return d.memo != Memo::StartFrame; });
                start->summary = {0, 0, 1, 0};
                // Not verbose and with no mapping name: the start frame's lines name "--start" in
                // text and null as their file in JSON.
                PrintCheck(*start, {LineName(options.source), QString(), false, options.json}, out);
            }
        }
        return std::nullopt;
    }
    // Without OUTPUT there is nothing more to test before reading.
    if (!options.outputGiven)
        return std::nullopt;
    // The same files as the export's, so an output that would replace an input is refused here
    // too; a refusal ends the check with kConversionFailed, told unless quiet.
    const bool writable =
        RunOrTell(errors, options.quiet, [&] { CheckOutput(options.files, options.output); });
    return writable ? std::nullopt : std::optional<int>(kConversionFailed);
}

// Runs the whole check, handing each finding to print a slice at a time: nothing is kept per
// line or per finding.
template <class Print> void CheckInSlices(TimeRemapCheck& check, Print&& print)
{
    bool done = false;
    do {
        // What has been found so far is printed before the check goes on.
        for (const Diagnostic& d : check.TakeFound())
            print(d);
        // A true answer from Continue also ends the loop; kCheckSlice bounds each step.
        done = check.Done() || check.Continue(kCheckSlice);
    } while (!done);
    // Take's items are the findings left over once the check is done.
    for (const Diagnostic& d : check.Take().items)
        print(d);
}

// The check of the export of one source, printed as it goes; exits as the export would.
int CheckOne(const ToolOptions& options, std::FILE* out, std::FILE* errors)
{
    // A status known before reading ends this source's check.
    if (const std::optional<int> status = CheckBeforeReading(options, out, errors))
        return *status;
    // Without a mapping file, the mapping is named after the preset: "<preset default>" when none
    // is given.
    const QString mappingName = options.mappingFile
                                    ? LineName(*options.mappingFile)
                                    : QStringLiteral("<preset %1>").arg(options.preset);
    CheckPrinter printer({LineName(options.source), mappingName, options.verbose, options.json},
                         options.target, options.quiet ? nullptr : out);
    // Finish's answer: 0, or the error number of a failed write of the report.
    int printed = 0;
    const bool read = RunOrTell(errors, options.quiet, [&] {
        const MappingText mappingText = ReadMappingText(options);
        const TextLines mapping = MappingLines(mappingText);
        const ConversionOptions conversion = Conversion(options);
        const InfoKept kept = options.verbose ? InfoKept::All : InfoKept::None;
        if (InSeconds(options.format) || options.tidy) {
            // The export of a format reads the whole text, and so does its check. The format's
            // findings are known first and told in their places among the rows' as those come.
            const TextLines source = ReadSourceLines(options.source);
            // The format's findings are made first; the print below puts each one before the first
            // row finding it comes before, so the merge relies on found being in that order.
            const std::vector<Diagnostic> found =
                FormatDiagnostics(source, options.start, mapping, conversion,
                                  {options.format, options.frameRate, options.tidy, std::nullopt});
            auto next = found.begin();
            const auto print = [&](const Diagnostic& d) {
                for (; next != found.end() && BeforeInCheck(*next, d); ++next)
                    printer.Print(*next);
                printer.Print(d);
            };
            TimeRemapCheck check(source, options.start, mapping, conversion, options.target);
            check.KeepInfo(kept);
            CheckInSlices(check, print);
            // Format findings after the last row finding are printed at the end.
            for (; next != found.end(); ++next)
                printer.Print(*next);
            DiagnosticsSummary summary = check.Summary();
            // The summary also counts the format's findings.
            CountIn(summary, found);
            printed = printer.Finish(summary);
            return;
        }
        // The lines of the source whose findings the pieces told, if it handed over.
        qsizetype toldLines = -1;
        CheckSourceFile(
            options.source,
            [&](const platform::InputFile& file, qint64 begin) {
                // As bytes, piece by piece, as the export converts a file that is all ASCII.
                const std::optional<AsciiLines> asciiMapping = AsciiMappingLines(mappingText);
                // A mapping that is not all ASCII is not taken by the byte path, and false is
                // returned.
                if (!asciiMapping)
                    return false;
                const std::optional<DiagnosticsSummary> summary = CheckAsciiFile(
                    file, begin, options.start, mapping, *asciiMapping, conversion, options.target,
                    kept, [&](const Diagnostic& d) { printer.Print(d); }, toldLines);
                // Finish only when the byte path checked the whole file and gave a summary.
                if (summary)
                    printed = printer.Finish(*summary);
                return summary.has_value();
            },
            [&](const TextLines& source) {
                TimeRemapCheck check(source, options.start, mapping, conversion, options.target);
                check.KeepInfo(kept);
                // What the pieces told already is not told twice.
                const auto print = [&](const Diagnostic& d) {
                    if (toldLines < 0 || (d.memo == Memo::Source && d.line > toldLines) ||
                        d.kind == DiagnosticKind::NoRows)
                        printer.Print(d);
                };
                CheckInSlices(check, print);
                printed = printer.Finish(check.Summary());
            });
    });
    // The reason has been told already; the start frame is read again so the status is the
    // export's, which tells a rejected start frame before an unreadable file.
    if (!read) {
        bool startRejected = false;
        try {
            ReadStartOffset(options.start);
        } catch (const std::exception&) {
            startRejected = true; // which the export tells before it reads
        }
        return startRejected ? kStartFrameRejected : kConversionFailed;
    }
    // A report that could not be written fails the check even when the check found nothing;
    // qt_error_string words the error number.
    if (printed != 0) {
        Print(errors, QStringLiteral("Error Source!"));
        Print(errors, QStringLiteral("OUTPUT: cannot write the check to <stdout>: %1")
                          .arg(qt_error_string(printed)));
        return kConversionFailed;
    }
    // Otherwise the status follows from the diagnostics that went through the printer.
    return printer.ExitStatus();
}

// The check of each source, one after the other; exits as the worst.
int Check(const ToolOptions& options, std::FILE* out, std::FILE* errors)
{
    if (!options.outputDir)
        return CheckOne(options, out, errors);
    int status = kWritten;
    // A copy whose source and output change for each index; outputGiven makes each output tested
    // as the export would refuse it.
    ToolOptions one = options;
    one.outputGiven = true; // refused as the export would refuse it
    for (qsizetype i = 0; i < options.sources.size(); ++i) {
        one.source = options.sources[i];
        one.output = options.outputs[i];
        // The worst status wins, kStartFrameRejected over kConversionFailed over kWritten:
        // statuses 0, 2 and 1 give 2.
        status = std::max(status, CheckOne(one, out, errors));
    }
    return status;
}

} // namespace

int RunConvertTool(const QStringList& arguments, std::FILE* out, std::FILE* errors)
{
    ToolParser tool;
    const Parsed parsed = Parse(tool, arguments);
    switch (parsed.request) {
    case Request::Help:
        // The help text ends with a newline, which is cut because Print adds one.
        Print(out, tool.HelpText().chopped(1));
        return kWritten;
    case Request::Version:
        // The program's name and the version the tool was built with.
        Print(out, QStringLiteral("%1 %2").arg(QLatin1StringView(kProgram),
                                               QStringLiteral(ORVALEN_VERSION)));
        return kWritten;
    case Request::UsageError:
        // The problem is printed with its control characters escaped, then the usage lines and a
        // pointer to --help; the exit status is kUsageError.
        Print(errors,
              QStringLiteral("%1: %2\n%3Run \"%1 --help\" for the options.")
                  .arg(QLatin1StringView(kProgram), EscapeControls(parsed.problem), Usage()));
        return kUsageError;
    case Request::Run:
        break;
    }
    const ToolOptions& options = parsed.options;
    // With --check nothing is written; otherwise the export runs and writes.
    return options.check ? Check(options, out, errors) : Export(options, errors);
}
