/*
 * Records each input's identity, the device, file and stream flag, so that no output replaces an
 * input and standard input is read by one input only. CheckOutput and WriteOutput both refuse
 * outputs that match an input first. WriteOutput then writes through a ReplacementFile and turns
 * any WriteError into an OutputWriteError carrying Direct(). "-" means standard input for inputs
 * and standard output for outputs.
 */
#include "platform/OutputFiles.h"

#include "base/CodeUnits.h"
#include "platform/InputFiles.h"

#include <QDir>

namespace platform {
namespace {

std::optional<FileIdentity> IdentityOfName(const QString& fileName, bool output)
{
    if (fileName == kStandardStream)
        return output ? IdentityOf(StandardOutput()) : IdentityOf(StandardInput());
    const QString native = QDir::toNativeSeparators(fileName);
    return IdentityOf(UnitsOf(native));
}

} // namespace

StandardInputTwice::StandardInputTwice(const QString& first, const QString& second)
    : std::runtime_error(
          (first + QStringLiteral(" and ") + second + QStringLiteral(" both read standard input"))
              .toStdString()),
      first_(first), second_(second)
{}

ReplacesInput::ReplacesInput(const QString& role)
    : CreateError((QStringLiteral("it is the ") + role + QStringLiteral(" file")).toStdString()),
      role_(role)
{}

OutputWriteError::OutputWriteError(const WriteError& error, bool direct)
    : WriteError(error), direct_(direct)
{}

void RunFiles::AddInput(const QString& role, const QString& fileName)
{
    Input input{role, IdentityOfName(fileName, false), NamesStandardInput(fileName)};
    // A stream reached by another name counts as standard input when its identity equals standard
    // input's; regular files are not compared this way.
    if (!input.standardInput && input.identity && input.identity->stream) {
        const std::optional<FileIdentity> standard = IdentityOf(StandardInput());
        input.standardInput = standard && standard->stream && *standard == *input.identity;
    }
    // For example, AddInput("source", "-") and then AddInput("mapping", "/dev/stdin") throws,
    // naming source and mapping.
    for (const Input& earlier : inputs_) {
        if (earlier.standardInput && input.standardInput)
            throw StandardInputTwice(earlier.role, role);
    }
    inputs_.push_back(std::move(input));
}

void RunFiles::RefuseInputs(const QString& fileName) const
{
    const std::optional<FileIdentity> output = IdentityOfName(fileName, true);
    // A stream passes its bytes on and keeps none: writing one that is read replaces nothing.
    if (!output || output->stream)
        return;
    for (const Input& input : inputs_) {
        // Identities compare device and file only, so two paths or links to one file match.
        if (input.identity && *input.identity == *output)
            throw ReplacesInput(input.role);
    }
}

void RunFiles::CheckOutput(const QString& fileName) const
{
    RefuseInputs(fileName);
    // "-" has no name for CheckReplaceable to check.
    if (fileName == kStandardStream)
        return;
    const QString native = QDir::toNativeSeparators(fileName);
    CheckReplaceable(UnitsOf(native));
}

namespace {

void WriteAndCommit(ReplacementFile& file, const std::function<void(ReplacementFile&)>& write)
{
    // Commit is inside the try, so a failure at closing or renaming also becomes an
    // OutputWriteError; any other exception from write passes unchanged.
    try {
        write(file);
        file.Commit();
    } catch (const WriteError& error) {
        throw OutputWriteError(error, file.Direct());
    }
}

} // namespace

void WriteReplacing(const QString& fileName, const std::function<void(ReplacementFile&)>& write)
{
    const QString native = QDir::toNativeSeparators(fileName);
    ReplacementFile file(UnitsOf(native));
    WriteAndCommit(file, write);
}

void RunFiles::WriteOutput(const QString& fileName,
                           const std::function<void(ReplacementFile&)>& write) const
{
    // Repeated here, as WriteOutput may be called without CheckOutput first.
    RefuseInputs(fileName);
    if (fileName != kStandardStream) {
        WriteReplacing(fileName, write);
        return;
    }
    ReplacementFile file{StandardOutput()};
    WriteAndCommit(file, write);
}

} // namespace platform
