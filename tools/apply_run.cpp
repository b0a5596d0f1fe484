// Runs the update's steps on a folder, for the tests and scripts that cut it, fill its drive
// or time it. Copied into a game folder as its DuskLauncher.exe it is also a launcher that
// starts as the real one does up to its menu: it settles a change it finds unfinished
// (handing over to a staged launcher, or taking the old one's name with --finish-update),
// then exits 0.
//   apply_run apply ROOT PACKAGE TAG [DIGEST] [--hashed] [--fill-after TEXT FILLER]
//       the package stands in for the download, its signature for the release's signature
//       asset when PACKAGE.sig is there; --hashed hashes it before the timing starts, as the
//       download does while the bytes arrive, so the apply reads none of it for its checks;
//       with --fill-after, once a step's path holds TEXT, FILLER is written until the drive
//       is full
//   apply_run update ROOT URL TAG    the download too, from the release service, and the
//       signature from URL.sig when the build carries a key
//   apply_run back ROOT              going back to the release previous-release keeps
//   apply_run restore ROOT NAME      the backup save-backups\NAME put in place of the saves
//   apply_run remove FOLDER | unpack ZIP FOLDER | copy SRC DST | hash FOLDER | sha256 FILE
// Each prints how long its work took, in seconds, on standard error; apply, update, back and
// restore then the number of steps taken ("steps 42"), and on standard output "applied" or the
// message.
// DUSK_CUT_AFTER_STEP=N ends the process after step N as a kill would (exit code 86).
#include "update/apply.h"
#include "update/download.h"
#include "update/moves.h"
#include "update/restore.h"
#include "update/sha256.h"
#include "update/trust.h"
#include "update/update.h"
#include "shell/log.h"
#include "shell/shell.h"
#include <windows.h>
#include <cstdio>

static double seconds_since(const LARGE_INTEGER& t0)
{
    LARGE_INTEGER t1, f;
    QueryPerformanceCounter(&t1);
    QueryPerformanceFrequency(&f);
    return (double)(t1.QuadPart - t0.QuadPart) / (double)f.QuadPart;
}

static std::wstring g_fill_after, g_filler;

// Another program takes the rest of the drive: a file grown until nothing more goes in.
static void fill_the_drive(const std::wstring& path)
{
    if (g_fill_after.empty() || path.find(g_fill_after) == std::wstring::npos) return;
    g_fill_after.clear();
    HANDLE f = CreateFileW(g_filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    static char block[65536];
    DWORD wrote = 0;
    for (DWORD n = sizeof block; n > 0; n /= 2)
        while (WriteFile(f, block, n, &wrote, nullptr) && wrote == n) {}
    CloseHandle(f);
}

static void use_folder(const wchar_t* root)
{
    g_root = root;
    g_ini = release_path(kLauncherIni);
    start_log(release_path(kLauncherLog));
}

static int report(bool ok, const std::wstring& error, const LARGE_INTEGER& t0)
{
    fprintf(stderr, "%.3f\nsteps %llu\n", seconds_since(t0), (unsigned long long)g_steps_taken.load());
    wprintf(L"%ls\n", ok ? L"applied" : error.c_str());
    fflush(stdout);
    stop_log();
    return ok ? 0 : 1;
}

static std::string file_bytes(const std::wstring& path)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return {};
    char buf[4096];
    DWORD got = 0;
    std::string out;
    while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got > 0 && out.size() < (1u << 20)) out.append(buf, got);
    CloseHandle(f);
    return out;
}

static int apply(int argc, wchar_t** argv)
{
    use_folder(argv[2]);
    PackageProof proof;
    bool hashed = false;
    for (int i = 5; i < argc; i++) {
        std::wstring a = argv[i];
        if (a == L"--hashed") hashed = true;
        else if (a == L"--fill-after" && i + 2 < argc) {
            g_fill_after = argv[i + 1];
            g_filler = argv[i + 2];
            g_after_step = fill_the_drive;
            i += 2;
        } else if (i == 5 && a[0] != L'-') proof.digest = a;
    }
    prepare_update_folder();
    if (!CopyFileW(argv[3], download_part().c_str(), FALSE)) {
        fprintf(stderr, "cannot copy the package\n");
        return 2;
    }
    proof.signature = file_bytes(std::wstring(argv[3]) + L".sig");
    if (hashed) proof.sha256 = file_sha256_bytes(download_part());
    LARGE_INTEGER t0;
    QueryPerformanceCounter(&t0);
    std::wstring error;
    bool ok = apply_package(argv[4], proof, exe_path(), error);
    return report(ok, error, t0);
}

static int update(wchar_t** argv)
{
    use_folder(argv[2]);
    std::wstring url = argv[3], tag = argv[4], error, host, path;
    LARGE_INTEGER t0;
    QueryPerformanceCounter(&t0);
    prepare_download_folder(url);
    if (!split_url(url, host, path)) return 2;
    PackageProof proof;
    bool ok = (g_update_keys.empty() || fetch_signature(url + L".sig", 0, proof.signature, error)) &&
              download_package(host, path, url, L"Downloading " + tag, 0, proof.sha256, error) == DownloadEnd::done &&
              apply_package(tag, proof, exe_path(), error);
    return report(ok, error, t0);
}

static int back(wchar_t** argv)
{
    use_folder(argv[2]);
    LARGE_INTEGER t0;
    QueryPerformanceCounter(&t0);
    std::wstring error;
    bool ok = go_back(exe_path(), error);
    return report(ok, error, t0);
}

static int restore(wchar_t** argv)
{
    use_folder(argv[2]);
    LARGE_INTEGER t0;
    QueryPerformanceCounter(&t0);
    std::wstring error, kept_as;
    bool ok = restore_backup(argv[3], kept_as, error);
    return report(ok, error, t0);
}

// The launcher's start as far as its menu.
static int start(const wchar_t* command_line)
{
    std::wstring exe = exe_path();
    g_root = find_game_root(exe);
    start_log(release_path(kLauncherLog));
    if (is_finish_update_start(command_line)) {
        g_cut_after_step = cut_step_from_environment(L"DUSK_CUT_FINISH_AFTER_STEP");
        finish_launcher_swap(exe);
    } else {
        std::wstring staged = settle_changes_at_start(exe);
        if (!staged.empty()) start_launcher(staged, kFinishUpdateSwitch);
    }
    stop_log();
    return 0;
}

int wmain(int argc, wchar_t** argv)
{
    std::wstring verb = argc >= 2 ? argv[1] : L"";
    if (argc < 2 || verb == kFinishUpdateSwitch || verb == kAfterUpdateSwitch) return start(argc >= 2 ? argv[1] : L"");
    if (verb == L"apply" && argc >= 5) return apply(argc, argv);
    if (verb == L"update" && argc == 5) return update(argv);
    if (verb == L"back" && argc == 3) return back(argv);
    if (verb == L"restore" && argc == 4) return restore(argv);
    LARGE_INTEGER t0;
    QueryPerformanceCounter(&t0);
    int rc = 0;
    if (verb == L"remove" && argc == 3) remove_folder(argv[2]);
    else if (verb == L"unpack" && argc == 4) rc = unpack_zip(argv[2], argv[3]) ? 0 : 1;
    else if (verb == L"copy" && argc == 4) rc = copy_over(argv[2], argv[3], {}, 0) == 0 ? 0 : 1;
    else if (verb == L"hash" && argc == 3) printf("%016llx\n", (unsigned long long)tree_hash(argv[2], L""));
    else if (verb == L"sha256" && argc == 3) printf("%s\n", file_sha256(argv[2]).c_str());
    else {
        fprintf(stderr,
                "usage: apply_run apply ROOT PACKAGE TAG [DIGEST] [--hashed] [--fill-after TEXT FILLER]"
                " | update ROOT URL TAG | back ROOT | restore ROOT NAME | remove FOLDER | unpack ZIP FOLDER | copy SRC DST"
                " | hash FOLDER | sha256 FILE\n");
        return 2;
    }
    fprintf(stderr, "%.3f\n", seconds_since(t0));
    return rc;
}
