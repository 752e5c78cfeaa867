#pragma once

#include "platform/SystemFile.h"

#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

// The files of one run of a command: what it reads, so that nothing it writes replaces one of
// them and standard input is read once, and its outputs, each replaced once whole ("-" is
// standard output).

namespace platform {

// A second input that reads standard input, which the first reads up: a usage error.
class StandardInputTwice : public std::runtime_error
{
public:
    StandardInputTwice(const QString& first, const QString& second);
    // The roles of the two inputs, as AddInput was given them.
    const QString& First() const noexcept { return first_; }
    const QString& Second() const noexcept { return second_; }

private:
    QString first_, second_;
};

// An output that is one of the run's inputs (the same file through any path or link):
// refused before anything is written.
class ReplacesInput : public CreateError
{
public:
    explicit ReplacesInput(const QString& role);
    // The input's role, as AddInput was given it.
    const QString& Role() const noexcept { return role_; }

private:
    QString role_;
};

// A write that failed; Direct() tells that the named file itself was written (a device, a
// fifo, standard output), so part of the bytes may be there, where otherwise it is as it was.
class OutputWriteError : public WriteError
{
public:
    OutputWriteError(const WriteError& error, bool direct);
    bool Direct() const noexcept { return direct_; }

private:
    bool direct_;
};

// Writes a file of the name through a ReplacementFile that write fills and that is then
// committed: an existing file is replaced only once the new one is whole. Throws CreateError
// (nothing written) and OutputWriteError.
void WriteReplacing(const QString& fileName, const std::function<void(ReplacementFile&)>& write);

class RunFiles
{
public:
    // role names the input in errors ("source", "mapping"). Throws StandardInputTwice when the
    // file reads standard input (NamesStandardInput, or the stream standard input is) and an
    // earlier input does too.
    void AddInput(const QString& role, const QString& fileName);

    // Throws ReplacesInput when an output of the name would replace an input, and CreateError,
    // with the system's reason, where creating it would fail. Creates nothing.
    void CheckOutput(const QString& fileName) const;

    // Writes an output: CheckOutput's refusal first, then a ReplacementFile of the name (or
    // standard output) that write fills and that is then committed. Throws ReplacesInput and
    // CreateError (nothing written), OutputWriteError.
    void WriteOutput(const QString& fileName,
                     const std::function<void(ReplacementFile&)>& write) const;

private:
    void RefuseInputs(const QString& fileName) const;

    struct Input
    {
        QString role;
        std::optional<FileIdentity> identity;
        bool standardInput = false;
    };
    std::vector<Input> inputs_;
};

} // namespace platform
