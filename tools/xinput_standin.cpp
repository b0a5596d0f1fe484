// Test stand-in for the controller library: an xinput1_4.dll whose XInputGetState reports
// controller 0 connected, holding the buttons that xinput-state.txt beside the DLL names
// (A, B, X, Y, Up, Down, Left, Right, Start, Back, separated by blanks; no file or an empty
// one: nothing held). A test puts it beside the launcher and writes the file to press.
#include <windows.h>
#include <xinput.h>
#include <cstring>

static wchar_t g_state_file[MAX_PATH];
static DWORD g_packet = 0;

static const struct {
    const char* name;
    WORD bit;
} kButtons[] = {
    {"A", XINPUT_GAMEPAD_A},
    {"B", XINPUT_GAMEPAD_B},
    {"X", XINPUT_GAMEPAD_X},
    {"Y", XINPUT_GAMEPAD_Y},
    {"Up", XINPUT_GAMEPAD_DPAD_UP},
    {"Down", XINPUT_GAMEPAD_DPAD_DOWN},
    {"Left", XINPUT_GAMEPAD_DPAD_LEFT},
    {"Right", XINPUT_GAMEPAD_DPAD_RIGHT},
    {"Start", XINPUT_GAMEPAD_START},
    {"Back", XINPUT_GAMEPAD_BACK},
};

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DWORD n = GetModuleFileNameW(self, g_state_file, MAX_PATH);
        wchar_t* slash = n ? wcsrchr(g_state_file, L'\\') : nullptr;
        if (slash && (slash - g_state_file) + 18 < MAX_PATH) wcscpy(slash + 1, L"xinput-state.txt");
        else g_state_file[0] = 0;
    }
    return TRUE;
}

static WORD held_buttons()
{
    char text[256] = {};
    DWORD got = 0;
    HANDLE f = CreateFileW(g_state_file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 0;
    ReadFile(f, text, sizeof text - 1, &got, nullptr);
    CloseHandle(f);
    WORD held = 0;
    for (char* word = strtok(text, " \t\r\n"); word; word = strtok(nullptr, " \t\r\n"))
        for (const auto& b : kButtons)
            if (strcmp(word, b.name) == 0) held |= b.bit;
    return held;
}

extern "C" __declspec(dllexport) DWORD WINAPI XInputGetState(DWORD user, XINPUT_STATE* state)
{
    if (user != 0 || !state) return ERROR_DEVICE_NOT_CONNECTED;
    ZeroMemory(state, sizeof *state);
    state->dwPacketNumber = ++g_packet;
    state->Gamepad.wButtons = held_buttons();
    return ERROR_SUCCESS;
}
