#pragma once

// The system side of files: the system's encoding, file names, an unshared file that is
// created or emptied, a file replaced only once its new content is whole, and a file read
// through one opening. Free of Qt so that each platform's part builds on its own.

#include "platform/CodePages.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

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

// A command-line argument as text. On Windows the bytes are in the ANSI code page. Elsewhere
// they are UTF-8, and each byte that is no part of valid UTF-8 becomes one unit from U+DC80 to
// U+DCFF (which valid UTF-8 never gives), so that a file name that is not UTF-8 still names its
// own file: paths given to this layer go back to the system as the bytes they came from.
std::u16string ArgumentText(std::string_view bytes);
// Text for a message: UTF-8, with the units that ArgumentText made of stray bytes given back
// as those bytes (on Windows, where there are none, plain UTF-8).
std::string MessageBytes(std::u16string_view text);

// The process's own standard input and output, which a command names "-".
struct StandardInput
{
};
struct StandardOutput
{
};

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
class OpenError : public FileError
{
public:
    using FileError::FileError;
};
class ReadError : public FileError
{
public:
    using FileError::FileError;
};
// A file read at offsets ended sooner, or its size or time of change differs from when it
// was opened: what was read may come from two versions of it.
class ChangedError : public ReadError
{
public:
    using ReadError::ReadError;
};

// What tells a file apart from every other on the system, whatever path or link names it:
// the device and the inode (on Windows the volume and the file index).
struct FileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    // Neither a regular file nor a folder: a pipe, a fifo, a terminal, a device.
    bool stream = false;
    bool operator==(const FileIdentity& other) const noexcept
    {
        return device == other.device && file == other.file;
    }
};
// The identity of the file a path leads to (links followed); empty when there is none.
std::optional<FileIdentity> IdentityOf(std::u16string_view path);
std::optional<FileIdentity> IdentityOf(StandardInput);
std::optional<FileIdentity> IdentityOf(StandardOutput);

// Throws CreateError, with the system's reason, where ReplacementFile(path) would: creates
// nothing and changes nothing. (A fifo is not opened: it may wait for a reader.)
void CheckReplaceable(std::u16string_view path);

// From now on SIGTERM, SIGINT and SIGHUP (those the process does not ignore) remove the new
// files of ReplacementFile objects that are not committed, then end the process as the signal
// does (a shell's status 128 plus the signal's number). On Windows Ctrl+C, Ctrl+Break and
// closing the console do the same, then end it as the system does.
void RemoveNewFilesOnInterrupt();
// Removes those new files now, as an interrupt does; their objects fail from then on.
void RemoveNewFilesNow() noexcept;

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

// A file written beside the named one, under a name of its own, that takes the named one's
// place only once it is whole: until Commit the named file keeps its content, and a failure
// leaves it as it was. The new file keeps the old one's permissions; a symbolic link is
// replaced at its target. A name that is no regular file (a device, a fifo) is opened for
// writing only and written directly; a fifo without a reader blocks until one comes. Where
// the folder refuses the new file (no permission, a read-only medium) the named file, if it
// may be written, is written in place, as the window writes its file.
class ReplacementFile
{
public:
    // Throws CreateError; nothing on disk has changed then. An existing file that may not be
    // written is refused, as it would be if it were opened for writing.
    explicit ReplacementFile(std::u16string_view path);
    // Standard output, written directly (bytes as they are, no text mode). Throws CreateError
    // when the process has none.
    explicit ReplacementFile(StandardOutput);
    // Without Commit, the new file goes again.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Whether the named file itself is written (a device, a fifo, standard output, a file in
    // a folder that refuses new files): a failure may leave part of the bytes there.
    bool Direct() const noexcept { return direct_; }
    // Stores all the bytes, continuing partial writes. Throws WriteError.
    void Write(std::string_view bytes);
    // Closes the new file and gives it the name. Throws WriteError; the named file is then
    // as it was, unless it is written directly.
    void Commit();

private:
    void Discard() noexcept;

    std::intptr_t handle_ = -1;
    bool direct_ = false;
    int slot_ = -1; // where an interrupt finds the new file's name; -1 when none
    // The system's names of the new file and of the file it replaces; empty when direct.
#if defined(_WIN32)
    std::wstring temporary_, target_;
    bool targetExists_ = false;
#else
    std::string temporary_, target_;
#endif
};

// A file opened once for reading. A regular file is read at offsets, so that threads may
// read parts of it side by side through the one opening, and tells whether it changed since
// it was opened. Anything else (a pipe, a fifo, a terminal, a device, a file that tells no
// size) is a stream, read once from start to end.
class InputFile
{
public:
    // Throws OpenError (a folder included).
    explicit InputFile(std::u16string_view path);
    // Standard input: a regular file from its start when it is there at its start, anything
    // else a stream from where it stands. Throws OpenError when the process has none.
    explicit InputFile(StandardInput);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool Regular() const noexcept { return regular_; }
    // The size when it was opened; 0 for a stream.
    std::int64_t Size() const noexcept { return size_; }
    // Reads exactly size bytes at offset, which lie within Size(). Throws ReadError, and
    // ChangedError when the file ends sooner. Safe to call from several threads at once.
    void ReadAt(std::int64_t offset, char* buffer, std::size_t size) const;
    // The next bytes of a stream: at most size, 0 at its end. Throws ReadError.
    std::size_t Read(char* buffer, std::size_t size);
    // Throws ChangedError when a regular file's size or time of change is no longer what it
    // was at opening.
    void CheckUnchanged() const;

private:
    struct Stamp
    {
        std::int64_t size = 0;
        std::int64_t changedSeconds = 0;
        std::int64_t changedNanoseconds = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp Now() const;
    // Owns the opened handle and tells what it reads. Throws OpenError (and closes it).
    void Take(std::intptr_t handle);

    std::intptr_t handle_ = -1;
    bool regular_ = false;
    std::int64_t size_ = 0;
    Stamp opened_;
};

} // namespace platform
