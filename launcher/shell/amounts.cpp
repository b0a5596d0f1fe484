// Figures as the panels show them: the filled share of a bar and a byte amount in binary units.
#include "shell/amounts.h"
#include "texts/numbers.h"
#include "texts/texts.h"

float clamp01(double f)
{
    if (!(f > 0.0)) return 0.0f;  // a NaN too
    return f < 1.0 ? (float)f : 1.0f;
}

std::wstring megabytes_text(double bytes)
{
    return tr(Text::megabytes_unit, {{L"n", decimal_text(bytes / 1048576.0, 0)}});
}

std::wstring bytes_text(double bytes)
{
    double mb = bytes / 1048576.0;
    // compared after rounding, so that no amount reads "1024 MB" or "1024.0 GB"
    if (!(mb >= 1023.5)) return megabytes_text(bytes);
    double gb = mb / 1024.0;
    if (gb < 1023.95) return tr(Text::gigabytes_unit, {{L"n", decimal_text(gb, 1)}});
    return tr(Text::terabytes_unit, {{L"n", decimal_text(gb / 1024.0, 1)}});
}
