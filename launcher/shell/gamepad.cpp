// The controller: controller 0 only, the left stick counts as the D-pad, held directions
// repeat, and nothing acts while another window has the foreground (unless Windows refused
// the launcher the foreground after the game, shell/foreground.h).
#include "shell/gamepad.h"
#include "menu/model.h"
#include "menu/navigation.h"
#include "shell/foreground.h"
#include "shell/idle.h"
#include "shell/log.h"
#include "shell/shell.h"

void load_controller()
{
    // never unloaded: g_xget points into it for the life of the process
    HMODULE lib = LoadLibraryW(L"xinput1_4.dll");
    if (!lib) {
        log_error(L"xinput1_4.dll could not be loaded: no controller", GetLastError());
        return;
    }
    g_xget = reinterpret_cast<XInputGetStateFn>(reinterpret_cast<void*>(GetProcAddress(lib, "XInputGetState")));
    if (!g_xget) log_error(L"xinput1_4.dll has no XInputGetState: no controller", GetLastError());
}

uint16_t pad_mask(const XINPUT_GAMEPAD& pad)
{
    uint16_t mask = pad.wButtons;
    // strict: a stick resting exactly on the threshold is centred
    if (pad.sThumbLX < -kStickThreshold) mask |= kPadLeft;
    if (pad.sThumbLX > kStickThreshold) mask |= kPadRight;
    if (pad.sThumbLY > kStickThreshold) mask |= kPadUp;
    if (pad.sThumbLY < -kStickThreshold) mask |= kPadDown;
    return mask;
}

void act_on_pad(uint16_t pressed)
{
    // each test reads g_mode afresh: Left may have just closed a list
    if (pressed & kPadLeft) {
        if (list_over_menu()) on_key(Key::Left);
        else if (g_mode == Mode::Menu) g_cat = clamped_step(g_cat, -1, g_cats.size());
    }
    if (pressed & kPadRight) {
        if (g_mode == Mode::Menu) g_cat = clamped_step(g_cat, +1, g_cats.size());
    }
    if (pressed & kPadUp) {
        if (list_over_menu()) on_key(Key::Up);
        else if (g_mode == Mode::Confirm) scroll_notes(-1);
        else if (g_mode == Mode::Menu)
            g_cats[g_cat].sel = clamped_step(g_cats[g_cat].sel, -1, g_cats[g_cat].items.size());
    }
    if (pressed & kPadDown) {
        if (list_over_menu()) on_key(Key::Down);
        else if (g_mode == Mode::Confirm) scroll_notes(+1);
        else if (g_mode == Mode::Menu)
            g_cats[g_cat].sel = clamped_step(g_cats[g_cat].sel, +1, g_cats[g_cat].items.size());
    }
    if (pressed & kPadA) on_key(Key::Select);
    if (pressed & kPadB) on_key(Key::Back);
}

uint16_t read_pad_presses()
{
    static uint16_t prev = 0;
    static uint32_t repeat_at = 0;
    if (!g_xget) return 0;
    XINPUT_STATE state = {};
    g_pad_connected = g_xget(0, &state) == ERROR_SUCCESS;
    if (!g_pad_connected) {
        prev = 0;  // no controller: whatever is plugged in later starts from nothing held
        return 0;
    }
    uint16_t cur = pad_mask(state.Gamepad);
    uint16_t pressed = cur & ~prev;

    uint32_t now = g_pad_clock();
    uint16_t held = cur & kPadDirections;
    // compared as a signed difference so the repeat survives the tick count's wrap
    if (held && held == (prev & kPadDirections) && (int32_t)(now - repeat_at) >= 0) {
        pressed |= held;
        repeat_at = now + kRepeatEvery;
    } else if (pressed & kPadDirections) {
        repeat_at = now + kRepeatDelay;
    }
    prev = cur;
    return pressed;
}

void poll_pad()
{
    uint16_t pressed = read_pad_presses();
    // the game or another program has the focus: keep track, act on nothing
    if (pad_may_act(pressed != 0)) {
        // a press or a repeat wakes a slow or resting menu; a stick's jitter below the
        // threshold does not
        if (pressed) note_input();
        act_on_pad(pressed);
    }
}
