// The floor for the launcher's drawing benchmark: the least a Direct2D window program
// does per frame (a clear and one rectangle), with the same frame-count exit as the
// launcher (DUSK_EXIT_AFTER_FRAMES=N closes the window after N presented frames).
#include <windows.h>
#include <d2d1.h>
#include <cstdlib>

// Draws the same clear and rectangle in a loop that never waits for messages, using one factory,
// target and brush held in globals. Each pass empties the message queue first, then draws.
// Reaching the frame limit posts WM_CLOSE, whose default handling destroys the window; floor_proc
// answers that with a quit message, and the next emptying of the queue ends the program.
static ID2D1Factory* g_factory = nullptr;
static ID2D1HwndRenderTarget* g_target = nullptr;
static ID2D1SolidColorBrush* g_fill = nullptr;

static LRESULT CALLBACK floor_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const char* v = std::getenv("DUSK_EXIT_AFTER_FRAMES");
    // Unset or non-numeric text gives 0, which means no limit.
    long limit = v ? std::atol(v) : 0, frames = 0;

    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = floor_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"DuskD2DFloor";
    RegisterClassExW(&wc);
    RECT r = {0, 0, 1280, 720};
    // Grows the rectangle so that the client area, not the outer frame, is 1280 by 720. Its left
    // and top can turn negative, hence the subtractions below.
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"Direct2D floor", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, nullptr);
    ShowWindow(hwnd, SW_SHOW);
    D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, &g_factory);

    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return 0;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Made on the first pass only. The brush belongs to the target, so the two are created
        // together.
        if (!g_target) {
            RECT rc;
            GetClientRect(hwnd, &rc);
            g_factory->CreateHwndRenderTarget(D2D1::RenderTargetProperties(),
                                              D2D1::HwndRenderTargetProperties(hwnd, D2D1::SizeU(rc.right, rc.bottom)),
                                              &g_target);
            g_target->CreateSolidColorBrush(D2D1::ColorF(0.5f, 0.2f, 0.3f, 1.0f), &g_fill);
        }
        g_target->BeginDraw();
        g_target->Clear(D2D1::ColorF(0.03f, 0.015f, 0.03f, 1.0f));
        g_target->FillRectangle(D2D1::RectF(100, 100, 400, 300), g_fill);
        g_target->EndDraw();
        // The equality posts the close once: with a limit of 3, it follows the third EndDraw.
        if (limit > 0 && ++frames == limit) PostMessageW(hwnd, WM_CLOSE, 0, 0);
    }
}
