// The package search over real throwaway trees: which names match, how deep it looks,
// newest first, links not followed, unreadable folders skipped, the bounds on folders and
// time (from the drive's first answer, inside a listing too), a folder or file reached
// twice, downloads still in progress, the workers' share of the roots, and the Linux home's
// folders under Wine.
#include "install/package_search.h"
#include "shell/shell.h"
#include "support.h"
#include "update/apply.h"
#include <gtest/gtest.h>
#include <algorithm>

// Runs search_packages directly on the test's own thread and gathers what it reports through a
// callback, so results are complete on return and no locking is needed. Each test builds a small
// tree, searches it, and compares both the files and the SearchStats, which tell how many folders
// were listed and what cut the search short. Bounds and clock are parameters and g_slow_lookups
// can delay chosen folders, so the time limits are tested on a counter and not on real waiting.
static std::vector<FoundPackage> search(
    const std::vector<SearchRoot>& roots, const std::wstring& pattern = L"*.pkg", SearchBounds bounds = kSearchBounds,
    SearchStats* stats = nullptr, SearchClock clock = [] { return (uint32_t)GetTickCount(); })
{
    std::vector<FoundPackage> found;
    SearchStats s = search_packages(roots, pattern, bounds, clock, [&](const FoundPackage& p) { found.push_back(p); });
    if (stats) *stats = s;
    return found;
}

// Sorts by name because the order in which files are found depends on the file system. Expected
// lists must therefore be written in alphabetical order.
static std::vector<std::wstring> names(const std::vector<FoundPackage>& found)
{
    std::vector<std::wstring> out;
    for (const FoundPackage& p : found) out.push_back(base_name(p.path));
    std::sort(out.begin(), out.end());
    return out;
}

// ---------------------------------------------------------------------------
// names and texts
// ---------------------------------------------------------------------------

TEST(package_search, names_match_the_patterns_entries_in_any_case_and_nothing_else)
{
    // A semicolon separates the entries and the whole name must match one of them. The star needs
    // at least one character, so a bare .pkg is refused, and an empty pattern matches nothing at
    // all.
    const struct {
        const wchar_t* name;
        const wchar_t* pattern;
        bool match;
    } cases[] = {
        {L"Duskmarrow.pkg", L"*.pkg", true},
        {L"DUSKMARROW.PKG", L"*.pkg", true},
        {L"extra.zip", L"*.zip;*.pkg", true},
        {L"extra.pkg", L"*.zip;*.pkg", true},
        {L"extra.zip", L"*.pkg", false},
        {L"notes.pkg.txt", L"*.pkg", false},
        {L"pkg", L"*.pkg", false},
        {L".pkg", L"*.pkg", false},
        {L"a.pkg", L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matches_pattern(c.name, c.pattern), c.match) << narrow(c.name) << " " << narrow(c.pattern);
}

TEST(package_search, sizes_read_in_the_largest_unit_that_fits)
{
    // A unit is used from its first whole value on: 1023 stays in bytes, while 4096 / 1024 reads 4
    // KB. The last case is just under 4.1 when divided by 1073741824 and rounds up to it.
    const struct {
        uint64_t bytes;
        const wchar_t* text;
    } cases[] = {
        {0, L"0 bytes"},
        {1023, L"1023 bytes"},
        {4096, L"4 KB"},
        {350ull * 1048576, L"350 MB"},
        {4402341478ull, L"4.1 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(size_text(c.bytes), c.text) << c.bytes;
}

// ---------------------------------------------------------------------------
// the walk
// ---------------------------------------------------------------------------

TEST(package_search, looks_as_many_levels_down_as_the_root_says)
{
    TempDir dir;
    std::wstring r = dir / L"Downloads";
    write_file(r + L"\\a.pkg", "P");
    write_file(r + L"\\l1\\b.pkg", "P");
    write_file(r + L"\\l1\\l2\\c.pkg", "P");
    // Three levels down, so no depth in the table reaches it. Depth 0 is the root folder alone,
    // and each further level adds one more letter to the expected names.
    write_file(r + L"\\l1\\l2\\l3\\d.pkg", "P");
    const struct {
        int depth;
        std::vector<std::wstring> found;
    } cases[] = {
        {0, {L"a.pkg"}},
        {1, {L"a.pkg", L"b.pkg"}},
        {2, {L"a.pkg", L"b.pkg", L"c.pkg"}},
    };
    for (const auto& c : cases) EXPECT_EQ(names(search({{r, c.depth}})), c.found) << "depth " << c.depth;
}

TEST(package_search, a_found_file_carries_its_folder_size_and_time_and_folders_named_like_packages_are_not_listed)
{
    TempDir dir;
    std::wstring r = dir / L"Downloads";
    write_file(r + L"\\games\\Duskmarrow.pkg", std::string(5000, 'P'));
    // Its name matches the pattern, but it is a folder, so the search must look at the kind of
    // entry as well as the name.
    make_dirs(r + L"\\folder.pkg");
    set_written(r + L"\\games\\Duskmarrow.pkg", 133000000000000000ull);
    std::vector<FoundPackage> found = search({{r, 2}});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, r + L"\\games\\Duskmarrow.pkg");
    // Only the name of the folder directly around the file is kept, not the path from the root.
    EXPECT_EQ(found[0].folder, L"games");
    EXPECT_EQ(found[0].size, 5000u);
    EXPECT_EQ(found[0].written, 133000000000000000ull);
}

TEST(package_search, rows_sort_newest_first_and_files_of_the_same_time_by_name)
{
    TempDir dir;
    // The two files of equal time are written with b before a, so the expected order can come only
    // from comparing names and not from the order of creation.
    const struct {
        const wchar_t* name;
        uint64_t written;
    } files[] = {
        {L"old.pkg", 130000000000000000ull},
        {L"new.pkg", 133000000000000000ull},
        {L"b-same.pkg", 131000000000000000ull},
        {L"a-same.pkg", 131000000000000000ull},
    };
    for (const auto& f : files) {
        write_file(dir / f.name, "P");
        set_written(dir / f.name, f.written);
    }
    std::vector<FoundPackage> found = search({{dir.path(), 0}});
    sort_newest_first(found);
    ASSERT_EQ(found.size(), 4u);
    const wchar_t* order[] = {L"new.pkg", L"a-same.pkg", L"b-same.pkg", L"old.pkg"};
    for (int i = 0; i < 4; i++) EXPECT_EQ(base_name(found[i].path), order[i]) << i;
}

TEST(package_search, a_link_to_a_folder_is_not_followed)
{
    TempDir dir;
    // The outside folder lies beside the root, not under it, so elsewhere.pkg could be found only
    // by going through the link.
    std::wstring r = dir / L"Desktop", outside = dir / L"outside";
    write_file(r + L"\\real\\mine.pkg", "P");
    write_file(outside + L"\\elsewhere.pkg", "P");
    if (!make_link(r + L"\\link", outside, true) ||
        !(GetFileAttributesW((r + L"\\link").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "this system cannot make folder links it lists";
    EXPECT_EQ(names(search({{r, 2}})), std::vector<std::wstring>{L"mine.pkg"});
    remove_folder(r);  // removes the link as itself
}

TEST(package_search, a_folder_that_cannot_be_read_is_skipped_and_the_rest_is_still_searched)
{
    TempDir dir;
    std::wstring r = dir / L"Documents";
    write_file(r + L"\\locked\\hidden.pkg", "P");
    write_file(r + L"\\open\\seen.pkg", "P");
    write_file(r + L"\\zz\\also.pkg", "P");
    // held open without sharing by another program: listing it fails, as a folder the user
    // may not read does on Windows
    HANDLE held = CreateFileW((r + L"\\locked").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    SearchStats stats;
    std::vector<FoundPackage> found = search({{r, 2}}, L"*.pkg", kSearchBounds, &stats);
    // The handle shares nothing, so it must be closed before TempDir removes the tree. It is
    // closed before the checks, and a failing one cannot leave it open.
    CloseHandle(held);
    EXPECT_EQ(names(found), (std::vector<std::wstring>{L"also.pkg", L"seen.pkg"}));
    // The root, locked, open and zz: a folder whose listing fails still counts towards the folder
    // total, and skipping it does not mark the search as cut.
    EXPECT_EQ(stats.folders, 4u);
    EXPECT_FALSE(stats.cut_by_folders || stats.cut_by_time);
}

TEST(package_search, a_missing_root_is_passed_over)
{
    TempDir dir;
    write_file(dir / L"here.pkg", "P");
    // The real folder comes last on purpose, after a missing path and an empty one, so it is found
    // only if neither of them ends the search.
    EXPECT_EQ(names(search({{dir / L"missing", 2}, {L"", 1}, {dir.path(), 0}})),
              std::vector<std::wstring>{L"here.pkg"});
}

TEST(package_search, the_folder_bound_counts_folders_over_all_roots_and_stops_there)
{
    TempDir dir;
    std::wstring one = dir / L"one", two = dir / L"two";
    write_file(one + L"\\1.pkg", "P");
    write_file(one + L"\\sub\\2.pkg", "P");
    write_file(two + L"\\3.pkg", "P");
    write_file(two + L"\\sub\\4.pkg", "P");
    // There are four folders in all: one, two and a sub in each. A bound of 3 leaves the last sub
    // unlisted, while a bound of exactly 4 lists everything and must not be reported as a cut.
    const struct {
        uint32_t folders;
        std::vector<std::wstring> found;
        bool cut;
    } cases[] = {
        {1, {L"1.pkg"}, true},
        {3, {L"1.pkg", L"2.pkg", L"3.pkg"}, true},
        {4, {L"1.pkg", L"2.pkg", L"3.pkg", L"4.pkg"}, false},
    };
    for (const auto& c : cases) {
        SearchStats stats;
        // The minute allowed is far more than this small tree needs, so only the folder bound can
        // end the search.
        std::vector<FoundPackage> found = search({{one, 1}, {two, 1}}, L"*.pkg", {c.folders, 60000}, &stats);
        EXPECT_EQ(names(found), c.found) << c.folders;
        EXPECT_EQ(stats.folders, std::min(c.folders, 4u));
        EXPECT_EQ(stats.cut_by_folders, c.cut) << c.folders;
    }
}

// A clock that only a slow drive moves: each of its look-ups takes its milliseconds.
static uint32_t g_fake_now = 0;
static uint32_t fake_clock() { return g_fake_now; }
// Has the same signature as the Windows Sleep call and can take its place for slow look-ups: it
// moves the counter forward and returns at once.
static void WINAPI wait_on_fake_clock(DWORD ms) { g_fake_now += ms; }

TEST(package_search, the_time_bound_runs_from_the_drives_first_answer_and_is_checked_before_every_look_up)
{
    TempDir dir;
    std::wstring drive = dir / L"sleeping disk";
    for (const wchar_t* name : {L"a.pkg", L"b.pkg", L"c.pkg"}) write_file(drive + L"\\" + name, "P");
    write_file(drive + L"\\sub\\d.pkg", "P");
    g_fake_now = 0;
    // The third value replaces the real waiting, so each look-up on this drive costs 3000 ms on
    // the counter and no time in the test run.
    g_slow_lookups = {3000, drive, wait_on_fake_clock};
    SearchStats stats;
    std::vector<FoundPackage> found = search({{drive, 1}}, L"*.pkg", {20000, 5000}, &stats, fake_clock);
    // Reset before the checks, since the setting is global and would slow look-ups on this path
    // and hold on to the fake wait after the test.
    g_slow_lookups = SlowLookups();
    // the listing answers at 3 s, and the clock starts there; then each file's look-up takes
    // 3 s more: the first two are looked up (at 0 and 3 s of the 5), the third would start at 6
    EXPECT_EQ(found.size(), 2u);
    EXPECT_TRUE(stats.cut_by_time);
    EXPECT_EQ(stats.folders, 1u) << "sub is never listed";
}

TEST(package_search, a_listing_longer_than_the_time_bound_is_cut_inside)
{
    TempDir dir;
    for (int i = 0; i < 40; i++) write_file(dir / (L"p" + std::to_wstring(i) + L".pkg"), "P");
    g_fake_now = 0;
    // Time passes here only when the search asks for it. With 10 ms a look and a bound of 100 ms,
    // about ten looks use it up, well before the 40 names are read, so the clock must be checked
    // within the listing too.
    SearchClock clock = [] { return g_fake_now += 10; };  // every look at the clock is 10 ms later
    SearchStats stats;
    std::vector<FoundPackage> found = search({{dir.path(), 0}}, L"*.pkg", {20000, 100}, &stats, clock);
    EXPECT_TRUE(stats.cut_by_time);
    EXPECT_EQ(stats.folders, 1u);
    // Files are reported only once their folder's listing is complete, so a listing cut in the
    // middle gives none, even for names already read.
    EXPECT_TRUE(found.empty()) << "cut before the end of its one listing";
}

TEST(package_search, a_search_that_is_no_longer_wanted_stops)
{
    TempDir dir;
    write_file(dir / L"a\\1.pkg", "P");
    write_file(dir / L"b\\2.pkg", "P");
    int asked = 0;
    std::vector<FoundPackage> found;
    // The last callback tells whether the search is still wanted. It says yes the first time and
    // no the second, so the root is listed and neither a nor b is. This end is reported as
    // stopped, apart from the two bounds.
    SearchStats stats = search_packages(
        {{dir.path(), 1}}, L"*.pkg", kSearchBounds, [] { return (uint32_t)GetTickCount(); },
        [&](const FoundPackage& p) { found.push_back(p); }, [&] { return ++asked < 2; });
    EXPECT_EQ(stats.folders, 1u);
    EXPECT_TRUE(stats.stopped);
    EXPECT_TRUE(found.empty());
}

TEST(package_search, an_empty_file_is_listed_only_beside_a_download_of_it_and_then_as_downloading)
{
    TempDir dir;
    // Each name covers one case: an empty file beside its partial download, the same with the
    // suffix in other capitals, an empty file alone, a partial file alone, and a file with content
    // beside a leftover partial, which counts as whole.
    const struct {
        const wchar_t* name;
        const char* bytes;
    } files[] = {
        {L"firefox.pkg", ""}, {L"firefox.pkg.part", "PK"}, {L"chrome.pkg", ""},   {L"CHROME.PKG.CRDOWNLOAD", "PK"},
        {L"empty.pkg", ""},   {L"lone.pkg.part", "PK"},    {L"whole.pkg", "PKG"}, {L"whole.pkg.part", "PK"},
    };
    for (const auto& f : files) write_file(dir / f.name, f.bytes);
    make_dirs(dir / L"safari.pkg.download");  // Safari keeps its download in a folder
    write_file(dir / L"safari.pkg", "");
    std::vector<FoundPackage> found = search({{dir.path(), 0}});
    const struct {
        const wchar_t* name;
        bool listed, downloading;
    } expect[] = {
        {L"firefox.pkg", true, true}, {L"chrome.pkg", true, true}, {L"safari.pkg", true, true},
        {L"empty.pkg", false, false}, {L"whole.pkg", true, false}, {L"lone.pkg.part", false, false},
    };
    for (const auto& e : expect) {
        auto at = std::find_if(found.begin(), found.end(),
                               [&](const FoundPackage& p) { return base_name(p.path) == e.name; });
        EXPECT_EQ(at != found.end(), e.listed) << narrow(e.name);
        if (at != found.end()) EXPECT_EQ(at->downloading, e.downloading) << narrow(e.name);
    }
    // Firefox, chrome, safari and whole. The total also catches entries the table does not name,
    // such as a partial file listed in its own right.
    EXPECT_EQ(found.size(), 4u);
}

TEST(package_search, the_system_drives_roots_share_one_worker_and_every_other_root_has_its_own)
{
    // Drive letters are compared in any case, so the root on c: joins those on C:. The three roots
    // on D: still get a worker each, although they share a drive, and so does the network path.
    const std::vector<SearchRoot> roots = {
        {L"D:\\Games\\Dusk", 0},          {L"D:\\Games", 0},
        {L"C:\\Users\\me\\Downloads", 2}, {L"c:\\Users\\me\\Desktop", 2},
        {L"Z:\\home\\me\\Downloads", 2},  {L"C:\\", 1},
        {L"\\\\server\\share", 1},        {L"D:\\", 1},
    };
    std::vector<std::vector<SearchRoot>> workers = roots_by_worker(roots, L"C:");
    std::vector<std::vector<std::wstring>> paths;
    for (const auto& w : workers) {
        paths.emplace_back();
        for (const SearchRoot& r : w) paths.back().push_back(r.path);
    }
    // The system drive's worker comes first although its roots start third in the input. Within it
    // and among the others, the given order is kept.
    const std::vector<std::vector<std::wstring>> expect = {
        {L"C:\\Users\\me\\Downloads", L"c:\\Users\\me\\Desktop", L"C:\\"},
        {L"D:\\Games\\Dusk"},
        {L"D:\\Games"},
        {L"Z:\\home\\me\\Downloads"},
        {L"\\\\server\\share"},
        {L"D:\\"},
    };
    EXPECT_EQ(paths, expect);
    EXPECT_EQ(roots_by_worker({{L"D:\\x", 0}}, L"C:").size(), 1u) << "no worker for a drive with no root";
}

TEST(package_search, a_folder_named_twice_is_listed_once_as_deep_as_the_deeper_and_each_file_comes_once)
{
    TempDir dir;
    write_file(dir / L"top.pkg", "P");
    write_file(dir / L"sub\\deep.pkg", "P");
    SearchStats stats;
    // The first two roots are one folder, since the trailing backslash makes no difference, and
    // the greater depth of 1 wins. The sub folder is then listed twice, but deep.pkg must be
    // reported only once.
    std::vector<FoundPackage> found =
        search({{dir.path(), 0}, {dir.path() + L"\\", 1}, {dir / L"sub", 0}}, L"*.pkg", kSearchBounds, &stats);
    EXPECT_EQ(names(found), (std::vector<std::wstring>{L"deep.pkg", L"top.pkg"}));
    EXPECT_EQ(stats.folders, 3u) << "the root with its one subfolder, then sub again as a root of its own";
}

// ---------------------------------------------------------------------------
// where it looks
// ---------------------------------------------------------------------------

TEST(package_search, the_linux_homes_downloads_and_desktop_are_searched_through_the_root_drive)
{
    TempDir drive;  // stands for the drive that maps the Linux root
    std::wstring home = drive / L"home\\player";
    write_file(home + L"\\Downloads\\Duskmarrow.pkg", "P");
    write_file(home + L"\\Desktop\\sub\\on-desktop.pkg", "P");
    // Lies in the same home but outside the two folders taken as roots, so it must not appear in
    // the result.
    write_file(home + L"\\Documents\\not-looked-at.pkg", "P");
    // The Unix path is joined to the drive with its slashes turned round and its trailing slash
    // dropped. Without a drive, without a home, or with a home that does not start at the root,
    // there are no roots, as the last three checks show.
    std::vector<SearchRoot> roots = linux_home_roots(drive.path() + L"\\", L"/home/player/");
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0].path, home + L"\\Downloads");
    EXPECT_EQ(roots[1].path, home + L"\\Desktop");
    EXPECT_EQ(names(search(roots)), (std::vector<std::wstring>{L"Duskmarrow.pkg", L"on-desktop.pkg"}));

    EXPECT_TRUE(linux_home_roots(L"", L"/home/player").empty());
    EXPECT_TRUE(linux_home_roots(L"Z:\\", L"").empty());
    EXPECT_TRUE(linux_home_roots(L"Z:\\", L"relative/home").empty());
}

TEST(package_search, the_launcher_looks_first_in_its_release_folder_and_its_parent_then_known_folders_then_drives)
{
    TempDir dir;
    std::vector<SearchRoot> roots = package_search_roots(dir / L"release");
    // The real folders and drives of the machine are used, so the exact number is not known. The
    // assertion keeps the indexing below within the list.
    ASSERT_GE(roots.size(), 5u);
    EXPECT_EQ(roots[0].path, dir / L"release");
    EXPECT_EQ(roots[0].depth, 0);
    EXPECT_EQ(roots[1].path, dir.path());
    EXPECT_EQ(roots[1].depth, 0);
    for (int i = 2; i < 5; i++) EXPECT_EQ(roots[i].depth, 2) << narrow(roots[i].path);
    EXPECT_EQ(roots.back().depth, 1) << "a drive's top, one level down";
    // Three characters are a bare drive top such as C:\, so the check works without knowing which
    // letter comes last on the machine.
    EXPECT_EQ(roots.back().path.size(), 3u) << narrow(roots.back().path);
}
