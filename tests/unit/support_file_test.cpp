// The support file, read back with the launcher's own zip reader: what it holds (and that no
// save is in it), a file past 64 MB by its end, where it goes and what the player is told, a
// write cut after each of its steps, and Quit while one is written; and the zip writer itself.
#include "shell/support_file.h"
#include "menu/navigation.h"
#include "shell/log.h"
#include "shell/shell.h"
#include "shell/zip_writer.h"
#include "update/zip.h"
#include "support.h"
#include <gtest/gtest.h>
#include <cstring>
#include <map>

// Builds support files from throwaway release folders and checks them by reading the zip back into
// a map of entry name to inflated bytes, so contents are compared and not packed data. Both groups
// of tests go through entries_of, which feeds an archive in memory to the launcher's zip reader.
// The support_file fixture supplies the release, the target folders and a fixed time, which makes
// the expected file name known in advance. The cut test runs the writing in a separate program,
// since a cut ends the process; the last two tests drive the zip writer alone, into a string that
// can be given a size limit.
typedef std::map<std::string, std::string> Entries;  // name in the zip: its bytes

// The reader's way into an archive held in a std::string, which ctx points to.
static bool read_memory(void* ctx, uint64_t offset, void* buf, size_t n)
{
    const std::string& s = *(const std::string*)ctx;
    // A read that would pass the end is refused whole, so a truncated archive fails the reader
    // instead of running beyond the string.
    if (offset + n > s.size()) return false;
    memcpy(buf, s.data() + offset, n);
    return true;
}

// Takes inflated bytes in the order they come and adds them to the string behind ctx, so an entry
// may arrive in several pieces.
static bool append_to(void* ctx, const unsigned char* data, size_t n)
{
    ((std::string*)ctx)->append((const char*)data, n);
    return true;
}

// Every entry of a zip in memory, through update/zip.h; a failure when it does not read.
static Entries entries_of(const std::string& zip)
{
    Entries out;
    // The source keeps a pointer to the caller's string, not a copy. The cast drops const because
    // ctx is a plain void*; read_memory does not change the string.
    ByteSource src{(void*)&zip, zip.size(), read_memory};
    std::vector<ZipEntry> entries;
    if (!zip_read_directory(src, entries)) {
        // The function returns a value, so a fatal ASSERT cannot be used here; the failure is
        // recorded and the caller gets an empty map.
        ADD_FAILURE() << "not a zip the launcher can read";
        return out;
    }
    for (const ZipEntry& e : entries) {
        std::string data;
        // A bad entry fails the test but the loop goes on, so the others are still checked. Method
        // 8 is deflate in the zip format, and even an empty entry is expected to use it.
        EXPECT_TRUE(zip_extract(src, e, append_to, &data)) << e.name;
        EXPECT_EQ(e.method, 8) << e.name << " is deflated";
        out[e.name] = data;
    }
    return out;
}

// The names in a folder that match a pattern.
static std::vector<std::wstring> files_in(const std::wstring& dir, const wchar_t* pattern = L"*")
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + L"\\" + pattern).c_str(), &fd);
    // No match and no such folder both end here, as an empty list.
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        // The pattern * also matches the folder itself and its parent, which would spoil the
        // counts.
        if (wcscmp(fd.cFileName, L".") && wcscmp(fd.cFileName, L"..")) names.push_back(fd.cFileName);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return names;
}

// Serves as a marker to search the zip for and as a known size: its 22 characters appear as "22
// bytes" in the listing.
static const char kSave[] = "SAVE-BYTES-of-slot-one";

// A release folder with a version, a save and one backup, and two empty folders in the place of
// the player's Desktop and Downloads. The logs and settings are left to each test, so a test that
// adds none also covers their absence.
class support_file : public fresh_launcher {
  protected:
    TempDir release, desktop, downloads;
    void SetUp() override
    {
        // The reset comes first because it puts the game folder back too; after use_root it would
        // undo it.
        fresh_launcher::SetUp();
        use_root(release.path());
        write_file(release / L"version.txt", "0.0.7\n");
        write_file(release / L"gamedata\\slot1.sav", kSave);
        // Three levels below the release folder, to test how deep the listing goes. With slot2.sav
        // the backup is 2 files of 22 + 2 = 24 bytes.
        write_file(release / L"save-backups\\2026-01-02_030405_before_v0.0.7\\slot1.sav", kSave);
        write_file(release / L"save-backups\\2026-01-02_030405_before_v0.0.7\\slot2.sav", "22");
    }
    // The launcher's own input with just the target folders and the time replaced.
    SupportInput input(std::vector<std::wstring> folders)
    {
        SupportInput in = support_input();
        in.folders = std::move(folders);
        // In SYSTEMTIME's order: year, month, day of the week, day, then the time. The 4 is
        // Thursday and the 31 is the day.
        in.when = {2026, 12, 4, 31, 9, 5, 7, 0};
        return in;
    }
    // Must agree with the time set in input().
    std::wstring name() { return L"DuskLauncher-support-2026-12-31_090507.zip"; }
};

TEST_F(support_file, holds_the_logs_the_settings_the_listings_and_the_system_and_no_save)
{
    const struct {
        const wchar_t* at;  // in the release folder
        const char* name;   // in the zip
        std::string bytes;
    } files[] = {
        {L"launcher.log", "launcher.log", "2026-12-31 09:05:06.000 chose System > Make a support file\r\n"},
        {L"launcher.log.1", "launcher.log.1", "2026-12-30 20:00:00.000 closed\r\n"},
        {L"out\\install.log", "install.log", "[3/5] Building the game\n"},
        {L"launcher.ini", "launcher.ini", std::string("\xFF\xFE[\0P\0]\0", 8)},
        {L"config.ini", "config.ini", "[Display]\r\nMode=fullscreen\r\n"},
    };
    for (const auto& f : files) write_file(release / f.at, f.bytes);
    // failed_in is declared first because the call that initialises path already writes to it.
    std::wstring failed_in, path = write_support_file(input({desktop.path()}), failed_in);
    ASSERT_EQ(path, desktop / name());
    Entries zip = entries_of(read_file(path));

    std::vector<std::string> names;
    // The map is sorted by name, so this compares which entries exist, not their order in the zip.
    // An entry too many fails as well as a missing one.
    for (const auto& [n, data] : zip) names.push_back(n);
    EXPECT_EQ(names,
              (std::vector<std::string>{"config.ini", "install.log", "launcher.ini", "launcher.log", "launcher.log.1",
                                        "release-folder.txt", "save-backups.txt", "system.txt", "version.txt"}));
    for (const auto& f : files) EXPECT_EQ(zip[f.name], f.bytes) << f.name;
    EXPECT_EQ(zip["version.txt"], "0.0.7\n");
    // Searches the inflated bytes; in the packed archive a save's text would not be found even if
    // it were there.
    for (const auto& [n, data] : zip) EXPECT_EQ(data.find(kSave), std::string::npos) << "a save's bytes in " << n;

    const std::string& listing = zip["release-folder.txt"];
    EXPECT_NE(listing.find("gamedata\\\tfolder\t"), std::string::npos) << listing;
    // Depth counts from the release folder: gamedata is level one and slot1.sav level two. The
    // save's name and size are listed although its bytes stay out.
    EXPECT_NE(listing.find("gamedata\\slot1.sav\t22 bytes\t"), std::string::npos) << "two levels down: names and sizes";
    EXPECT_NE(listing.find("save-backups\\2026-01-02_030405_before_v0.0.7\\\tfolder"), std::string::npos);
    EXPECT_EQ(listing.find("before_v0.0.7\\slot1.sav"), std::string::npos) << "not three";
    EXPECT_NE(zip["save-backups.txt"].find("2026-01-02_030405_before_v0.0.7\t"), std::string::npos);
    EXPECT_NE(zip["save-backups.txt"].find("\t2\t24\r\n"), std::string::npos) << "two files of 24 bytes";
    // Just the beginnings are compared where the rest depends on the machine. No window is opened
    // in this test, hence "no window".
    for (const char* line : {"DuskLauncher 0.0.7\r\n", "Release: v0.0.7\r\n", "System: Windows ",
                             "System DPI: ", "Window DPI: no window", "Monitor: ", "; work area ", "Monitors: "})
        EXPECT_NE(zip["system.txt"].find(line), std::string::npos) << line << " in\n" << zip["system.txt"];
}

TEST_F(support_file, leaves_missing_files_out_and_takes_a_file_past_64_mb_by_its_end)
{
    // a sparse file: its head, 65 MB of nothing, its tail
    std::wstring log = release / L"out\\install.log";
    write_file(log, "HEAD-OF-THE-LOG");
    HANDLE f = CreateFileW(log.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER end;
    // The tail is 15 bytes long, so starting 15 short of 65 MB makes the file end at exactly 65 x
    // 1048576 = 68157440 bytes.
    end.QuadPart = (65ll << 20) - 15;
    SetFilePointerEx(f, end, nullptr, FILE_BEGIN);
    DWORD wrote = 0;
    WriteFile(f, "TAIL-OF-THE-LOG", 15, &wrote, nullptr);
    // The handle shares nothing, so the log must be closed before the support file's writer can
    // open it.
    CloseHandle(f);

    std::wstring failed_in, path = write_support_file(input({desktop.path()}), failed_in);
    Entries zip = entries_of(read_file(path));
    EXPECT_EQ(zip.count("launcher.log") + zip.count("launcher.ini") + zip.count("config.ini"), 0u);
    const std::string& tail = zip["install.log"];
    // 64 MB of the 65 are kept. The first 1048576 bytes drop out, and the 15-byte head with them.
    EXPECT_EQ(tail.size(), kSupportTailBytes);
    EXPECT_EQ(tail.substr(tail.size() - 15), "TAIL-OF-THE-LOG");
    EXPECT_EQ(tail.find("HEAD"), std::string::npos);
    for (const char* line : {"Left out: launcher.log (missing)", "Left out: config.ini (missing)",
                             "Cut: install.log holds its last 67108864 of 68157440 bytes"})
        EXPECT_NE(zip["system.txt"].find(line), std::string::npos) << line;
}

TEST_F(support_file, goes_to_the_desktop_else_downloads_else_says_why_there_is_none)
{
    TempDir gone;
    // Inside a fresh folder and never made, so it is certain not to exist.
    std::wstring missing = gone / L"no such folder";
    // a folder where the side file would go makes a folder refuse the file, as Controlled
    // Folder Access does
    auto refusing = [&](const std::wstring& dir) { make_dirs(dir + L"\\" + name() + L".partial"); };
    struct Case {
        const char* what;
        std::vector<std::wstring> folders;
        bool desktop_refuses, downloads_refuses;
        std::wstring saved;  // empty: none
        std::wstring text;
    };
    const std::wstring saved_text = L".\nIt holds the launcher's and the installer's logs and settings, and none of "
                                    L"your saves.";
    // clang-format off
    const Case cases[] = {
        {"both there",                {desktop.path(), downloads.path()}, false, false, desktop / name(),
         L"The support file is saved as " + desktop / name() + saved_text},
        {"no Desktop",                {missing, downloads.path()},        false, false, downloads / name(),
         L"The support file is saved as " + downloads / name() + saved_text},
        {"the Desktop refuses it",    {desktop.path(), downloads.path()}, true,  false, downloads / name(),
         L"The support file is saved as " + downloads / name() + saved_text},
        {"neither folder",            {missing},                          false, false, L"",
         L"There is no Desktop or Downloads folder to save the support file in."},
        {"both refuse it",            {desktop.path(), downloads.path()}, true,  true,  L"",
         L"The support file could not be written in " + desktop.path() + L". Check that the drive has room, then try again."},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both folders start empty in each case; otherwise an earlier zip or a refusing folder
        // would carry over into the next one.
        for (const TempDir* d : {&desktop, &downloads}) remove_tree(d->path()), make_dirs(d->path());
        if (c.desktop_refuses) refusing(desktop.path());
        if (c.downloads_refuses) refusing(downloads.path());
        std::wstring failed_in, path = write_support_file(input(c.folders), failed_in);
        EXPECT_EQ(path, c.saved);
        // An empty path alone does not tell "no folder" from "could not be written"; failed_in
        // makes the difference. When both folders refuse, the text names the Desktop, the first
        // one tried.
        EXPECT_EQ(support_result_text(path, failed_in), c.text);
        if (!path.empty()) EXPECT_EQ(entries_of(read_file(path)).size(), 4u) << "version.txt, the listings, system.txt";
        EXPECT_EQ(files_in(desktop.path(), L"*.zip").size(), path == desktop / name() ? 1u : 0u)
            << "nothing left behind";
    }
    // a second one in the same second gets a name of its own
    remove_tree(desktop.path());
    make_dirs(desktop.path());
    std::wstring failed_in;
    // The time is fixed, so both calls want the same name. The second must leave the first file
    // alone and add -2 before the extension.
    EXPECT_EQ(write_support_file(input({desktop.path()}), failed_in), desktop / name());
    EXPECT_EQ(write_support_file(input({desktop.path()}), failed_in),
              desktop / L"DuskLauncher-support-2026-12-31_090507-2.zip");
}

// support_run.exe with the cut seam set to n (0: none); its exit code.
static DWORD support_run(const std::wstring& root, const std::wstring& folder, uint64_t n)
{
    // Both folders are quoted, so a space in a temp path does not split an argument. With n at 0
    // the seam is null and the program runs to its end.
    return run(build_dir() + L"\\tools\\support_run.exe", L"\"" + root + L"\" \"" + folder + L"\"",
               n ? L"DUSK_CUT_AFTER_STEP" : nullptr, n);
}

TEST_F(support_file, cut_after_any_step_it_leaves_no_file_under_the_final_name_and_the_next_clears_the_side_file)
{
    write_file(release / L"launcher.log", "a line\r\n");
    // launcher.log, version.txt, the two listings and system.txt
    auto whole = [&](const std::wstring& name) { return entries_of(read_file(desktop / name)).size() == 5u; };
    uint64_t cuts = 0, whole_after_cut = 0;
    // The bound of 50 keeps the loop finite should the program never end with 0; the 13 steps
    // counted below are far under it.
    for (uint64_t n = 1; n < 50; n++) {
        DWORD code = support_run(release.path(), desktop.path(), n);
        if (code == 0) break;  // it ended before step n: every step has been cut
        // 86 is the exit code of a cut. Anything else, such as run's 0xDEAD for a program that
        // hung or did not start, stops the test here.
        ASSERT_EQ(code, 86u) << "cut after step " << n;
        cuts++;
        SCOPED_TRACE("cut after step " + std::to_string(n));
        std::vector<std::wstring> final_names = files_in(desktop.path(), L"*.zip"),
                                  side = files_in(desktop.path(), L"*.zip.partial");
        if (final_names.empty()) {
            EXPECT_EQ(side.size(), 1u) << "the side file of this cut";
        } else {
            // only the rename puts a file under the final name, and then it is whole
            whole_after_cut++;
            ASSERT_EQ(final_names.size(), 1u);
            EXPECT_TRUE(whole(final_names[0]));
            EXPECT_TRUE(side.empty());
        }
        // the next one clears the side file, and is whole
        ASSERT_EQ(support_run(release.path(), desktop.path(), 0), 0u);
        EXPECT_TRUE(files_in(desktop.path(), L"*.zip.partial").empty());
        // After a cut that followed the rename there can be two zips here, the earlier one and
        // this run's, and both must be whole.
        for (const std::wstring& name : files_in(desktop.path(), L"*.zip")) EXPECT_TRUE(whole(name));
        // Each cut starts from an empty folder, or the counts of one zip or one side file would
        // include older ones.
        remove_tree(desktop.path());
        make_dirs(desktop.path());
    }
    // the side file made, the 6 files (each counted, there or not), the 3 texts, the
    // directory, the flush and the rename
    EXPECT_EQ(cuts, 13u);
    // Just the cut after the last step, the rename, finds a finished file.
    EXPECT_EQ(whole_after_cut, 1u);
}

TEST_F(support_file, quit_waits_for_one_being_written_and_the_player_hears_where_it_is)
{
    // 24 MB that deflate must work at, so the worker is still busy when Quit comes
    std::string noise(24 << 20, '\0');
    uint32_t x = 1;
    // The multiplication wraps at 32 bits, as intended for such a generator. Its low bits repeat
    // quickly and would pack well, so bits 23 to 30 are used: the first x is 1103527590, which
    // gives 131. The fixed start makes the noise the same in each run.
    for (char& c : noise) c = (char)((x = x * 1103515245 + 12345) >> 23);
    write_file(release / L"out\\install.log", noise);
    std::wstring to = desktop.path();
    static std::wstring s_to;
    // The lambda below captures nothing, so the folder reaches it through a static. It is assigned
    // apart from the declaration because a static is initialised once, and a repeated test has a
    // new folder.
    s_to = to;
    g_support_folders = [] { return std::vector<std::wstring>{s_to}; };
    start_log(release / L"launcher.log");
    make_support_file();
    // Holds just while the worker is writing, which is why the log above is made slow to pack.
    EXPECT_EQ(support_value_text(), L"Writing the support file\u2026");
    // Has to return after the worker is done; the files are looked at right after it, with no
    // further wait.
    shut_down();
    std::vector<std::wstring> made = files_in(to, L"*.zip");
    ASSERT_EQ(made.size(), 1u) << "the file was whole before the launcher ended";
    EXPECT_EQ(entries_of(read_file(to + L"\\" + made[0]))["install.log"], noise);
    // The result reaches the player through this call: until it runs, the finished file has not
    // been announced.
    poll_support_file();
    EXPECT_EQ(g_mode, Mode::Message);
    EXPECT_EQ(g_msg_title, L"Support file");
    // Position 0 means the message begins with this. The file carries the real time here, so its
    // name is taken from the folder.
    EXPECT_EQ(g_msg_text.find(L"The support file is saved as " + to + L"\\" + made[0] + L".\n"), 0u);
    EXPECT_EQ(support_value_text(), L"A zip of the logs and settings for a bug report, without your saves");
}

// ---------------------------------------------------------------------------
// the zip writer
// ---------------------------------------------------------------------------

struct Sink {
    std::string bytes;
    size_t limit = SIZE_MAX;  // a drive that fills up after this many bytes
};

static bool to_sink(void* ctx, const void* data, size_t n)
{
    Sink& s = *(Sink*)ctx;
    // A write that does not fit is refused whole, so the string never grows past the limit.
    if (s.bytes.size() + n > s.limit) return false;
    s.bytes.append((const char*)data, n);
    return true;
}

TEST(zip_writer, what_it_writes_the_launchers_reader_reads_back_entry_for_entry)
{
    std::string big(3 << 20, '\0');
    // The bytes repeat every 256 and move up by one every 4096, so the 3 MB pack well, which the
    // size check further down relies on.
    for (size_t i = 0; i < big.size(); i++) big[i] = (char)(i * 7 + i / 4096);
    Sink sink;
    ZipWriter w = zip_writer({&sink, to_sink}, 2026, 12, 31, 9, 5, 7);
    EXPECT_TRUE(zip_add_bytes(w, "empty.txt", ""));
    EXPECT_TRUE(zip_add_bytes(w, "D\xC3\xA4mmerung/\xC3\xA4.txt", "umlaut"));
    size_t given = 0;
    // The callback is asked until it hands over an empty chunk. Three calls give 1 MB each; the
    // fourth takes substr at exactly the end, which is allowed and gives an empty string.
    EXPECT_TRUE(zip_add(w, "big.bin", [&](std::string& chunk) {
        chunk = big.substr(given, 1 << 20);  // in pieces, as a file is read
        given += chunk.size();
        return true;
    }));
    bool asked = false;
    // A source that breaks off is not a failed archive: the second call returns false, yet the
    // entry is closed with what it had and zip_add still returns true.
    EXPECT_TRUE(zip_add(w, "cut.txt", [&](std::string& chunk) {
        if (!asked) chunk = "what came before";
        bool first = !asked;
        asked = true;
        return first;  // then the rest cannot be had
    }));
    ASSERT_TRUE(zip_finish(w));
    Entries zip = entries_of(sink.bytes);
    EXPECT_EQ(zip, (Entries{{"empty.txt", ""},
                            {"D\xC3\xA4mmerung/\xC3\xA4.txt", "umlaut"},
                            {"big.bin", big},
                            {"cut.txt", "what came before"}}));
    ByteSource src{&sink.bytes, sink.bytes.size(), read_memory};
    std::vector<ZipEntry> entries;
    ASSERT_TRUE(zip_read_directory(src, entries));
    for (const ZipEntry& e : entries) {
        std::wstring name;
        // 0x0800 is the zip flag for a UTF-8 name, expected on plain ASCII names too.
        EXPECT_TRUE(zip_entry_name(e, name) && (e.flags & 0x0800)) << "UTF-8 names: " << e.name;
    }
    // The directory lists entries in the order they were added, so index 1 is the umlaut name and
    // index 2 big.bin.
    EXPECT_EQ(entries[1].name, "D\xC3\xA4mmerung/\xC3\xA4.txt");
    EXPECT_LT(entries[2].packed, big.size() / 4) << "deflated";
    // the time every entry carries, in the DOS form: 09:05:06 (two-second steps), 2026-12-31
    EXPECT_EQ(sink.bytes.substr(10, 4), std::string("\xA3\x48\x9F\x5D", 4));
}

TEST(zip_writer, a_write_that_fails_ends_the_archive_and_says_so)
{
    Sink sink;
    // Room for the first small entry but not for the second as well.
    sink.limit = 100;
    ZipWriter w = zip_writer({&sink, to_sink}, 2026, 1, 1, 0, 0, 0);
    EXPECT_TRUE(zip_add_bytes(w, "a.txt", "small"));
    EXPECT_FALSE(zip_add_bytes(w, "b.txt", std::string(5000, 'b')));
    EXPECT_TRUE(w.failed);
    // The failure sticks: a single byte is refused too, and zip_finish reports it, so a caller
    // that checks just the end still learns of it.
    EXPECT_FALSE(zip_add_bytes(w, "c.txt", "x")) << "nothing more goes in";
    EXPECT_FALSE(zip_finish(w));
    EXPECT_LE(sink.bytes.size(), 100u);
}
