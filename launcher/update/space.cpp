// Room on the release folder's drive: the free space (a seam for the tests), the check made
// before the download and before unpacking, and the message with the real figures.
#include "update/apply.h"
#include "shell/log.h"
#include "shell/shell.h"
#include "texts/numbers.h"
#include "texts/texts.h"
#include <windows.h>
#include <cmath>
#include <cwchar>

// the message by what the room is wanted for
static Text no_room_entry(RoomFor what)
{
    switch (what) {
    case RoomFor::update:
        return Text::no_room_text;
    case RoomFor::going_back:
        return Text::no_room_to_go_back_text;
    case RoomFor::restoring_saves:
        return Text::no_room_to_restore_text;
    }
    return Text::no_room_text;
}

uint64_t free_space_of(const std::wstring& folder)
{
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) {
        log_error(L"could not read the free space of " + folder, GetLastError());
        return UINT64_MAX;
    }
    return available.QuadPart;
}

std::wstring drive_text(const std::wstring& folder)
{
    wchar_t volume[MAX_PATH + 1] = {};
    if (!GetVolumePathNameW(folder.c_str(), volume, MAX_PATH + 1)) return folder.substr(0, 2);
    std::wstring v = volume;
    while (v.size() > 1 && (v.back() == L'\\' || v.back() == L'/')) v.pop_back();
    return v;
}

// In whole binary megabytes below a gigabyte, in gigabytes to one decimal above; the needed
// amount up and the free one down, so the two never read the same.
static std::wstring amount_text(uint64_t bytes, bool in_gigabytes, bool up)
{
    // tenths of a gigabyte, or megabytes
    double n = (double)bytes / (in_gigabytes ? 1073741824.0 / 10 : 1048576.0);
    double whole = up ? std::ceil(n) : std::floor(n);
    if (in_gigabytes) return tr(Text::gigabytes_unit, {{L"n", decimal_text(whole / 10, 1)}});
    return tr(Text::megabytes_unit, {{L"n", decimal_text(whole, 0)}});
}

std::wstring no_room_text(const std::wstring& drive, uint64_t needed, uint64_t free, RoomFor what)
{
    bool gigabytes = needed >= (1ull << 30);
    std::wstring need = amount_text(needed, gigabytes, true), have = amount_text(free, gigabytes, false);
    return tr(no_room_entry(what), {{L"drive", drive}, {L"needed", need}, {L"free", have}});
}

bool is_disk_full(uint32_t code) { return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL; }

bool room_for(uint64_t needed, const wchar_t* what, std::wstring& error, RoomFor room)
{
    uint64_t free = g_free_space(g_root);
    if (free == UINT64_MAX) return true;  // a drive that cannot tell is not held against the update
    std::wstring drive = drive_text(g_root);
    log_line(std::wstring(L"update: ") + what + L" needs " + std::to_wstring(needed) + L" bytes on drive " + drive +
             L", " + std::to_wstring(free) + L" are free");
    if (free >= needed) return true;
    error = no_room_text(drive, needed, free, room);
    log_line(L"update: " + error);
    return false;
}

std::wstring ran_out_of_room(uint64_t needed, const wchar_t* what, RoomFor room)
{
    uint64_t free = g_free_space(g_root);
    if (free == UINT64_MAX) free = 0;
    // something else took the room meanwhile, or the estimate fell short: at least the spare more
    if (needed <= free) needed = free + kSpareBytes;
    std::wstring text = no_room_text(drive_text(g_root), needed, free, room);
    log_line(std::wstring(L"update: the drive filled up while ") + what + L"; " + text);
    return text;
}
