// Coming to the front when the game has ended, as far as Windows allows it. Windows gives the
// foreground only to a process that has the right at that moment (it had the last input, or
// nothing is in front, or the lock's time-out has passed); the game's window has just gone
// and Windows has activated another, so the launcher may be refused. Then it passes through
// the topmost band, which needs no such right and leaves it above every ordinary window,
// flashes in the taskbar, and takes the controller while nothing covers it and the game is
// gone, so a player with a controller alone is never stuck behind a window they cannot move.
#pragma once
#include <windows.h>

typedef BOOL(WINAPI* SetForegroundFn)(HWND);
// What asks Windows for the foreground (SetForegroundWindow); tests make it refuse, as
// Windows may where Wine never does.
extern SetForegroundFn g_set_foreground;
// Windows kept another window in front when the game ended; cleared once the launcher is active.
extern bool g_foreground_refused;

// A window above the launcher's, as covering it or not counts it.
struct WindowAbove {
    RECT rect;
    bool visible, iconic, cloaked, click_through;
};
// Whether it hides any of the client area (screen coordinates): minimised, cloaked and
// click-through windows do not count.
bool covers(const WindowAbove& above, const RECT& client);
// No window above the launcher's covers its client area.
bool launcher_uncovered();

// Step 4 of coming back from the game: shown, and in front or, where refused, as said above.
void come_forward_after_game();
// Whether the controller may drive the launcher now: it has the foreground, or the foreground
// was refused after the game and the launcher is uncovered with no game window about. A press
// taken on the second ground asks for the foreground again.
bool pad_may_act(bool pressed);
// WM_ACTIVATEAPP: once the launcher is active the usual rule is back.
void on_activate_app(bool active);
