// The tool's files against the system: a file replaced only once its new content is whole
// (ReplaceFileW, MoveFileExW), devices written directly, and a file read through one opening
// that tells when it changed.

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

#include <algorithm>
#include <string>
#include <vector>

using namespace win32test;

namespace {

// The names in a folder, sorted, joined by blanks (those of the tests are ASCII).
std::string NamesIn(const TempFolder& folder)
{
    // The names are gathered first and sorted below, because FindFirstFileW and FindNextFileW give
    // no guaranteed order, and the tests compare the joined text exactly.
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    // The pattern "*" also matches "." and "..", which are dropped below; when the search cannot
    // start, nothing is listed and the result is the empty string.
    const HANDLE search = FindFirstFileW(folder.Path(L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            // Each UTF-16 unit is turned into one char in turn.
            names.emplace_back(name.begin(), name.end());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    // Joined with one blank between names and none at either end, so {"sub", "held.dat"} gives
    // "held.dat sub".
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

// Runs action and returns what() of an Error it throws; an exception of any other type passes
// through, and a normal return gives "<no failure>", which the tests compare against.
template <class Error, class Action> std::string FailureOf(Action action)
{
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "<no failure>";
}

// One case of the table test: whether the target exists before the ReplacementFile is made, and
// whether Commit is called before it is destroyed.
struct ReplaceRow
{
    std::string name;
    bool exists;
    bool commit;
};

// The four rows are every combination of the two flags.
std::vector<ReplaceRow> ReplaceRows()
{
    return {
        {"existing file, committed", true, true},
        {"existing file, abandoned", true, false},
        {"new file, committed", false, true},
        {"new file, abandoned", false, false},
    };
}

} // namespace

MT_TABLE_TEST(replacementTakesThePlaceOnlyWhenCommitted, ReplaceRow, ReplaceRows)
{
    const TempFolder folder;
    const std::wstring path = folder.Path(L"take.dat");
    // The old content is longer than the new one, so a write in place that left the old tail would
    // show in the whole-file comparison after the commit.
    if (row.exists)
        WriteWholeFile(path, "old content, longer than the new");
    // Taken before the ReplacementFile exists, so an abandoned replacement can be shown to leave
    // the folder exactly as it was.
    const std::string before = NamesIn(folder);
    {
        // The inner block makes the destructor run before the checks after it; for an uncommitted
        // file, that destruction is what must take the new file away.
        platform::ReplacementFile file(Utf16(path));
        // A path to a regular file is not written directly, unlike the "NUL" device below.
        MT_CHECK(!file.Direct());
        file.Write("MohoSwitch1\r\n");
        // Written beside it; the file itself is as it was.
        MT_CHECK(NamesIn(folder) != before);
        if (row.exists)
            MT_COMPARE(ReadWholeFile(path), std::string("old content, longer than the new"));
        else
            MT_CHECK(!Exists(path));
        if (row.commit)
            file.Commit();
    }
    // Abandoned: the same names as before, so the new file is gone and, for a new file, no
    // take.dat was made.
    if (!row.commit) {
        MT_COMPARE(NamesIn(folder), before);
        if (row.exists)
            MT_COMPARE(ReadWholeFile(path), std::string("old content, longer than the new"));
        return;
    }
    // Committed: only take.dat is left, so the file written beside it took its place rather than
    // staying as a copy.
    MT_COMPARE(NamesIn(folder), std::string("take.dat"));
    MT_COMPARE(ReadWholeFile(path), std::string("MohoSwitch1\r\n"));
}

MT_TEST(replacementRefusesWhatCannotBeWritten)
{
    const TempFolder folder;
    const std::wstring held = folder.Path(L"held.dat");
    WriteWholeFile(held, "old");
    // Share mode 0 denies every other opening while this handle lives, so the replacement cannot
    // get at held.dat.
    const HANDLE holder =
        CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    MT_CHECK(holder != INVALID_HANDLE_VALUE);
    const std::string cause =
        FailureOf<platform::CreateError>([&] { platform::ReplacementFile file(Utf16(held)); });
    // Closed before the file is read back, because with share mode 0 ReadWholeFile could not open
    // it either.
    CloseHandle(holder);
    MT_CHECK(cause != "<no failure>");
    MT_COMPARE(ReadWholeFile(held), std::string("old"));

    // A folder as the target, and a target inside a folder that does not exist, must both fail in
    // the constructor.
    CreateDirectoryW(folder.Path(L"sub").c_str(), nullptr);
    MT_CHECK(FailureOf<platform::CreateError>([&] {
                 platform::ReplacementFile file(Utf16(folder.Path(L"sub")));
             }) != "<no failure>");
    MT_CHECK(FailureOf<platform::CreateError>([&] {
                 platform::ReplacementFile file(Utf16(folder.Path(L"missing\\take.dat")));
             }) != "<no failure>");
    // None of the three refusals left a file behind: only the two entries the test made are there.
    MT_COMPARE(NamesIn(folder), std::string("held.dat sub"));
}

// The identity that keeps an output from replacing an input: the same file by any path,
// another file of the same content not.
MT_TEST(identityTellsTheSameFileByAnyPath)
{
    const TempFolder folder;
    const std::wstring source = folder.Path(L"source.txt");
    WriteWholeFile(source, "keys");
    WriteWholeFile(folder.Path(L"copy.txt"), "keys");
    CreateDirectoryW(folder.Path(L"sub").c_str(), nullptr);
    const auto identity = platform::IdentityOf(Utf16(source));
    MT_CHECK(identity.has_value());
    // A file on disk has stream false.
    MT_CHECK(!identity->stream);
    // A different spelling of the same path, through sub and back, must give an identity equal to
    // the first.
    const auto again = platform::IdentityOf(Utf16(folder.Path(L"sub\\..\\source.txt")));
    MT_CHECK(again.has_value() && *again == *identity);
    const auto copy = platform::IdentityOf(Utf16(folder.Path(L"copy.txt")));
    // The same content in another file gives an unequal identity, so the identity does not compare
    // content.
    MT_CHECK(copy.has_value() && !(*copy == *identity));
    // A file that does not exist gives no value instead of throwing.
    MT_CHECK(!platform::IdentityOf(Utf16(folder.Path(L"missing.txt"))).has_value());
}

// Checked where the replacement would be refused, without creating anything.
MT_TEST(replaceableCheckedWithoutCreating)
{
    const TempFolder folder;
    WriteWholeFile(folder.Path(L"old.dat"), "old");
    CreateDirectoryW(folder.Path(L"sub").c_str(), nullptr);
    // An existing file and a name not yet taken both pass without throwing.
    platform::CheckReplaceable(Utf16(folder.Path(L"old.dat")));
    platform::CheckReplaceable(Utf16(folder.Path(L"new.dat")));
    MT_CHECK(FailureOf<platform::CreateError>([&] {
                 platform::CheckReplaceable(Utf16(folder.Path(L"sub")));
             }) != "<no failure>");
    MT_CHECK(FailureOf<platform::CreateError>([&] {
                 platform::CheckReplaceable(Utf16(folder.Path(L"missing\\take.dat")));
             }) != "<no failure>");
    // The checks created nothing: new.dat is not in the folder.
    MT_COMPARE(NamesIn(folder), std::string("old.dat sub"));
}

// What Ctrl+C does before the process ends: the new file goes while it is still open and
// written; the old file stays.
MT_TEST(interruptRemovesTheNewFile)
{
    const TempFolder folder;
    const std::wstring take = folder.Path(L"take.dat");
    WriteWholeFile(take, "old");
    {
        platform::ReplacementFile file(Utf16(take));
        file.Write("part of the new");
        // While being written, the new file exists beside take.dat under another name.
        MT_CHECK(NamesIn(folder) != std::string("take.dat"));
        // Called while the file is still open and half written; the Write after it must still
        // return, and the destructor must leave nothing behind.
        platform::RemoveNewFilesNow();
        file.Write(" content");
    }
    MT_COMPARE(NamesIn(folder), std::string("take.dat"));
    MT_COMPARE(ReadWholeFile(take), std::string("old"));
    // A file committed since is no longer the interrupt's.
    platform::ReplacementFile again(Utf16(take));
    again.Write("new");
    again.Commit();
    // The committed file has become take.dat itself, so this call must leave its content alone.
    platform::RemoveNewFilesNow();
    MT_COMPARE(ReadWholeFile(take), std::string("new"));
}

MT_TEST(devicesAreWrittenDirectly)
{
    // "NUL" is the null device: it is written directly, with no file beside it, and Commit on it
    // must not throw.
    platform::ReplacementFile file(u"NUL");
    MT_CHECK(file.Direct());
    file.Write("anything");
    file.Commit();
}

MT_TEST(inputReadsAtOffsetsAndTellsChanges)
{
    const TempFolder folder;
    const std::wstring path = folder.Path(L"source.txt");
    WriteWholeFile(path, "0123456789");
    {
        // ReadAt and CheckUnchanged are called on a const InputFile.
        const platform::InputFile file(Utf16(path));
        MT_CHECK(file.Regular());
        MT_COMPARE(file.Size(), static_cast<std::int64_t>(10));
        char bytes[4] = {};
        // Four bytes from offset 6 of "0123456789" are "6789".
        file.ReadAt(6, bytes, 4);
        MT_COMPARE(std::string(bytes, 4), std::string("6789"));
        file.CheckUnchanged();

        // Cut short by another handle: the rest is missing, and the file tells so.
        const HANDLE other =
            CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
        MT_CHECK(other != INVALID_HANDLE_VALUE);
        LARGE_INTEGER at;
        at.QuadPart = 3;
        // The pointer is set to byte 3 and the end of the file moved there, leaving "012", so
        // offset 6 now lies past the end.
        MT_CHECK(SetFilePointerEx(other, at, nullptr, FILE_BEGIN) && SetEndOfFile(other));
        CloseHandle(other);
        // The read past the new end must throw ChangedError instead of returning fewer bytes.
        MT_CHECK(FailureOf<platform::ChangedError>([&] { file.ReadAt(6, bytes, 4); }) !=
                 "<no failure>");
        MT_CHECK(FailureOf<platform::ChangedError>([&] { file.CheckUnchanged(); }) !=
                 "<no failure>");
    }
    // Opening a file that does not exist throws OpenError.
    MT_CHECK(FailureOf<platform::OpenError>([&] {
                 platform::InputFile file(Utf16(folder.Path(L"missing.txt")));
             }) != "<no failure>");
}
