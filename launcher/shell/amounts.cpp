// Figures as the panels show them: the filled share of a bar and a byte amount in binary units.
#include "shell/amounts.h"
#include <cwchar>

float clamp01(double f)
{
    if (!(f > 0.0)) return 0.0f;  // a NaN too
    return f < 1.0 ? (float)f : 1.0f;
}

std::wstring megabytes_text(double bytes)
{
    // room for any finite double in "%.0f" (309 digits) and its unit
    wchar_t buf[320];
    swprintf(buf, 320, L"%.0f MB", bytes / 1048576.0);
    return buf;
}

std::wstring bytes_text(double bytes)
{
    double mb = bytes / 1048576.0;
    // compared after rounding, so that no amount reads "1024 MB" or "1024.0 GB"
    if (!(mb >= 1023.5)) return megabytes_text(bytes);
    wchar_t buf[320];
    double gb = mb / 1024.0;
    if (gb < 1023.95) swprintf(buf, 320, L"%.1f GB", gb);
    else swprintf(buf, 320, L"%.1f TB", gb / 1024.0);
    return buf;
}
