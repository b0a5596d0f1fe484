// Figures as the panels show them, for the install and update panels and the package browser,
// in the language in use: "12 MB" in English, "12 Mo" in French, "4,1 ГБ" in Russian.
#pragma once
#include <string>

// f within [0, 1], for how much of a bar is filled; a NaN is 0.
float clamp01(double f);
// bytes in whole binary megabytes: "12 MB".
std::wstring megabytes_text(double bytes);
// bytes in binary units: whole megabytes below 1,024 MB ("512 MB"), then gigabytes ("1.8 GB")
// and, from 1,024 GB, terabytes ("1.2 TB"), with one decimal.
std::wstring bytes_text(double bytes);
