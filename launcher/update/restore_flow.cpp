// The two ways back in System: Previous version and Restore saves. Their refusals, their
// questions, and the workers they start on the update's record, so that the update panel
// shows their steps and nothing else can start meanwhile; the main loop takes their results
// as it takes an update's (poll_update): going back is then rebuilt and restarted like one.
#include "update/restore.h"
#include "update/apply.h"
#include "update/moves.h"
#include "update/update.h"
#include "game/game.h"
#include "install/install.h"
#include "menu/backup_list.h"
#include "menu/navigation.h"
#include "shell/log.h"
#include "shell/shell.h"
#include "texts/texts.h"
#include <cwchar>

bool refuse_restore_now(Text title)
{
    Text why;
    // the game holds its saves open and would write over what was put back
    if (g_overlay || game_window()) why = Text::game_running_text;
    else if (installer_running()) why = Text::installing_refused_text;
    else if (update_running()) why = Text::updating_refused_text;
    else if (file_exists(journal_path())) why = Text::last_not_finished_text;
    else return false;
    log_line(std::wstring(L"refused: ") + english_text(title) + L": " + english_text(why));
    message(tr(title), tr(why));
    return true;
}

// Starts a worker on the update's record, with the panel up under its own title. work posts
// its steps, then gives false with the message, or true with what to say (nothing: as after an
// update, the rebuild and the restart follow).
static void start_restore(Text title, bool applying, std::function<bool(std::wstring& error, std::wstring& done)> work)
{
    uint64_t worker;
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        forget_update_results(g_upd);
        g_upd.running = true;
        g_upd.applying = applying;
        g_upd.status.clear();
        worker = ++g_upd.worker;
    }
    g_update_title = title;
    g_mode = Mode::Updating;
    start_worker([work, worker] {
        std::wstring error, done;
        bool ok = work(error, done);
        if (!ok) {
            update_fail(error, worker);
            return;
        }
        post_success(worker, done);
    });
}

// --- Previous version ---

static bool going_forward() { return version_number(previous_version_text()) > version_number(version_text()); }

std::wstring previous_version_value()
{
    return tr(going_forward() ? Text::go_forward_value : Text::go_back_value, {{L"version", previous_version_text()}});
}

void choose_previous_version()
{
    if (refuse_restore_now(Text::previous_version_item)) return;
    if (!previous_release_kept()) {
        message(tr(Text::previous_version_item), tr(Text::nothing_to_go_back_to_text));
        return;
    }
    std::wstring installed = version_text(), kept = previous_version_text();
    confirm(tr(going_forward() ? Text::go_forward_title : Text::go_back_title, {{L"version", kept}}),
            tr(Text::go_back_text, {{L"installed", installed}, {L"version", kept}}), [] {
                if (refuse_restore_now(Text::previous_version_item)) return;
                std::wstring exe = exe_path();
                start_restore(Text::previous_version_item, true,
                             [exe](std::wstring& error, std::wstring&) { return go_back(exe, error); });
            });
}

// --- Restore saves ---

void choose_restore_saves()
{
    if (refuse_restore_now(Text::restore_saves_item)) return;
    open_backup_list();
}

void ask_restore_backup(const SaveBackup& b)
{
    std::wstring when = backup_when_text(b), name = b.name;
    confirm(tr(Text::restore_title), tr(Text::restore_text, {{L"when", when}, {L"before", backup_before_text(b)}}),
            [name, when] {
                if (refuse_restore_now(Text::restore_saves_item)) return;
                start_restore(Text::restore_saves_item, false, [name, when](std::wstring& error, std::wstring& done) {
                    std::wstring kept_as;
                    if (!restore_backup(name, kept_as, error)) return false;
                    done = kept_as.empty() ? tr(Text::restored_into_nothing_text, {{L"when", when}})
                                           : tr(Text::restored_text, {{L"when", when}, {L"folder", kept_as}});
                    return true;
                });
            });
}
