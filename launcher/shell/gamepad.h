// The Xbox-type controller, read through XInput loaded at run time.
#pragma once
#include <windows.h>
#include <xinput.h>
#include <cstdint>

typedef DWORD(WINAPI* XInputGetStateFn)(DWORD user_index, XINPUT_STATE* state);

extern XInputGetStateFn g_xget;

void load_controller();
void poll_pad();
