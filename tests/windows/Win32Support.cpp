/*
 * Implements the Win32 helpers that the tests use around the code under test. TempFolder makes a
 * uniquely named folder in the system temporary folder and removes it recursively when destroyed.
 * The file helpers report failures through SystemFailure, which throws a minitest::Failure with
 * the system's own text for the last error. Wine is recognised by an export of its ntdll, and the
 * language of system texts by the user's UI language.
 */
#include "Win32Support.h"

#include "MiniTest.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vector>

namespace win32test {
namespace {

[[noreturn]] void SystemFailure(const char* what, const std::wstring& path)
{
    // The error is read first, before the string work below can overwrite it.
    const DWORD error = GetLastError();
    std::string name;
    // A non-ASCII path character is shown as '?', so the message stays plain ASCII.
    for (const wchar_t c : path)
        name += c < 0x80 ? static_cast<char>(c) : '?';
    throw minitest::Failure{std::string(what) + " " + name + ": " + SystemText(error)};
}

void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            // The attributes are reset so that files made read-only by the tests can still be
            // deleted.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    // The folder goes last, once it is empty; failures anywhere in the tree are ignored.
    RemoveDirectoryW(folder.c_str());
}

} // namespace

TempFolder::TempFolder()
{
    wchar_t base[MAX_PATH + 1];
    // GetTempPathW returns the length without the terminator, or the size it needs when the buffer
    // is too small, so a result above MAX_PATH is a failure; the path ends in a backslash.
    const DWORD length = GetTempPathW(MAX_PATH + 1, base);
    if (length == 0 || length > MAX_PATH)
        SystemFailure("no temporary folder", L"");
    // The attempt number keeps each name new even when the tick count has not moved between tries.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        path_ = std::wstring(base, length) + L"orvalen-" + std::to_wstring(GetCurrentProcessId()) +
                L"-" + std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(attempt);
        if (CreateDirectoryW(path_.c_str(), nullptr))
            return;
    }
    SystemFailure("cannot create", path_);
}

TempFolder::~TempFolder()
{
    RemoveTree(path_);
}

std::wstring TempFolder::Path(std::wstring_view name) const
{
    return path_ + L"\\" + std::wstring(name);
}

std::u16string_view Utf16(std::wstring_view text)
{
    // wchar_t is 16 bits on Windows, so the same units can be read as char16_t.
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

void WriteWholeFile(const std::wstring& path, std::string_view bytes)
{
    // CREATE_ALWAYS empties an existing file, and a share mode of 0 keeps other handles out while
    // it is open.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        SystemFailure("cannot create", path);
    DWORD written = 0;
    const BOOL ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    // A short write counts as a failure, just as a failed call does.
    if (!ok || written != bytes.size())
        SystemFailure("cannot write", path);
}

std::string ReadWholeFile(const std::wstring& path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        SystemFailure("cannot open", path);
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    // The loop ends at end of file, where got is 0, or when ReadFile fails.
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void MakeReadOnly(const std::wstring& path)
{
    if (!SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY))
        SystemFailure("cannot make read-only", path);
}

std::string WineVersion()
{
    using Version = const char*(__cdecl*)();
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // FormatMessage-style FARPROC is converted through void* into the function pointer type; on
    // Windows the export is absent, so the result is null and the version is empty.
    const auto version = ntdll ? reinterpret_cast<Version>(reinterpret_cast<void*>(
                                     GetProcAddress(ntdll, "wine_get_version")))
                               : nullptr;
    return version ? std::string(version()) : std::string();
}

bool EnglishSystemTexts()
{
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_ENGLISH;
}

std::string SystemText(unsigned long error)
{
    wchar_t* buffer = nullptr;
    // Language 0 lets the system choose; the buffer is allocated by the system and released with
    // LocalFree.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0) {
        // The first call measures the UTF-8 size and the second fills the string; the system's
        // trailing full stop and line break are kept.
        const int size = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), nullptr,
                                             0, nullptr, nullptr);
        text.resize(static_cast<std::size_t>(size));
        WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), text.data(), size,
                            nullptr, nullptr);
    }
    LocalFree(buffer);
    return text;
}

} // namespace win32test
