#pragma once

// What the Win32 tests need around the code under test: a folder of their own, whole-file
// reads and writes, and what kind of system they run on.

#include <string>
#include <string_view>

namespace win32test {

// A fresh folder in the system's temporary folder, removed with everything in it.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::wstring Path(std::wstring_view name) const;

private:
    std::wstring path_;
};

std::u16string_view Utf16(std::wstring_view text);

void WriteWholeFile(const std::wstring& path, std::string_view bytes);
std::string ReadWholeFile(const std::wstring& path);
bool Exists(const std::wstring& path);
void MakeReadOnly(const std::wstring& path);

// Wine's version ("8.0"), or empty on Windows. Wine's ntdll says so; Windows' has no such export.
std::string WineVersion();
inline bool UnderWine()
{
    return !WineVersion().empty();
}

// Whether the system's texts are in English, so that the tests may hold them literally.
bool EnglishSystemTexts();

// The system's own text for an error code, as FormatMessageW gives it, in UTF-8.
std::string SystemText(unsigned long error);

} // namespace win32test
