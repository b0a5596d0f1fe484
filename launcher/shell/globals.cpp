// Every variable of the launcher's global state, by subsystem, with what it holds. Being in
// one file, they are built in this order and destroyed in the reverse order at exit,
// whatever the link order of the files.
#include "shell/shell.h"
#include "shell/foreground.h"
#include "shell/gamepad.h"
#include "shell/idle.h"
#include "shell/log.h"
#include "shell/pacing.h"
#include "shell/support_file.h"
#include "game/game.h"
#include "install/install.h"
#include "install/package_search.h"
#include "menu/file_dialog.h"
#include "menu/model.h"
#include "menu/mouse.h"
#include "menu/navigation.h"
#include "menu/package_browser.h"
#include "menu/backup_list.h"
#include "render/icons.h"
#include "render/render.h"
#include "settings/settings.h"
#include "update/apply.h"
#include "update/download.h"
#include "update/moves.h"
#include "update/trust.h"
#include "update/update.h"

// clang-format off
// --- shell ---
LogQueue g_log;                                                    // launcher.log's queue and writer; first, so it goes last
std::wstring g_root;                                               // the release folder, where the launcher runs from
std::wstring g_ini;                                                // its launcher.ini
Mode g_mode = Mode::Menu;                                          // the screen that is up
HWND g_hwnd = nullptr;                                             // the launcher's one window
HANDLE g_single = nullptr;                                         // the single-instance mutex, held while running
bool g_started_for_settings = false;                               // started with --settings over a running game
bool g_update_then_restart = false;                                // an update is applied, restart once the installer ends
AllowForegroundFn g_allow_foreground = AllowSetForegroundWindow;   // lets the running launcher take the foreground
uint32_t g_window_wait_ms = 10000;                                 // how long a second start waits for the first window
WindowRetry g_window_retry = {250, 5000};                          // how often and how long the window is tried
XInputGetStateFn g_xget = nullptr;                                 // XInputGetState, null without a controller library
PadClockFn g_pad_clock = GetTickCount;                             // the clock of the controller's direction repeat
SetForegroundFn g_set_foreground = SetForegroundWindow;            // asks Windows for the foreground after the game
bool g_foreground_refused = false;                                 // Windows kept another window in front then
FrameClock g_frame_clock = {qpc_now_us, timer_sleep_us, display_refresh_hz, timer_or_message_wait_us};  // what the frames are paced by
HANDLE g_frame_timer = nullptr;                                    // the high-resolution timer the pacing sleeps on
int64_t g_pass_began = 0;                                          // g_frame_clock's time when this frame pass began
SupportJob g_support;                                              // the support file's worker and its result
std::vector<std::wstring> (*g_support_folders)() = known_support_folders;  // where a support file may go
IdleState g_idle;                                                  // the menu's pace, its animation clock and its last input
bool g_pad_connected = false;                                      // the last controller read found one

// --- installation ---
InstallRecord g_inst;                                              // the installer's progress, filled by its reader
HANDLE g_job = nullptr;                                            // the job object the installer runs in
bool g_installing_dlc = false;                                     // the run is Add DLC, not an install or verify
HANDLE g_reader_done = nullptr;                                    // set by the latest run's reader as its last step
PackageSearch g_search;                                            // the package browser's search, filled by its workers
std::vector<SearchRoot> (*g_search_roots)(const std::wstring& release) = package_search_roots;  // where it looks
SearchBounds g_search_bounds = kSearchBounds;                      // how far each worker looks
SlowLookups g_slow_lookups = slow_lookups_from_environment();      // look-ups made slow; tests only

// --- the game ---
bool g_overlay = false;                                            // the menu is up over the running game
bool g_hidden_for_game = false;                                    // the window hid itself when the game started

// --- menu ---
std::vector<Category> g_cats;                                      // the catalogue: categories and their items
int32_t g_cat = 0;                                                 // the selected category
float g_cat_pos = 0.0f;                                            // where the category strip is drawn, easing to g_cat
std::vector<HitBox> g_hits;                                        // what the last frame drew that a click can hit
std::wstring g_msg_title;                                          // the message or yes/no dialog's title
std::wstring g_msg_text;                                           // and its text
std::function<void()> g_confirm_yes;                               // what Yes does in the yes/no dialog
int32_t g_choice_setting = 0;                                      // the setting the choice picker is open on
int32_t g_choice_sel = 0;                                          // the picker's highlighted choice
PackageBrowser g_browser;                                          // the package browser's rows and highlight
IFileOpenDialog* g_file_dialog = nullptr;                          // the system's file dialog while it is up
BackupList g_backups;                                              // the saves' backups listed by Restore saves
int32_t g_choice_first = 0;                                        // the picker's first choice in view
bool g_told_not_saved = false;                                     // a setting not saved has been told this run
std::wstring g_confirm_notes;                                      // the release's notes under the update offer
int32_t g_notes_line = 0;                                          // the first of their lines in view
int32_t g_notes_last_line = 0;                                     // the last that can be first, as last drawn
Targets g_targets;                                                 // what the last drawn panel has that a click can hit
Pointer g_pointer;                                                 // where the mouse last moved over the window

// --- settings ---
std::vector<Setting> g_settings;                                   // the settings table, with the values read
Setting g_language_setting;                                        // the Language item's setting, in launcher.ini

// --- update ---
UpdateState g_upd;                                                 // the update's progress, filled by its thread
Text g_update_title = Text::update_title;                          // the update panel's title, for what runs on g_upd
std::vector<std::string> g_update_keys = build_update_keys();      // the makers' keys a package must be signed with
uint64_t g_cut_after_step = cut_step_from_environment();          // the step after which a change ends as a kill would; tests only
std::atomic<uint64_t> g_steps_taken{0};                            // the steps of changes of the release folder so far
void (*g_after_step)(const std::wstring& path) = nullptr;          // called after each of those steps; tests only
uint64_t (*g_free_space)(const std::wstring& folder) = free_space_of;  // the free bytes of a drive

// --- drawing ---
ID2D1Factory* g_d2d = nullptr;                                     // the Direct2D factory
IDWriteFactory* g_dw = nullptr;                                    // the DirectWrite factory
ID2D1HwndRenderTarget* g_rt = nullptr;                             // the window's render target, null after a lost device
ID2D1SolidColorBrush* g_brush = nullptr;                           // the one solid brush, recoloured per fill
ID2D1LinearGradientBrush* g_bg = nullptr;                          // the background's gradient
ID2D1Bitmap* g_bg_strip = nullptr;                                 // g_bg painted into a strip, drawn stretched
IDWriteTextFormat* f_small = nullptr;                              // small print: hints, the clock, details
IDWriteTextFormat* f_cat = nullptr;                                // the category labels
IDWriteTextFormat* f_item = nullptr;                               // the items
IDWriteTextFormat* f_item_sel = nullptr;                           // the selected item, larger
IDWriteTextFormat* f_desc = nullptr;                               // the selected item's value, on up to two lines
IDWriteTextFormat* f_h1 = nullptr;                                 // panel and dialog titles
IDWriteTextFormat* f_body = nullptr;                               // panel and dialog texts
IDWriteTextFormat* f_icon_cat = nullptr;                           // the category icons
IDWriteTextFormat* f_icon_item = nullptr;                          // the item icons and check marks
IDWriteTextFormat* f_mono = nullptr;                               // the installer's log lines
IDWriteTextFormat* f_body_line = nullptr;                          // f_body on one line, ending in an ellipsis
IDWriteTextFormat* f_small_line = nullptr;                         // f_small the same way
IDWriteTextFormat* f_mono_line = nullptr;                          // f_mono the same way, for the installer's lines
float g_w = 1280.0f;                                               // the render target's width in its own units
float g_h = 720.0f;                                                // and its height
float g_scale = 1.0f;                                              // the content scale of the 1280 x 720 canvas
std::vector<KeptLayout> g_layouts;                                 // laid-out texts kept between frames
uint64_t g_layout_uses = 0;                                        // the count of layout uses, their age
std::vector<KeptCut> g_cuts;                                       // texts cut to their places, kept the same way
FrameDigest g_digest = {false, kDigestBasis};                      // what the frame being composed draws, hashed
uint64_t g_drawn_digest = 0;                                       // the same of the last frame drawn
std::vector<ShapeGeometry> g_icon_shapes;                          // our icon shapes for codes the font cannot draw
ID2D1StrokeStyle* g_icon_stroke = nullptr;                         // the round-ended stroke they are drawn with
// clang-format on
