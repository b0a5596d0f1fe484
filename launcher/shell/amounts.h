// Figures as the panels show them, for the install and update panels and the package browser.
#pragma once
#include <string>

// f within [0, 1], for how much of a bar is filled; a NaN is 0.
float clamp01(double f);
// bytes in whole binary megabytes: "12 MB".
std::wstring megabytes_text(double bytes);
