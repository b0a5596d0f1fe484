// What DuskLauncher.exe carries: its version resource, its manifest and its icon, that it
// needs no DLL of the compiler beside it, and no call newer than the first Windows 10.
#include "support.h"
#include <windows.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

// Examines the built DuskLauncher.exe without ever running it. The fixture maps the file as a
// resource image for each test, and the manifest and icon tests look resources up through that
// handle. The version test goes by path through the version API, and the last two tests read the
// file's raw bytes and walk its PE headers. A failed load in SetUp ends the test before its body
// runs.
class executable : public ::testing::Test {
  protected:
    void SetUp() override
    {
        reset_launcher_state();
        path = build_dir() + L"\\DuskLauncher.exe";
        // With these flags Windows maps the file but neither runs its entry point nor loads the
        // DLLs it imports.
        module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override { FreeLibrary(module); }
    std::string resource(const wchar_t* name, const wchar_t* type)
    {
        // Gives a copy of the resource's bytes, or an empty string when there is no such resource.
        // The length comes from SizeofResource because resource data need not end in a zero.
        HRSRC r = FindResourceW(module, name, type);
        if (!r) return {};
        HGLOBAL g = LoadResource(module, r);
        return std::string((const char*)LockResource(g), SizeofResource(module, r));
    }
    std::wstring path;
    HMODULE module = nullptr;
};

TEST_F(executable, carries_the_version_resource)
{
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", (void**)&fixed, &len));
    EXPECT_EQ(fixed->dwFileVersionMS, 0u);
    EXPECT_EQ(fixed->dwFileVersionLS, 7u << 16);
    EXPECT_EQ(fixed->dwProductVersionLS, 7u << 16);
    auto text = [&](const wchar_t* field) {
        wchar_t* value = nullptr;
        UINT n = 0;
        // The string table is named by language and code page in hex: 0409 is US English, 04b0 is
        // 1200, Unicode.
        std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + field;
        return VerQueryValueW(info.data(), key.c_str(), (void**)&value, &n) ? std::wstring(value) : L"";
    };
    EXPECT_EQ(text(L"FileVersion"), L"0.0.7");
    EXPECT_EQ(text(L"ProductVersion"), L"0.0.7");
    EXPECT_EQ(text(L"InternalName"), L"DuskLauncher");
    EXPECT_EQ(text(L"OriginalFilename"), L"DuskLauncher.exe");
}

TEST_F(executable, carries_the_application_manifest)
{
    // Type 24 is a manifest, and id 1 is the one Windows applies when it starts the program.
    std::string m = resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_FALSE(m.empty());
    const char* needed[] = {
        "name=\"DuskCellforge.Launcher\"",
        "level=\"asInvoker\"",
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // Windows 10 and later
        "PerMonitorV2, PerMonitor",
        ">true/pm<",
        "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
    };
    // A plain substring search: swapping attributes or changing the spacing in the manifest fails
    // it even if the meaning stays the same.
    for (const char* n : needed) EXPECT_NE(m.find(n), std::string::npos) << n;
}

TEST_F(executable, carries_the_icon_named_appicon)
{
    EXPECT_NE(FindResourceW(module, L"APPICON", MAKEINTRESOURCEW(14) /* group icon */), nullptr);
}

TEST_F(executable, is_a_windows_program_that_imports_no_compiler_runtime)
{
    std::string image = read_file(path);
    ASSERT_GT(image.size(), 0x400u);
    auto dos = (const IMAGE_DOS_HEADER*)image.data();
    auto nt = (const IMAGE_NT_HEADERS64*)(image.data() + dos->e_lfanew);
    EXPECT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
    EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
    // The whole file is searched, not just the import table, and a stem such as libstdc++ matches
    // whatever suffix follows it.
    for (const char* dll : {"libstdc++", "libgcc_s", "libwinpthread", "zlib1.dll", "msvcp140"})
        EXPECT_EQ(image.find(dll), std::string::npos) << dll;
}

// The names the executable imports, by DLL, read from its import directory.
static std::vector<std::string> imported_names(const std::string& image)
{
    auto dos = (const IMAGE_DOS_HEADER*)image.data();
    auto nt = (const IMAGE_NT_HEADERS64*)(image.data() + dos->e_lfanew);
    auto sections = IMAGE_FIRST_SECTION(nt);
    // Turns an address in the loaded image into a place in the file's bytes. With a section loaded
    // at 0x3000 and stored at 0x1800, 0x3010 becomes offset 0x1810. Null when no section holds the
    // address.
    auto at = [&](DWORD rva) -> const char* {
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; i++) {
            const IMAGE_SECTION_HEADER& s = sections[i];
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.Misc.VirtualSize)
                return image.data() + s.PointerToRawData + (rva - s.VirtualAddress);
        }
        return nullptr;
    };
    std::vector<std::string> names;
    DWORD dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    for (auto d = (const IMAGE_IMPORT_DESCRIPTOR*)at(dir); d && d->Name; d++) {
        std::string dll = at(d->Name);
        // The lookup table is preferred; where a linker left it zero, the address table on disk
        // holds the same entries. A zero entry ends the list, and imports by ordinal are skipped
        // as they have no name.
        for (auto t = (const IMAGE_THUNK_DATA64*)at(d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk);
             t && t->u1.AddressOfData; t++)
            if (!(t->u1.Ordinal & IMAGE_ORDINAL_FLAG64))
                names.push_back(dll + "!" + ((const IMAGE_IMPORT_BY_NAME*)at((DWORD)t->u1.AddressOfData))->Name);
    }
    return names;
}

TEST_F(executable, imports_no_call_newer_than_the_first_windows_10)
{
    std::vector<std::string> names = imported_names(read_file(path));
    // An empty list would let the loop below pass without comparing anything, so one import must
    // be found first.
    ASSERT_NE(std::find(names.begin(), names.end(), "USER32.dll!CreateWindowExW"), names.end())
        << "the import directory reads";
    // what Windows 10 1607 and 1703 added that a launcher like this one would call
    for (const char* later :
         {"SetProcessDpiAwarenessContext", "GetDpiForWindow", "GetDpiForSystem", "AdjustWindowRectExForDpi",
          "GetSystemMetricsForDpi", "SystemParametersInfoForDpi", "EnableNonClientDpiScaling",
          "GetThreadDpiAwarenessContext", "SetThreadDpiAwarenessContext", "GetAwarenessFromDpiAwarenessContext",
          "AreDpiAwarenessContextsEqual", "GetWindowDpiAwarenessContext", "SetThreadDescription"})
        for (const std::string& n : names) EXPECT_NE(n.substr(n.find('!') + 1), later) << n;
}
