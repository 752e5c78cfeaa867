#pragma once

// The system side of writing a text file: the system's encoding and an unshared file
// that is created or emptied. Free of Qt so that each platform's part builds on its own.

#include "switchfile/SwitchFileFormat.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

using switchfile::kUtf8CodePage;
using switchfile::Preamble;

// The encoding of text files: the ANSI code page on Windows, UTF-8 elsewhere.
unsigned SystemCodePage();

// Converts the whole text in one piece. A character the code page lacks becomes a
// substitute, never an error. Throws std::invalid_argument for a code page the system
// does not know (elsewhere than on Windows only UTF-8 is known).
std::string Encode(std::u16string_view text, unsigned codePage = SystemCodePage());

// True when Encode writes every character of the text as itself, false when it substitutes
// one (a character the code page lacks; in UTF-8 only a surrogate without its partner).
// Throws as Encode does.
bool CanEncode(std::u16string_view text, unsigned codePage = SystemCodePage());

// A failure the system reported; what() is the system's description of it, in UTF-8.
class FileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
class CreateError : public FileError
{
public:
    using FileError::FileError;
};
class WriteError : public FileError
{
public:
    using FileError::FileError;
};

// A file opened for reading and writing, shared with nobody, replacing any file of the
// name. Written in place; closed at the latest when the object goes.
class OutputFile
{
public:
    // Throws CreateError; nothing on disk has changed then.
    explicit OutputFile(std::u16string_view path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Stores all the bytes, continuing partial writes. Throws WriteError.
    void Write(std::string_view bytes);
    // Throws WriteError when the system reports that the data may not have been stored.
    void Close();

private:
    std::intptr_t handle_ = -1; // a HANDLE or a file descriptor; -1 when closed
};

} // namespace platform
