// Measures what one Direct2D path geometry costs the process once it is released: builds,
// closes and releases N geometries shaped like a ribbon band (133 points, closed) or, with
// "crest", like a ribbon's crest line (67 points, open and hollow), and prints
// "geometries=N committed_before=BYTES committed_after=BYTES bytes_per_geometry=X". On
// Windows the figure is 0; Wine 8's d2d1 keeps every released path geometry's figures, which
// the soak needs to tell apart from the launcher's own memory.
// usage: geometry_probe [N [crest]]   (default 20000 bands)
#include <windows.h>
#include <d2d1.h>
#include <cstdio>
#include <cwchar>

static long long committed_private()
{
    long long sum = 0;
    MEMORY_BASIC_INFORMATION m;
    for (char* at = nullptr; VirtualQuery(at, &m, sizeof m) == sizeof m; at = (char*)m.BaseAddress + m.RegionSize) {
        if (m.State == MEM_COMMIT && m.Type == MEM_PRIVATE) sum += (long long)m.RegionSize;
        if (m.RegionSize == 0) break;
    }
    return sum;
}

static void one_geometry(ID2D1Factory* f, bool crest)
{
    ID2D1PathGeometry* path = nullptr;
    f->CreatePathGeometry(&path);
    if (!path) return;
    ID2D1GeometrySink* sink = nullptr;
    path->Open(&sink);
    if (sink) {
        sink->BeginFigure(D2D1::Point2F(-10, 470), crest ? D2D1_FIGURE_BEGIN_HOLLOW : D2D1_FIGURE_BEGIN_FILLED);
        for (int x = 0; x <= 1300; x += 20) sink->AddLine(D2D1::Point2F((float)x, 470 + (float)(x % 40)));
        if (!crest)
            for (int x = 1300; x >= 0; x -= 20) sink->AddLine(D2D1::Point2F((float)x, 500 + (float)(x % 30)));
        sink->EndFigure(crest ? D2D1_FIGURE_END_OPEN : D2D1_FIGURE_END_CLOSED);
        sink->Close();
        sink->Release();
    }
    path->Release();
}

int wmain(int argc, wchar_t** argv)
{
    int n = argc > 1 ? _wtoi(argv[1]) : 20000;
    bool crest = argc > 2 && wcscmp(argv[2], L"crest") == 0;
    ID2D1Factory* f = nullptr;
    if (FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, &f))) return 1;
    for (int i = 0; i < 100; i++) one_geometry(f, crest);  // the first ones set up what stays anyway
    long long before = committed_private();
    for (int i = 0; i < n; i++) one_geometry(f, crest);
    long long after = committed_private();
    printf("geometries=%d committed_before=%lld committed_after=%lld bytes_per_geometry=%.1f\n", n, before, after,
           n > 0 ? (double)(after - before) / n : 0.0);
    f->Release();
    return 0;
}
