/*
 * Wraps the tool's reads of the source and mapping files and its writes of the output, turning
 * every file, conversion, size and memory failure into a ToolFailure whose one-line message names
 * the file's role (SOURCE, MAPPING, OUTPUT) or a source line, often with a remedy. Source work
 * runs through OnSource, which opens the input, hands it to the given work and translates what the
 * work throws. Output work runs through RunFiles, and its create and write errors become OUTPUT
 * failures. ToolFailure keeps its line as text and also carries the MessageBytes form of that line
 * as what().
 */
#include "ToolFiles.h"

#include "platform/SystemFile.h"

#include <QDir>

#include <new>

namespace {

// Shared by source and mapping reads, appended after the quoted file name.
const QString kChangedWhileRead =
    QStringLiteral(" changed while it was read (cut short, saved again or still being written); "
                   "nothing was written: run again once it is complete");

// kStandardStream is the name that stands for standard input or output rather than a file.
bool Standard(const QString& fileName)
{
    return fileName == kStandardStream;
}

// A file's name within a message; standard input and output by their own names.
QString Quoted(const QString& fileName, bool output = false)
{
    if (Standard(fileName))
        return output ? QStringLiteral("<stdout>") : QStringLiteral("<stdin>");
    // Other names are shown as they stand in double quotes, e.g. a.txt becomes "a.txt".
    return u'"' + fileName + u'"';
}

QString Cause(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// The failure of reading one of the tool's input files, as its line tells it.
ToolFailure ReadFailure(const char* role, const QString& fileName, const platform::FileError& error)
{
    // ChangedError is tested before OpenError, so an error that is both is told as a change; any
    // other FileError gets the plain read message.
    if (dynamic_cast<const platform::ChangedError*>(&error))
        return ToolFailure(role, Quoted(fileName) + kChangedWhileRead);
    if (dynamic_cast<const platform::OpenError*>(&error))
        return ToolFailure(role, QStringLiteral("cannot open ") + Quoted(fileName) +
                                     QStringLiteral(": ") + Cause(error) +
                                     QStringLiteral("; give a file that you may read"));
    return ToolFailure(role, QStringLiteral("cannot read ") + Quoted(fileName) +
                                 QStringLiteral(": ") + Cause(error));
}

// Runs work on the source file, each failure told as the source's.
template <class Work> auto OnSource(const QString& fileName, Work&& work)
{
    constexpr const char* kRole = "SOURCE";
    try {
        // The input lives in this optional only inside the try, so it is destroyed before any
        // failure is rethrown.
        std::optional<platform::InputFile> file;
        platform::OpenInput(file, fileName);
        // The result type follows the work: ConvertedSource, FormattedOutput or TextLines, or
        // nothing for CheckSourceFile.
        return work(*file);
    } catch (const platform::FileError& error) {
        throw ReadFailure(kRole, fileName, error);
    } catch (const ConversionError& error) {
        if (error.OutOfRange())
            throw ToolFailure::AtLine(fileName, error.Line() + 1,
                                      QStringLiteral("frame '%1' with the start frame lies beyond "
                                                     "the 32-bit range; correct the frame, or the "
                                                     "start frame given with --start")
                                          .arg(error.Field()));
        throw ToolFailure::AtLine(fileName, error.Line() + 1,
                                  QStringLiteral("'%1' is not a frame number; correct or remove "
                                                 "the row, or give the decimal separator it uses "
                                                 "with --decimal-separator")
                                      .arg(error.Field()));
    } catch (const StreamTooLarge&) {
        // Shifting by 20 gives the limit in whole MiB, dropping any remainder.
        throw ToolFailure(kRole, Quoted(fileName) +
                                     QStringLiteral(" gives more than %1 MiB as a stream; save "
                                                    "it to a file and convert that")
                                         .arg(kMostStreamSourceBytes >> 20));
    } catch (const std::bad_alloc&) {
        throw ToolFailure(kRole, Quoted(fileName) + QStringLiteral(" is too large to convert in "
                                                                   "the memory available"));
    }
}

constexpr const char* kOutput = "OUTPUT";

// An output refused before anything is written.
ToolFailure CreateFailure(const QString& fileName, const platform::CreateError& error)
{
    // The output names one of the inputs; Role() says which, and the refusal comes before anything
    // is written.
    if (const auto* input = dynamic_cast<const platform::ReplacesInput*>(&error))
        return ToolFailure(kOutput,
                           QStringLiteral("is the %1 file; nothing written").arg(input->Role()));
    return ToolFailure(kOutput, QStringLiteral("cannot create ") + Quoted(fileName, true) +
                                    QStringLiteral(": ") + Cause(error) +
                                    QStringLiteral("; nothing was written"));
}

} // namespace

// Prefixes the role, e.g. ("SOURCE", "x") gives the line "SOURCE: x".
ToolFailure::ToolFailure(const char* file, const QString& reason)
    : ToolFailure(QString::fromLatin1(file) + QStringLiteral(": ") + reason)
{}

// what() gets the MessageBytes form of the line, while line_ keeps the text itself.
ToolFailure::ToolFailure(const QString& line)
    : std::runtime_error(MessageBytes(line).toStdString()), line_(line)
{}

// Gives "file:line: reason", e.g. ("in.txt", 3, "bad") becomes "in.txt:3: bad", and standard input
// is shown as <stdin>.
ToolFailure ToolFailure::AtLine(const QString& fileName, qsizetype line, const QString& reason)
{
    return ToolFailure(LineName(fileName) + u':' + QString::number(line) + QStringLiteral(": ") +
                       reason);
}

QString LineName(const QString& fileName)
{
    return Standard(fileName) ? QStringLiteral("<stdin>") : fileName;
}

QByteArray MessageBytes(const QString& text)
{
    const std::string bytes = platform::MessageBytes(UnitsOf(text));
    // The size is passed explicitly, so any zero bytes in the message are kept.
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// Escapes C0 controls, DEL and the C1 range so that a line can be shown on one terminal line,
// copying the other units in runs.
QString EscapeControls(QStringView line)
{
    QString escaped;
    bool any = false;
    qsizetype from = 0; // the start of the units still to append as they are
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t c = line[i].unicode();
        // Printable units only extend the current run, which is appended when the next control is
        // met or at the end.
        if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F))
            continue;
        any = true;
        escaped += line.sliced(from, i - from);
        from = i + 1;
        switch (c) {
        case u'\n':
            escaped += QStringLiteral("\\n");
            break;
        case u'\r':
            escaped += QStringLiteral("\\r");
            break;
        case u'\t':
            escaped += QStringLiteral("\\t");
            break;
        case 0x1B:
            escaped += QStringLiteral("\\e");
            break;
        default:
            escaped += QString::fromLatin1(c < 0x80 ? "\\x%1" : "\\u%1")
                           .arg(uint(c), c < 0x80 ? 2 : 4, 16, QLatin1Char('0'));
        }
    }
    // Without any control the view is copied unchanged and escaped stays unused.
    if (!any)
        return line.toString();
    escaped += line.sliced(from);
    return escaped;
}

QByteArray ReadMapping(const QString& fileName)
{
    constexpr const char* kRole = "MAPPING";
    using Kind = platform::TextFileError::Kind;
    try {
        return ReadMappingBytes(fileName);
    } catch (const MappingFileError& error) {
        // A MappingFileError is expected to carry the TextFileError that caused it; the switch
        // reads that cause.
        Q_ASSERT(error.Cause());
        const platform::TextFileError& cause = *error.Cause();
        switch (cause.WhatFailed()) {
        // A folder given as the mapping is reported as a file that cannot be opened.
        case Kind::Folder:
        case Kind::Open:
            throw ToolFailure(kRole, QStringLiteral("cannot open ") + Quoted(fileName) +
                                         QStringLiteral(": ") + cause.Reason() +
                                         QStringLiteral("; give a file that you may read"));
        case Kind::Read:
            throw ToolFailure(kRole, QStringLiteral("cannot read ") + Quoted(fileName) +
                                         QStringLiteral(": ") + cause.Reason());
        case Kind::Changed:
            throw ToolFailure(kRole, Quoted(fileName) + kChangedWhileRead);
        case Kind::TooLarge:
            throw ToolFailure(kRole, Quoted(fileName) +
                                         QStringLiteral(" is larger than %1 MiB, which no mapping "
                                                        "comes near; give the file of "
                                                        "\"value=viseme\" lines")
                                             .arg(kMostMappingBytes >> 20));
        // The line number from the error is shown as it is given.
        case Kind::NotUtf8:
            throw ToolFailure(kRole, Quoted(fileName) +
                                         QStringLiteral(": line %1 is not UTF-8 text; save the "
                                                        "file as UTF-8 in a text editor")
                                             .arg(error.Line()));
        }
        // A kind the switch does not handle leaves the MappingFileError to propagate unchanged.
        throw;
    }
}

ConvertedSource ConvertSource(const QString& fileName, qint64 startOffset,
                              const MappingText& mapping, const ConversionOptions& options,
                              const ReadHook& hook)
{
    return OnSource(fileName, [&](platform::InputFile& file) {
        // The stream limit bounds how much of the source is read from standard input.
        return ConvertFile(file, startOffset, mapping, options, kMostStreamSourceBytes, hook);
    });
}

FormattedOutput ConvertSourceLines(const QString& fileName,
                                   const std::function<FormattedOutput(const TextLines&)>& convert)
{
    return OnSource(fileName, [&](platform::InputFile& file) {
        // The caller's conversion runs inside OnSource, so its ConversionError is reported against
        // the source's lines.
        return convert(ReadFileLines(file, kMostStreamSourceBytes));
    });
}

TextLines ReadSourceLines(const QString& fileName)
{
    return OnSource(fileName, [](platform::InputFile& file) {
        return ReadFileLines(file, kMostStreamSourceBytes);
    });
}

void CheckSourceFile(const QString& fileName,
                     const std::function<bool(const platform::InputFile&, qint64)>& pieces,
                     const std::function<void(const TextLines&)>& whole)
{
    OnSource(fileName, [&](platform::InputFile& file) {
        // Reading is handed to ReadFileForCheck, which takes the piecewise and the whole-file
        // callbacks; any failure is told as the source's.
        ReadFileForCheck(file, kMostStreamSourceBytes, pieces, whole);
    });
}

namespace {
void WriteOutputFile(const platform::RunFiles& run, const QString& fileName,
                     const std::function<void(platform::ReplacementFile&)>& write)
{
    try {
        run.WriteOutput(fileName, write);
    } catch (const platform::CreateError& error) {
        throw CreateFailure(fileName, error);
    } catch (const platform::OutputWriteError& error) {
        // Direct() tells whether the file was written in place, so part of it may be on disk, or
        // through a replacement, which leaves the old file as it was.
        throw ToolFailure(kOutput, QStringLiteral("cannot write ") + Quoted(fileName, true) +
                                       QStringLiteral(": ") + Cause(error) +
                                       (error.Direct() ? QStringLiteral("; part of it may have "
                                                                        "been written")
                                                       : QStringLiteral("; it is as it was")));
    }
}
} // namespace

void WriteOutput(const platform::RunFiles& run, const QString& fileName,
                 const ConvertedSource& converted)
{
    WriteOutputFile(run, fileName, [&](platform::ReplacementFile& file) {
        // A split conversion writes its ByteOutputLineList parts in order; otherwise the single
        // OutputLineList is written as a span of one.
        if (const auto* parts = std::get_if<std::vector<ByteOutputLineList>>(&converted))
            ByteOutputLineList::WriteTo(file, std::span<const ByteOutputLineList>(*parts));
        else
            OutputLineList::WriteTo(file, std::span(&std::get<OutputLineList>(converted), 1));
    });
}

void WriteOutput(const platform::RunFiles& run, const QString& fileName,
                 const FormattedOutput& formatted)
{
    WriteOutputFile(run, fileName, [&](platform::ReplacementFile& file) {
        // Preformatted bytes are written as they are; otherwise the lines are written the same way
        // as a converted source.
        if (const auto* bytes = std::get_if<QByteArray>(&formatted))
            file.Write(std::string_view(bytes->constData(), size_t(bytes->size())));
        else
            OutputLineList::WriteTo(file, std::span(&std::get<OutputLineList>(formatted), 1));
    });
}

void CheckOutput(const platform::RunFiles& run, const QString& fileName)
{
    try {
        // Only refusals to create the output are caught here, reported the same way as when
        // writing.
        run.CheckOutput(fileName);
    } catch (const platform::CreateError& error) {
        throw CreateFailure(fileName, error);
    }
}
