// The controller (placeholder until the gamepad lands).
#include "shell/gamepad.h"

XInputGetStateFn g_xget = nullptr;

void load_controller()
{
    if (HMODULE lib = LoadLibraryW(L"xinput1_4.dll"))
        g_xget = reinterpret_cast<XInputGetStateFn>(reinterpret_cast<void*>(GetProcAddress(lib, "XInputGetState")));
}

void poll_pad() {}
