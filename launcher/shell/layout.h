// clang-format off
// The release folder's layout: the name of every file and folder the launcher reads or
// writes in it, each written once. release_path(kCacheFolder, kUpdateFolder) joins them onto
// g_root; kept_names() (update/apply.cpp) lists the top-level ones an update keeps.
#pragma once

// constant                                    name on disk                 where, what it is
constexpr const wchar_t* kSavesFolder        = L"gamedata";            // top: the user's saves
constexpr const wchar_t* kSaveBackupsFolder  = L"save-backups";        // top: the backups made by updates
constexpr const wchar_t* kDlcFolder          = L"dlc";                 // top: added DLC
constexpr const wchar_t* kGameFolder         = L"game";                // top: the installed game data
constexpr const wchar_t* kBuildFolder        = L"build-mingw";         // top: the built game
constexpr const wchar_t* kCacheFolder        = L"cache";               // top: working files
constexpr const wchar_t* kOutFolder          = L"out";                 // top: the game's and installer's logs
constexpr const wchar_t* kConfigIni          = L"config.ini";          // top: the game's settings
constexpr const wchar_t* kLauncherIni        = L"launcher.ini";        // top: the launcher's settings
constexpr const wchar_t* kLauncherLog        = L"launcher.log";        // top: the launcher's own log (and .1, the one before)
constexpr const wchar_t* kInstallLog         = L"install.log";         // in kOutFolder: the installer's log
constexpr const wchar_t* kVersionFile        = L"version.txt";         // top: the release's version
constexpr const wchar_t* kToolsFolder        = L"tools";               // top: the installer
constexpr const wchar_t* kInstallerScript    = L"install.py";          // in kToolsFolder
constexpr const wchar_t* kPythonFolder       = L"python";              // top: the bundled interpreter
constexpr const wchar_t* kPythonExe          = L"python.exe";          // in kPythonFolder
constexpr const wchar_t* kVenvPython         = L".venv\\Scripts\\python.exe"; // top: a developer's interpreter
constexpr const wchar_t* kGameExe            = L"DuskCellforge.exe";   // in kBuildFolder
constexpr const wchar_t* kInstallState       = L"install_state.json";  // in kGameFolder
constexpr const wchar_t* kUpdateFolder       = L"update";              // in kCacheFolder
constexpr const wchar_t* kUpdatePackage      = L"release.zip";         // in kUpdateFolder: the download
constexpr const wchar_t* kUpdateResumeRecord = L"release.resume";      // in kUpdateFolder: how far it got
constexpr const wchar_t* kUnpackedFolder     = L"x";                   // in kUpdateFolder: the unpacked package
constexpr const wchar_t* kPreviousFolder     = L"previous-release";    // top: the files the last update replaced, for going back
constexpr const wchar_t* kPreviousJournal    = L"update.journal";      // in kPreviousFolder: the finished plan that put them there
constexpr const wchar_t* kJournalFile        = L"changes.journal";     // in kCacheFolder: the change of the release folder under way
constexpr const wchar_t* kStagedLauncher     = L".new";                // beside DuskLauncher.exe: the new one, until the old one has ended
constexpr const wchar_t* kStagedPrevious     = L"previous";            // in kUpdateFolder: the previous release as it is put together
constexpr const wchar_t* kReplacedPrevious   = L"previous-before";     // in kUpdateFolder: the previous release this update replaces
constexpr const wchar_t* kStagedSaves        = L"saves";               // in kUpdateFolder: a copy of a backup on its way into gamedata
constexpr const wchar_t* kReturningRelease   = L"returning";           // in kUpdateFolder: the previous release on its way back in
// a backup's name in kSaveBackupsFolder: the local time ("2025-03-09_141502"), then one of these, then "_2", "_3" ... when taken
constexpr const wchar_t* kBackupBefore        = L"_before_";            // and the tag: made by an update, "..._before_v0.0.8"
constexpr const wchar_t* kBackupBeforeRestore = L"_before_restore";     // made by Restore saves; with "_" and a version, by going back
constexpr const wchar_t* kBackupChanged       = L"_changed_during_update"; // saves the game wrote while an update ran
constexpr const wchar_t* kBackupIncomplete    = L"_incomplete";         // at the end while it is being made

// clang-format on