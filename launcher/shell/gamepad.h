// The Xbox-type controller, read through XInput loaded at run time: a missing library
// only means no controller.
#pragma once
#include <windows.h>
#include <xinput.h>
#include <cstdint>

typedef DWORD(WINAPI* XInputGetStateFn)(DWORD user_index, XINPUT_STATE* state);
typedef DWORD(WINAPI* PadClockFn)();

// What poll_pad reads from outside: the controller's state (empty: no controller library)
// and the millisecond clock the direction repeat runs on (GetTickCount).
extern XInputGetStateFn g_xget;
extern PadClockFn g_pad_clock;
// Whether the last read found a controller: a resting menu then still reads it every refresh
// interval, so that a press wakes it within a frame.
extern bool g_pad_connected;

constexpr uint16_t kPadUp = XINPUT_GAMEPAD_DPAD_UP;
constexpr uint16_t kPadDown = XINPUT_GAMEPAD_DPAD_DOWN;
constexpr uint16_t kPadLeft = XINPUT_GAMEPAD_DPAD_LEFT;
constexpr uint16_t kPadRight = XINPUT_GAMEPAD_DPAD_RIGHT;
constexpr uint16_t kPadDirections = kPadUp | kPadDown | kPadLeft | kPadRight;
constexpr uint16_t kPadA = XINPUT_GAMEPAD_A;
constexpr uint16_t kPadB = XINPUT_GAMEPAD_B;
constexpr SHORT kStickThreshold = 16000;
constexpr uint32_t kRepeatDelay = 400;  // ms from the first press of a direction to its first repeat
constexpr uint32_t kRepeatEvery = 140;  // ms between repeats after that

void load_controller();
// The button word with the left stick folded into the D-pad bits.
uint16_t pad_mask(const XINPUT_GAMEPAD& pad);
// Acts on newly pressed buttons in the current mode: directions move, A and B are keys.
void act_on_pad(uint16_t pressed);
// The one reader of the controller: the buttons newly pressed since the last read, held
// directions repeating. The main loop and the file dialog's timer both read through it, so a
// press is taken once, by whichever reads it first.
uint16_t read_pad_presses();
// Reads the controller and acts on it, while the launcher may be driven (shell/foreground.h).
void poll_pad();
