// Windows: text files are in the ANSI code page, converted by the system; files are
// opened exclusively. Builds without Qt: needs only this folder and <windows.h>.

#include "SystemFile.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <string>
#include <string_view>

namespace platform {
namespace {

// Converts wide text with no flags and no default character, so a missing character
// becomes the code page's best fit or its own default character. In pieces only when
// the text is beyond the int lengths that the system takes.
std::string Convert(const wchar_t* text, std::size_t length, UINT codePage)
{
    // Eight bytes per character at most (ISO 2022 escapes included) must still fit an int.
    constexpr std::size_t kMostPerCall = std::size_t{1} << 27;
    std::string bytes;
    while (length > 0) {
        std::size_t piece = std::min(length, kMostPerCall);
        if (piece < length && IS_HIGH_SURROGATE(text[piece - 1]))
            --piece; // keep a surrogate pair together
        const int units = static_cast<int>(piece);
        const int size =
            WideCharToMultiByte(codePage, 0, text, units, nullptr, 0, nullptr, nullptr);
        if (size <= 0)
            throw std::invalid_argument("The code page cannot be converted into");
        const std::size_t at = bytes.size();
        bytes.resize(at + static_cast<std::size_t>(size));
        if (WideCharToMultiByte(codePage, 0, text, units, bytes.data() + at, size, nullptr,
                                nullptr) != size)
            throw std::invalid_argument("The code page cannot be converted into");
        text += piece;
        length -= piece;
    }
    return bytes;
}

std::string Describe(DWORD error)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr)
        return "System error " + std::to_string(error);
    std::size_t kept = length;
    // The system's texts end in a full stop and CR LF; the message around them adds its own.
    while (kept > 0 && (buffer[kept - 1] <= L' ' || buffer[kept - 1] == L'.'))
        --kept;
    std::string text;
    try {
        text = Convert(buffer, kept, CP_UTF8);
    } catch (...) {
        LocalFree(buffer);
        throw;
    }
    LocalFree(buffer);
    return text;
}

HANDLE Handle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

// The system's name of a path; throws E (CreateError, OpenError) for a NUL, which the system
// would take as the name's end and so name another file.
template <class E> std::wstring SystemPath(std::u16string_view path)
{
    if (path.find(u'\0') != std::u16string_view::npos)
        throw E(Describe(ERROR_INVALID_NAME));
    return std::wstring(reinterpret_cast<const wchar_t*>(path.data()), path.size());
}

void WriteAll(HANDLE file, std::string_view bytes)
{
    constexpr std::size_t kMostPerCall = std::size_t{1} << 30;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        DWORD stored = 0;
        if (!WriteFile(file, p, static_cast<DWORD>(std::min(left, kMostPerCall)), &stored, nullptr))
            throw WriteError(Describe(GetLastError()));
        if (stored == 0)
            throw WriteError("The system stored none of the bytes");
        p += stored;
        left -= stored;
    }
}

// A full path with the folders on the way, for a name that may not exist yet.
std::wstring FullPath(const std::wstring& name)
{
    const DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    const DWORD length = size == 0 ? 0 : GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size)
        throw CreateError(Describe(GetLastError()));
    full.resize(length);
    return full;
}

// The path of an open file with the links on the way followed.
std::wstring FinalPath(HANDLE file, const std::wstring& name)
{
    const DWORD size = GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED);
    std::wstring final(size, L'\0');
    const DWORD length =
        size == 0 ? 0 : GetFinalPathNameByHandleW(file, final.data(), size, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= size)
        return FullPath(name);
    final.resize(length);
    return final;
}

// A name for a new file beside the one it replaces; never the same twice in a run.
std::wstring NewNameBeside(const std::wstring& target)
{
    static std::atomic<unsigned long long> counter{0};
    unsigned long long mix = (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                             GetTickCount64() ^ (++counter * 0x9E3779B97F4A7C15ull);
    LARGE_INTEGER ticks;
    if (QueryPerformanceCounter(&ticks))
        mix ^= static_cast<unsigned long long>(ticks.QuadPart) << 7;
    mix ^= mix >> 31;
    mix *= 0xBF58476D1CE4E5B9ull;
    mix ^= mix >> 27;
    std::wstring suffix;
    for (int i = 0; i < 8; ++i, mix >>= 5)
        suffix += L"0123456789abcdefghijklmnopqrstuv"[mix & 31];
    const std::size_t slash = target.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"." : target.substr(0, slash);
    const std::wstring last = slash == std::wstring::npos ? target : target.substr(slash + 1);
    return folder + L"\\." + last.substr(0, 200) + L".orvalen-" + suffix;
}

} // namespace

namespace {

// The names of new files not yet committed, where the console's handler finds them: fixed
// slots, as the handler runs on a thread of its own while the program goes on.
struct NewFileSlot
{
    std::atomic<bool> taken{false};
    std::atomic<bool> named{false};
    wchar_t name[4096];
};
constexpr int kNewFileSlots = 8;
NewFileSlot newFiles[kNewFileSlots];

int Remember(const std::wstring& name)
{
    if (name.size() >= std::size(NewFileSlot{}.name))
        return -1;
    for (int i = 0; i < kNewFileSlots; ++i) {
        bool expected = false;
        if (newFiles[i].taken.compare_exchange_strong(expected, true)) {
            std::copy(name.c_str(), name.c_str() + name.size() + 1, newFiles[i].name);
            newFiles[i].named.store(true);
            return i;
        }
    }
    return -1;
}

void Forget(int slot) noexcept
{
    if (slot < 0)
        return;
    newFiles[slot].named.store(false);
    newFiles[slot].taken.store(false);
}

BOOL WINAPI RemoveNewFilesOnConsoleEvent(DWORD event)
{
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT)
        RemoveNewFilesNow();
    return FALSE; // the system's own handling follows: the process ends
}

std::optional<FileIdentity> IdentityOfHandle(HANDLE file)
{
    if (file == nullptr || file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const DWORD type = GetFileType(file);
    if (type != FILE_TYPE_DISK) // a pipe or a console has no index; the handle tells it apart
        return FileIdentity{0, std::uint64_t(reinterpret_cast<std::uintptr_t>(file)), true};
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information))
        return std::nullopt;
    return FileIdentity{
        information.dwVolumeSerialNumber,
        (std::uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow, false};
}

} // namespace

std::optional<FileIdentity> IdentityOf(std::u16string_view path)
{
    if (path.find(u'\0') != std::u16string_view::npos)
        return std::nullopt;
    const std::wstring name = SystemPath<CreateError>(path);
    // No access asked for: the file's identity only, a folder's too.
    const HANDLE file =
        CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<FileIdentity> identity = IdentityOfHandle(file);
    CloseHandle(file);
    return identity;
}

std::optional<FileIdentity> IdentityOf(StandardInput)
{
    return IdentityOfHandle(GetStdHandle(STD_INPUT_HANDLE));
}

std::optional<FileIdentity> IdentityOf(StandardOutput)
{
    return IdentityOfHandle(GetStdHandle(STD_OUTPUT_HANDLE));
}

void CheckReplaceable(std::u16string_view path)
{
    const std::wstring name = SystemPath<CreateError>(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // A folder refuses writing as CreateFileW refuses it.
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            throw CreateError(Describe(ERROR_ACCESS_DENIED));
        if (attributes & FILE_ATTRIBUTE_READONLY)
            throw CreateError(Describe(ERROR_ACCESS_DENIED));
        return;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND)
        throw CreateError(Describe(error));
    const std::wstring full = FullPath(name);
    const std::size_t slash = full.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"." : full.substr(0, slash + 1);
    const DWORD folderAttributes = GetFileAttributesW(folder.c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES)
        throw CreateError(Describe(ERROR_PATH_NOT_FOUND));
    if (!(folderAttributes & FILE_ATTRIBUTE_DIRECTORY))
        throw CreateError(Describe(ERROR_DIRECTORY));
}

void RemoveNewFilesNow() noexcept
{
    // The new file is open, shared for deleting: it goes once the process has closed it.
    for (NewFileSlot& slot : newFiles) {
        if (slot.named.load())
            DeleteFileW(slot.name);
    }
}

void RemoveNewFilesOnInterrupt()
{
    SetConsoleCtrlHandler(RemoveNewFilesOnConsoleEvent, TRUE);
}

unsigned SystemCodePage()
{
    return GetACP();
}

std::string Encode(std::u16string_view text, unsigned codePage)
{
    return Convert(reinterpret_cast<const wchar_t*>(text.data()), text.size(), codePage);
}

bool CanEncode(std::u16string_view text, unsigned codePage)
{
    if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; }))
        return true;
    const wchar_t* const units = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
    // UTF-8 takes no default character: there a surrogate without its partner is what it lacks.
    if (codePage == CP_UTF8)
        return WideCharToMultiByte(codePage, WC_ERR_INVALID_CHARS, units, length, nullptr, 0,
                                   nullptr, nullptr) > 0;
    // Encode lets the system substitute a best fit; a best fit is a substitute too.
    BOOL usedDefault = FALSE;
    const int size = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, units, length, nullptr, 0,
                                         nullptr, &usedDefault);
    if (size > 0)
        return !usedDefault;
    // Code pages that take neither (ISO 2022 and the like): what comes back must be the text.
    const std::string bytes = Encode(text, codePage);
    const int back =
        MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring decoded(static_cast<std::size_t>(std::max(back, 0)), L'\0');
    if (back > 0)
        MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()),
                            decoded.data(), back);
    return decoded == std::wstring_view(units, static_cast<std::size_t>(length));
}

std::u16string ArgumentText(std::string_view bytes)
{
    std::u16string text;
    constexpr std::size_t kMostPerCall = std::size_t{1} << 28;
    while (!bytes.empty()) {
        // A character of a double-byte code page cut in two becomes two substitutes; arguments
        // are far shorter than a piece.
        const int length = static_cast<int>(std::min(bytes.size(), kMostPerCall));
        const int units = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
        const std::size_t at = text.size();
        text.resize(at + static_cast<std::size_t>(std::max(units, 0)));
        if (units > 0)
            MultiByteToWideChar(CP_ACP, 0, bytes.data(), length,
                                reinterpret_cast<wchar_t*>(text.data() + at), units);
        bytes.remove_prefix(static_cast<std::size_t>(length));
    }
    return text;
}

std::string MessageBytes(std::u16string_view text)
{
    return Encode(text, CP_UTF8);
}

OutputFile::OutputFile(std::u16string_view path)
{
    const std::wstring name = SystemPath<CreateError>(path);
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw CreateError(Describe(GetLastError()));
    handle_ = reinterpret_cast<std::intptr_t>(file);
}

OutputFile::~OutputFile()
{
    if (handle_ != -1)
        CloseHandle(Handle(handle_));
}

void OutputFile::Write(std::string_view bytes)
{
    if (handle_ == -1)
        throw WriteError(Describe(ERROR_INVALID_HANDLE));
    WriteAll(Handle(handle_), bytes);
}

void OutputFile::Close()
{
    if (handle_ == -1)
        return;
    const HANDLE file = Handle(handle_);
    handle_ = -1;
    if (!CloseHandle(file))
        throw WriteError(Describe(GetLastError()));
}

ReplacementFile::ReplacementFile(std::u16string_view path)
{
    const std::wstring name = SystemPath<CreateError>(path);
    // Opened for writing as it stands, without emptying it: what refuses writing (a read-only
    // file, a folder, a file held without sharing) refuses here, and the handle tells a
    // device or a pipe, which is then written directly.
    const HANDLE existing =
        CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            throw CreateError(Describe(error));
        target_ = FullPath(name);
    } else if (GetFileType(existing) != FILE_TYPE_DISK) {
        handle_ = reinterpret_cast<std::intptr_t>(existing);
        direct_ = true;
        return;
    } else {
        try {
            target_ = FinalPath(existing, name);
        } catch (...) {
            CloseHandle(existing);
            throw;
        }
        CloseHandle(existing);
        targetExists_ = true;
    }
    for (int attempt = 0;; ++attempt) {
        temporary_ = NewNameBeside(target_);
        // Shared for deleting only, so that an interrupt can remove it while it is written.
        const HANDLE file = CreateFileW(temporary_.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            handle_ = reinterpret_cast<std::intptr_t>(file);
            slot_ = Remember(temporary_);
            return;
        }
        const DWORD error = GetLastError();
        if (targetExists_ && (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT)) {
            // The folder takes no new file, but the file itself may be written: in place,
            // as opening it for writing would, rather than not at all.
            temporary_.clear();
            const HANDLE inPlace = CreateFileW(target_.c_str(), GENERIC_WRITE, 0, nullptr,
                                               TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (inPlace == INVALID_HANDLE_VALUE)
                throw CreateError(Describe(GetLastError()));
            target_.clear();
            targetExists_ = false;
            handle_ = reinterpret_cast<std::intptr_t>(inPlace);
            direct_ = true;
            return;
        }
        if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100) {
            temporary_.clear();
            throw CreateError(Describe(error));
        }
    }
}

ReplacementFile::ReplacementFile(StandardOutput)
{
    HANDLE own = nullptr;
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE)
        throw CreateError(Describe(ERROR_INVALID_HANDLE));
    if (!DuplicateHandle(GetCurrentProcess(), output, GetCurrentProcess(), &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        throw CreateError(Describe(GetLastError()));
    handle_ = reinterpret_cast<std::intptr_t>(own);
    direct_ = true;
}

ReplacementFile::~ReplacementFile()
{
    Discard();
}

void ReplacementFile::Discard() noexcept
{
    if (handle_ != -1)
        CloseHandle(Handle(handle_));
    handle_ = -1;
    if (!temporary_.empty())
        DeleteFileW(temporary_.c_str());
    temporary_.clear();
    Forget(slot_);
    slot_ = -1;
}

void ReplacementFile::Write(std::string_view bytes)
{
    if (handle_ == -1)
        throw WriteError(Describe(ERROR_INVALID_HANDLE));
    WriteAll(Handle(handle_), bytes);
}

void ReplacementFile::Commit()
{
    if (handle_ == -1)
        throw WriteError(Describe(ERROR_INVALID_HANDLE));
    const HANDLE file = Handle(handle_);
    handle_ = -1;
    if (!CloseHandle(file)) {
        const DWORD error = GetLastError();
        Discard();
        throw WriteError(Describe(error));
    }
    if (temporary_.empty())
        return;
    // ReplaceFileW gives the new file the old one's attributes and access rights.
    bool replaced =
        targetExists_ && ReplaceFileW(target_.c_str(), temporary_.c_str(), nullptr,
                                      REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    DWORD error = replaced ? ERROR_SUCCESS : GetLastError();
    if (!replaced && (!targetExists_ || error == ERROR_FILE_NOT_FOUND)) {
        replaced = MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING);
        error = replaced ? ERROR_SUCCESS : GetLastError();
    }
    if (!replaced) {
        Discard();
        throw WriteError(Describe(error));
    }
    temporary_.clear();
    Forget(slot_);
    slot_ = -1;
}

InputFile::InputFile(std::u16string_view path)
{
    const std::wstring name = SystemPath<OpenError>(path);
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw OpenError(Describe(GetLastError()));
    Take(reinterpret_cast<std::intptr_t>(file));
}

InputFile::InputFile(StandardInput)
{
    HANDLE own = nullptr;
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE)
        throw OpenError(Describe(ERROR_INVALID_HANDLE));
    if (!DuplicateHandle(GetCurrentProcess(), input, GetCurrentProcess(), &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        throw OpenError(Describe(GetLastError()));
    Take(reinterpret_cast<std::intptr_t>(own));
}

void InputFile::Take(std::intptr_t handle)
{
    handle_ = handle;
    const HANDLE file = Handle(handle);
    if (GetFileType(file) != FILE_TYPE_DISK)
        return;
    // Read at offsets, a file is read from its start: one that is read on from where an
    // earlier reader left it (standard input) is a stream.
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(file, LARGE_INTEGER{}, &position, FILE_CURRENT) || position.QuadPart != 0)
        return;
    try {
        opened_ = Now();
    } catch (const ReadError& error) {
        CloseHandle(file);
        handle_ = -1;
        throw OpenError(error.what());
    }
    regular_ = opened_.size > 0;
    size_ = regular_ ? opened_.size : 0;
}

InputFile::~InputFile()
{
    if (handle_ != -1)
        CloseHandle(Handle(handle_));
}

InputFile::Stamp InputFile::Now() const
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(Handle(handle_), &information))
        throw ReadError(Describe(GetLastError()));
    const std::int64_t size = static_cast<std::int64_t>(
        (static_cast<unsigned long long>(information.nFileSizeHigh) << 32) |
        information.nFileSizeLow);
    const unsigned long long written =
        (static_cast<unsigned long long>(information.ftLastWriteTime.dwHighDateTime) << 32) |
        information.ftLastWriteTime.dwLowDateTime; // in 100 ns since 1601
    return {size, static_cast<std::int64_t>(written / 10000000),
            static_cast<std::int64_t>(written % 10000000) * 100};
}

void InputFile::ReadAt(std::int64_t offset, char* buffer, std::size_t size) const
{
    constexpr std::size_t kMostPerCall = std::size_t{1} << 30;
    while (size > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(static_cast<unsigned long long>(offset));
        at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
        DWORD got = 0;
        if (!ReadFile(Handle(handle_), buffer, static_cast<DWORD>(std::min(size, kMostPerCall)),
                      &got, &at)) {
            const DWORD error = GetLastError();
            if (error != ERROR_HANDLE_EOF)
                throw ReadError(Describe(error));
            got = 0;
        }
        if (got == 0)
            throw ChangedError("The file ended before the size it had when it was opened");
        buffer += got;
        offset += got;
        size -= got;
    }
}

std::size_t InputFile::Read(char* buffer, std::size_t size)
{
    constexpr std::size_t kMostPerCall = std::size_t{1} << 30;
    DWORD got = 0;
    if (!ReadFile(Handle(handle_), buffer, static_cast<DWORD>(std::min(size, kMostPerCall)), &got,
                  nullptr)) {
        const DWORD error = GetLastError();
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
            return 0; // the writer has finished
        throw ReadError(Describe(error));
    }
    return got;
}

void InputFile::CheckUnchanged() const
{
    if (regular_ && !(Now() == opened_))
        throw ChangedError("The file's size or time of change differs from when it was opened");
}

} // namespace platform
