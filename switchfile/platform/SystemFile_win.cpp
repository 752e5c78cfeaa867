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

} // namespace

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

OutputFile::OutputFile(std::u16string_view path)
{
    // The system would silently cut the name at a NUL and create another file.
    if (path.find(u'\0') != std::u16string_view::npos)
        throw CreateError(Describe(ERROR_INVALID_NAME));
    const std::wstring name(reinterpret_cast<const wchar_t*>(path.data()), path.size());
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
    constexpr std::size_t kMostPerCall = std::size_t{1} << 30;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        DWORD stored = 0;
        if (!WriteFile(Handle(handle_), p, static_cast<DWORD>(std::min(left, kMostPerCall)),
                       &stored, nullptr))
            throw WriteError(Describe(GetLastError()));
        if (stored == 0)
            throw WriteError("The system stored none of the bytes");
        p += stored;
        left -= stored;
    }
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

} // namespace platform
