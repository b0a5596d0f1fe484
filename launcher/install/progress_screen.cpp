// The install progress panel: title, step, the run and step bars, amounts with the time
// left in the step, the installer's last lines and how to stop. Drawn from g_inst.
#include "install/install.h"
#include "render/render.h"
#include "shell/amounts.h"
#include "texts/numbers.h"
#include "texts/texts.h"
#include <cmath>
#include <cstdio>
#include <cwchar>

// Fits a 256-character buffer, as "Step %d of %d: %ls" does: a long name is cut.
std::wstring step_line(int32_t step, int32_t steps, const std::wstring& name)
{
    std::wstring text =
        steps != 0
            ? tr(Text::step_line, {{L"n", std::to_wstring(step)}, {L"count", std::to_wstring(steps)}, {L"name", name}})
            : name;
    if (text.size() > 255) text.resize(255);
    return text;
}

// Finished steps plus the share of the current one, in floating point, so that no step
// number the installer sends can wrap; p is not clamped, so a step that overshoots may run
// the bar ahead, but never past full.
float run_fraction(int32_t step, int32_t steps, double done, double total)
{
    if (steps <= 0) return 0.0f;
    double p = total > 0 ? done / total : 0.0;
    return clamp01(((double)step - 1.0 + p) / (double)steps);
}

float step_fraction(double done, double total) { return clamp01(done / total); }

static std::wstring amount(double units, bool bytes) { return bytes ? bytes_text(units) : decimal_text(units, 0); }

std::wstring amounts_text(double done, double total)
{
    bool bytes = total > 4194304.0;  // the installer counts bytes above 4 MiB
    return tr(Text::amounts, {{L"done", amount(done, bytes)}, {L"total", amount(total, bytes)}});
}

std::wstring estimate_text(double done, double total, uint32_t elapsed_ms)
{
    double t = elapsed_ms / 1000.0;
    if (!(done > 0) || !(t > 20)) return {};
    double r = t * (total - done) / done;  // seconds left, if the rate so far holds
    std::wstring left = time_left_text(r);
    return left.empty() ? left : L"   " + left;
}

std::wstring time_left_text(double seconds)
{
    // beyond 99 hours the rate says nothing worth showing
    if (!(seconds <= 99 * 3600.0)) return {};
    if (seconds >= 90) return tr_count(Text::minutes_left, (uint64_t)std::floor(seconds / 60.0 + 0.5));
    return tr(Text::under_two_minutes_left);
}

std::wstring install_panel_title() { return tr(g_installing_dlc ? Text::adding_dlc_title : Text::installing_title); }

std::wstring log_row(const std::wstring& line)
{
    if (line.size() <= 120) return line;
    return line.substr(0, 117) + L"...";
}

void draw_install_panel()
{
    std::lock_guard<std::mutex> lock(g_inst.mutex);
    draw_panel(190, 150, 1090, 570);
    draw_text(kInstallTitlePlace, install_panel_title(), white(1));
    draw_text(kStepPlace, step_line(g_inst.step, g_inst.steps, g_inst.step_name), kPanelText);

    // the bars start right of their labels; the amounts line up with them
    const float x0 = kAmountsPlace.box.x0, x1 = 1050;
    draw_text(kRunBarLabelPlace, tr(Text::overall_bar), kPanelSecondary);
    draw_bar(x0, 278, x1, 288, run_fraction(g_inst.step, g_inst.steps, g_inst.done, g_inst.total));
    if (g_inst.total > 0) {
        draw_text(kStepBarLabelPlace, tr(Text::this_step_bar), kPanelSecondary);
        draw_bar(x0, 320, x1, 330, step_fraction(g_inst.done, g_inst.total));
        std::wstring amounts = amounts_text(g_inst.done, g_inst.total) +
                               estimate_text(g_inst.done, g_inst.total, GetTickCount() - g_inst.step_started);
        draw_text(kAmountsPlace, amounts, kPanelSecondary);
    }

    int i = 0;
    for (const std::wstring& line : g_inst.log) {
        if (i == 5) break;
        draw_text(kLogLinePlace, log_row(line), kLogLine, 0, 19.0f * i);
        ++i;
    }
    draw_text(kInstallHintPlace, tr(Text::install_hint), white(0.55f));
}
