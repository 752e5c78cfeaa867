// The output file against the system's CreateFileW and WriteFile: replacing, holding the
// file unshared, and the system's reasons when creation fails.

#include "MiniTest.h"
#include "Win32Support.h"

#include "platform/SystemFile.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

using namespace win32test;

namespace {

// Writes the lines as the switch file writer does: preamble, then the converted text.
void WriteLines(const std::wstring& path, std::u16string_view text, unsigned codePage)
{
    platform::OutputFile file(Utf16(path));
    file.Write(platform::Preamble(codePage));
    file.Write(platform::Encode(text, codePage));
    file.Close();
}

// A second handle on a file, as another program would hold it.
class Handle
{
public:
    Handle(const std::wstring& path, DWORD access, DWORD sharing)
        : value_(CreateFileW(path.c_str(), access, sharing, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr))
    {
        if (value_ == INVALID_HANDLE_VALUE)
            throw minitest::Failure{"cannot open the file from a second handle: " +
                                    SystemText(GetLastError())};
    }
    ~Handle() { CloseHandle(value_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

private:
    HANDLE value_;
};

// Wine keeps the read-only attribute as a file without write permission for the unix user,
// and the unix user root may write such a file all the same: Wine run as root replaces a
// read-only file where Windows refuses. Which way it goes is seen by opening a read-only
// file for writing; on Windows the attribute always holds.
bool ReadOnlyAttributeHolds(const TempFolder& folder)
{
    if (!UnderWine())
        return true;
    const std::wstring probe = folder.Path(L"probe");
    WriteWholeFile(probe, "x");
    MakeReadOnly(probe);
    const HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return true;
    CloseHandle(h);
    return false;
}

// The system's description of a failure, as the writer puts it after "Cannot create file
// "%s". ": without the full stop and line break that close the system's text. Held
// literally where the system speaks English: Wine's texts are short forms of Windows' own.
struct Cause
{
    DWORD error;
    const char* windows;
    const char* wine;
};

constexpr Cause kSharingViolation{
    ERROR_SHARING_VIOLATION,
    "The process cannot access the file because it is being used by another process",
    "Sharing violation"};
constexpr Cause kAccessDenied{ERROR_ACCESS_DENIED, "Access is denied", "Access denied"};
constexpr Cause kPathNotFound{ERROR_PATH_NOT_FOUND, "The system cannot find the path specified",
                              "Path not found"};
constexpr Cause kInvalidName{ERROR_INVALID_NAME,
                             "The filename, directory name, or volume label syntax is incorrect",
                             "Invalid name"};

std::string Expected(const Cause& cause)
{
    if (EnglishSystemTexts())
        return UnderWine() ? cause.wine : cause.windows;
    std::string text = SystemText(cause.error);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

struct CreationRow
{
    std::string name;
    // Makes the situation in the folder; returns the path to create and what stays open.
    std::wstring (*arrange)(const TempFolder& folder, std::unique_ptr<Handle>& holder);
    Cause cause;
    // Whether the path names a file whose content must survive the failure.
    bool existing;
};

constexpr char kOldContent[] = "old content that must survive\r\n";

std::wstring OldFile(const TempFolder& folder)
{
    const std::wstring path = folder.Path(L"old.dat");
    WriteWholeFile(path, kOldContent);
    return path;
}

std::vector<CreationRow> CreationRows()
{
    return {
        {"file held open by another handle without sharing",
         [](const TempFolder& folder, std::unique_ptr<Handle>& holder) {
             const std::wstring path = OldFile(folder);
             holder = std::make_unique<Handle>(path, GENERIC_READ, 0);
             return path;
         },
         kSharingViolation, true},
        // The writer shares nothing, so even a reader that shares everything keeps it out.
        {"file held open by a reader that shares everything",
         [](const TempFolder& folder, std::unique_ptr<Handle>& holder) {
             const std::wstring path = OldFile(folder);
             holder = std::make_unique<Handle>(
                 path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
             return path;
         },
         kSharingViolation, true},
        {"read-only file",
         [](const TempFolder& folder, std::unique_ptr<Handle>&) {
             const std::wstring path = OldFile(folder);
             MakeReadOnly(path);
             return path;
         },
         kAccessDenied, true},
        {"missing folder",
         [](const TempFolder& folder, std::unique_ptr<Handle>&) {
             return folder.Path(L"missing\\out.dat");
         },
         kPathNotFound, false},
        {"name of a folder",
         [](const TempFolder& folder, std::unique_ptr<Handle>&) {
             const std::wstring path = folder.Path(L"sub");
             CreateDirectoryW(path.c_str(), nullptr);
             return path;
         },
         kAccessDenied, false},
        {"character not allowed in names",
         [](const TempFolder& folder, std::unique_ptr<Handle>&) { return folder.Path(L"a<b.dat"); },
         kInvalidName, false},
        // The system would take the name only up to the NUL and create "cut" instead.
        {"NUL inside the name",
         [](const TempFolder& folder, std::unique_ptr<Handle>&) {
             return folder.Path(std::wstring(L"cut\0.dat", 8));
         },
         kInvalidName, false},
    };
}

} // namespace

MT_TABLE_TEST(creationFailsWithTheSystemsReason, CreationRow, CreationRows)
{
    const TempFolder folder;
    std::unique_ptr<Handle> holder;
    const std::wstring path = row.arrange(folder, holder);

    if (row.cause.error == ERROR_ACCESS_DENIED && row.existing && !ReadOnlyAttributeHolds(folder)) {
        minitest::Note("Wine run by the unix root: the read-only attribute does not hold, the "
                       "file is replaced (scripts/test-windows runs this row again as an "
                       "unprivileged user)");
        WriteLines(path, u"MohoSwitch1\r\n", 1252);
        MT_COMPARE(ReadWholeFile(path), std::string("MohoSwitch1\r\n"));
        return;
    }

    std::string cause;
    bool created = false;
    try {
        platform::OutputFile file(Utf16(path));
        created = true;
    } catch (const platform::CreateError& error) {
        cause = error.what();
    }
    MT_CHECK(!created);
    MT_COMPARE(cause, Expected(row.cause));
    holder.reset();
    if (row.existing)
        MT_COMPARE(ReadWholeFile(path), std::string(kOldContent));
    MT_CHECK(!Exists(folder.Path(L"cut")));
}

struct WriteRow
{
    std::string name;
    unsigned codePage;
    std::u16string text;
    std::string bytes;
};

std::vector<WriteRow> WriteRows()
{
    return {
        {"1252 header only: 13 bytes", 1252, u"MohoSwitch1\r\n", "MohoSwitch1\r\n"},
        {"65001 header only: preamble and 16 bytes", 65001, u"MohoSwitch1\r\n",
         "\xEF\xBB\xBFMohoSwitch1\r\n"},
        {"1252 empty viseme and substitutes", 1252, u"MohoSwitch1\r\n1 \r\n2 \u0416\u0100\r\n",
         "MohoSwitch1\r\n1 \r\n2 ?A\r\n"},
        {"932 record", 932, u"MohoSwitch1\r\n1 \u65E5\r\n", "MohoSwitch1\r\n1 \x93\xFA\r\n"},
    };
}

MT_TABLE_TEST(writesTheBytesAsGiven, WriteRow, WriteRows)
{
    const TempFolder folder;
    const std::wstring path = folder.Path(L"out.dat");
    WriteLines(path, row.text, row.codePage);
    MT_COMPARE(ReadWholeFile(path), row.bytes);
}

MT_TEST(replacesALongerFileWhole)
{
    const TempFolder folder;
    const std::wstring path = folder.Path(L"out.dat");
    WriteWholeFile(path, std::string(4096, 'x'));
    WriteLines(path, u"MohoSwitch1\r\n", 1252);
    MT_COMPARE(ReadWholeFile(path), std::string("MohoSwitch1\r\n"));
}

// An existing file is emptied at creation, before any text is written.
MT_TEST(creationEmptiesTheFile)
{
    const TempFolder folder;
    const std::wstring path = folder.Path(L"out.dat");
    WriteWholeFile(path, kOldContent);
    platform::OutputFile file(Utf16(path));
    WIN32_FILE_ATTRIBUTE_DATA data;
    MT_CHECK(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data));
    MT_COMPARE(data.nFileSizeLow, 0u);
    MT_COMPARE(data.nFileSizeHigh, 0u);
}

MT_TEST(holdsTheFileUnsharedUntilClosed)
{
    const TempFolder folder;
    const std::wstring path = folder.Path(L"out.dat");
    platform::OutputFile file(Utf16(path));
    file.Write("MohoSwitch1\r\n");
    const HANDLE reader =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = GetLastError();
    if (reader != INVALID_HANDLE_VALUE)
        CloseHandle(reader);
    MT_CHECK(reader == INVALID_HANDLE_VALUE);
    MT_COMPARE(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    file.Close();
    MT_COMPARE(ReadWholeFile(path), std::string("MohoSwitch1\r\n"));
}

MT_TEST(writeAfterCloseIsAWriteError)
{
    const TempFolder folder;
    platform::OutputFile file(Utf16(folder.Path(L"out.dat")));
    file.Close();
    file.Close(); // a second close does nothing
    bool thrown = false;
    try {
        file.Write("x");
    } catch (const platform::WriteError&) {
        thrown = true;
    }
    MT_CHECK(thrown);
}
