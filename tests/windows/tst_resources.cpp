// The program's resources as the system reads them from an executable linked like
// Orvalen2022.exe: version record, icon and application manifest. A toolchain's default
// manifest is linked in after them, as MinGW toolchains that have one do.

#include "MiniTest.h"
#include "Win32Support.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <vector>

using namespace win32test;

namespace {

std::wstring OwnPath()
{
    wchar_t path[MAX_PATH];
    // With a null module this is the running executable; the length returned leaves out the
    // terminating null, so the string holds exactly the path.
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::wstring(path, length);
}

std::vector<char> VersionRecord()
{
    const std::wstring self = OwnPath();
    DWORD ignored = 0;
    // A size of 0 means the executable has no version record, which the check reports.
    const DWORD size = GetFileVersionInfoSizeW(self.c_str(), &ignored);
    MT_CHECK(size > 0);
    std::vector<char> record(size);
    MT_CHECK(GetFileVersionInfoW(self.c_str(), 0, size, record.data()));
    return record;
}

std::string Narrow(const wchar_t* text)
{
    std::string out;
    // Each unit below 0x80 is copied and any other becomes '?', so "café" gives "caf?".
    for (; *text; ++text)
        out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

std::string VersionString(std::vector<char>& record, const wchar_t* field)
{
    void* value = nullptr;
    UINT length = 0;
    // The key names the string table block and then the field; a field absent from that block
    // reads as "<missing>".
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + field;
    if (!VerQueryValueW(record.data(), key.c_str(), &value, &length) || value == nullptr)
        return "<missing>";
    return Narrow(static_cast<const wchar_t*>(value));
}

// A setting of the manifest that the process runs with.
std::string Setting(const wchar_t* space, const wchar_t* name)
{
    wchar_t value[128] = {};
    SIZE_T length = 0;
    if (!QueryActCtxSettingsW(0, nullptr, space, name, value, 128, &length))
        return "<none>";
    return Narrow(value);
}

// The dpiAware setting is read from the 2005 namespace and dpiAwareness from the 2016 one.
constexpr wchar_t kSettings2005[] = L"http://schemas.microsoft.com/SMI/2005/WindowsSettings";
constexpr wchar_t kSettings2016[] = L"http://schemas.microsoft.com/SMI/2016/WindowsSettings";

std::string Lower(std::string text)
{
    // Only ASCII capitals are changed; any other char stays as it is.
    for (char& c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

#pragma pack(push, 2)
// Packing on 2 bytes lays the entry out as the group resource stores it: four bytes, two words, a
// double word and a word, 14 bytes with no padding; id is the resource id of one icon image.
struct IconGroupEntry
{
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
struct IconGroup
{
    WORD reserved, type, count;
    // Only the first entry is declared; count entries follow one another in the resource, and the
    // loop reads them through this array.
    IconGroupEntry entries[1];
};
#pragma pack(pop)

} // namespace

MT_TEST(versionRecord)
{
    std::vector<char> record = VersionRecord();
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    MT_CHECK(VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    MT_COMPARE(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(1, 1)));
    MT_COMPARE(fixed->dwFileVersionLS, static_cast<DWORD>(0));
    MT_COMPARE(fixed->dwProductVersionMS, static_cast<DWORD>(MAKELONG(0, 1)));
    MT_COMPARE(fixed->dwProductVersionLS, static_cast<DWORD>(0));
    MT_COMPARE(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    // The strings are read from the record's string table and narrowed to ASCII before comparing.
    MT_COMPARE(VersionString(record, L"FileDescription"), std::string("Orvalen2022"));
    MT_COMPARE(VersionString(record, L"ProductName"), std::string("Orvalen2022"));
    MT_COMPARE(VersionString(record, L"FileVersion"), std::string("1.1.0.0"));
    MT_COMPARE(VersionString(record, L"ProductVersion"), std::string("1.0.0.0"));
    MT_COMPARE(VersionString(record, L"OriginalFilename"), std::string("Orvalen2022.exe"));
    MT_COMPARE(VersionString(record, L"InternalName"), std::string("Orvalen2022"));
}

MT_TEST(iconInEverySize)
{
    const HRSRC found = FindResourceW(nullptr, L"IDI_ICON1", MAKEINTRESOURCEW(14)); // RT_GROUP_ICON
    MT_CHECK(found != nullptr);
    // With a null module the resource comes from the executable; the locked pointer is the group's
    // directory.
    const auto* group = static_cast<const IconGroup*>(LockResource(LoadResource(nullptr, found)));
    MT_CHECK(group != nullptr);
    std::string sizes;
    for (WORD i = 0; i < group->count; ++i) {
        const IconGroupEntry& entry = group->entries[i];
        // Every size must be 32 bits per pixel and square.
        MT_COMPARE(entry.bitCount, static_cast<WORD>(32));
        MT_COMPARE(static_cast<int>(entry.width), static_cast<int>(entry.height));
        // A width byte of 0 stands for 256 in icon directories; each size is followed by a blank,
        // so the expected text ends with one, in the resource's own order.
        sizes += std::to_string(entry.width == 0 ? 256 : entry.width) + " ";
    }
    MT_COMPARE(sizes, std::string("16 32 48 64 128 "));
}

MT_TEST(manifestIsTheProgramsOwn)
{
    // Only the program's manifest has these; the toolchain's default has none of them.
    MT_COMPARE(Setting(kSettings2016, L"dpiAwareness"), std::string("PerMonitorV2, PerMonitor"));
    MT_COMPARE(Setting(kSettings2005, L"dpiAware"), std::string("true/pm"));

    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION runLevel = {};
    SIZE_T length = 0;
    // Flags 0 and a null context, as in Setting; the program asks for asInvoker with no UI access.
    MT_CHECK(QueryActCtxW(0, nullptr, nullptr, RunlevelInformationInActivationContext, &runLevel,
                          sizeof runLevel, &length));
    MT_COMPARE(static_cast<int>(runLevel.RunLevel), static_cast<int>(ACTCTX_RUN_LEVEL_AS_INVOKER));
    MT_COMPARE(runLevel.UiAccess, static_cast<DWORD>(0));
}

// The manifest's dependency makes the loader take comctl32.dll from the Common Controls 6
// assembly rather than the system folder.
MT_TEST(commonControls6)
{
    // A bare name is resolved through the activation context, so the manifest's dependency decides
    // which copy is loaded.
    const HMODULE comctl = LoadLibraryW(L"comctl32.dll");
    MT_CHECK(comctl != nullptr);
    wchar_t path[MAX_PATH];
    MT_CHECK(GetModuleFileNameW(comctl, path, MAX_PATH) > 0);
    // Lower-cased so that the match does not depend on how the folder names are cased.
    const std::string where = Lower(Narrow(path));
    minitest::Note("comctl32.dll from " + where);
    // The assembly folder's name, with "_6." before its version, shows the Common Controls 6 copy
    // was loaded.
    MT_CHECK(where.find("microsoft.windows.common-controls_6595b64144ccf1df_6.") !=
             std::string::npos);
    // Here the file version is not compared, for the reason the note gives.
    if (UnderWine()) {
        minitest::Note(
            "Wine stamps its Common Controls 6 copy with version 5.81 too: not compared");
        return;
    }
    // A size of 0 leaves the vector empty, which the next check reports.
    std::vector<char> record(GetFileVersionInfoSizeW(path, nullptr));
    MT_CHECK(!record.empty());
    MT_CHECK(GetFileVersionInfoW(path, 0, static_cast<DWORD>(record.size()), record.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    MT_CHECK(VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
    // The high word of dwFileVersionMS is the major version.
    MT_COMPARE(static_cast<int>(HIWORD(fixed->dwFileVersionMS)), 6);
}

MT_TEST(perMonitorV2DpiAwareness)
{
    // The awareness the thread starts with comes from the process's settings.
    const DPI_AWARENESS_CONTEXT context = GetThreadDpiAwarenessContext();
    if (UnderWine()) {
        // Wine 8 reads the manifest's setting (see manifestIsTheProgramsOwn) but reports
        // per-monitor awareness of the first version for every process, with a manifest or
        // without, so it cannot show the setting at work.
        minitest::Note("Wine " + WineVersion() +
                       ": expecting per-monitor awareness (first version)");
        MT_CHECK(AreDpiAwarenessContextsEqual(context, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE));
        return;
    }
    MT_CHECK(AreDpiAwarenessContextsEqual(context, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2));
}
