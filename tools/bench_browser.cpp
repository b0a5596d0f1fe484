// Measures the package browser. "search ROOT DEPTH ROUNDS": the search over one root with
// the launcher's bounds and with the time bound lifted, the median of the rounds.
// "frame RELEASE-DIR ROUNDS": in a real window, the time Select on Game package takes to
// open the browser and the first frame that shows it, against a menu frame.
// "slow FAST-ROOT SLOW-ROOT MS ROUNDS": the search over a fast root and one whose every
// look-up takes MS: when the fast root's first row comes, when the search is done with what
// it has, and what a stop costs.
// usage: bench_browser.exe search Z:\tree 2 5 | frame Z:\release 30 | slow C:\fast Z:\slow 3000 5
#include "install/install.h"
#include "install/package_search.h"
#include "menu/catalogue.h"
#include "menu/model.h"
#include "menu/navigation.h"
#include "menu/package_browser.h"
#include "render/render.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include <algorithm>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <vector>

static double now_ms()
{
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return 1000.0 * double(t.QuadPart) / double(f.QuadPart);
}

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

static uint32_t tick() { return GetTickCount(); }

static int bench_search(const std::wstring& root, int depth, int rounds)
{
    const struct {
        const char* name;
        SearchBounds bounds;
    } runs[] = {
        {"launcher's bounds (20000 folders, 2000 ms)", kSearchBounds},
        {"time bound lifted (20000 folders)", {kSearchBounds.folders, 600000}},
    };
    for (const auto& run : runs) {
        std::vector<double> ms;
        SearchStats stats;
        size_t found = 0;
        for (int r = 0; r < rounds; r++) {
            found = 0;
            double t0 = now_ms();
            stats = search_packages({{root, depth}}, L"*.pkg", run.bounds, tick, [&](const FoundPackage&) { found++; });
            ms.push_back(now_ms() - t0);
        }
        printf("%-44s median %7.0f ms  folders %u  found %zu  cut by folders %d  cut by time %d\n", run.name,
               median(ms), stats.folders, found, stats.cut_by_folders, stats.cut_by_time);
    }
    return 0;
}

static void pump()
{
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

static int bench_frame(const std::wstring& release, int rounds)
{
    g_root = release;
    g_ini = release + L"\\launcher.ini";
    build_settings();
    create_factories();
    build_menu();  // not installed: opens on Installation, Game package highlighted
    g_cat_pos = (float)g_cat;
    register_window_class(GetModuleHandleW(nullptr));
    g_hwnd = create_main_window(GetModuleHandleW(nullptr));
    ShowWindow(g_hwnd, SW_SHOW);
    std::vector<double> menu, key, first, both;
    for (int i = 0; i < 60; i++) {
        pump();
        double t0 = now_ms();
        draw_frame();
        if (i >= 10) menu.push_back(now_ms() - t0);
    }
    for (int r = 0; r < rounds; r++) {
        double t0 = now_ms();
        on_key(Key::Select);
        double t1 = now_ms();
        draw_frame();
        double t2 = now_ms();
        if (g_mode != Mode::Browse) {
            printf("the browser did not open\n");
            return 1;
        }
        key.push_back(t1 - t0);
        first.push_back(t2 - t1);
        both.push_back(t2 - t0);
        for (int i = 0; i < 20; i++) {  // let rows come in, as the loop would
            pump();
            poll_package_browser();
            draw_frame();
        }
        on_key(Key::Back);
        draw_frame();
    }
    printf("menu frame                          median %6.2f ms\n", median(menu));
    printf("Select to browser open (on_key)     median %6.2f ms  max %6.2f ms\n", median(key),
           *std::max_element(key.begin(), key.end()));
    printf("first frame with the browser        median %6.2f ms\n", median(first));
    printf("key to first browser frame drawn    median %6.2f ms  (%d rounds)\n", median(both), rounds);
    return 0;
}

static std::wstring g_fast_root, g_slow_root;
static std::vector<SearchRoot> fast_and_slow(const std::wstring&) { return {{g_slow_root, 1}, {g_fast_root, 1}}; }

static int bench_slow(const std::wstring& fast, const std::wstring& slow, uint32_t ms, int rounds)
{
    g_fast_root = fast;
    g_slow_root = slow;
    g_search_roots = fast_and_slow;
    g_slow_lookups = {ms, slow};
    std::vector<double> first, done, stop;
    for (int r = 0; r < rounds; r++) {
        double t0 = now_ms(), t_first = -1, t_done = -1;
        start_package_search(L"C:\\", L"*.pkg", L"");
        std::shared_ptr<SearchRun> run = g_search.run;
        while (t_done < 0 && now_ms() - t0 < 60000) {
            {
                std::lock_guard<std::mutex> lock(run->mutex);
                if (t_first < 0 && !run->found.empty()) t_first = now_ms() - t0;
                if (search_done(*run, GetTickCount())) t_done = now_ms() - t0;
            }
            Sleep(1);
        }
        double s0 = now_ms();
        stop_package_search();
        stop.push_back(now_ms() - s0);
        first.push_back(t_first);
        done.push_back(t_done);
    }
    printf("first row of the fast root              median %8.1f ms\n", median(first));
    printf("the search done with what it has        median %8.1f ms\n", median(done));
    printf("a stop, the slow worker in a look-up    median %8.3f ms  (%d rounds, %u ms a look-up)\n", median(stop),
           rounds, ms);
    return 0;
}

int wmain(int argc, wchar_t** argv)
{
    if (argc >= 6 && std::wstring(argv[1]) == L"slow")
        return bench_slow(argv[2], argv[3], (uint32_t)_wtoi(argv[4]), _wtoi(argv[5]));
    if (argc >= 5 && std::wstring(argv[1]) == L"search") return bench_search(argv[2], _wtoi(argv[3]), _wtoi(argv[4]));
    if (argc >= 4 && std::wstring(argv[1]) == L"frame") return bench_frame(argv[2], _wtoi(argv[3]));
    fprintf(stderr, "usage: bench_browser.exe search ROOT DEPTH ROUNDS | frame RELEASE-DIR ROUNDS | slow FAST SLOW MS "
                    "ROUNDS\n");
    return 2;
}
