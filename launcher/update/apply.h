// Applying a downloaded release: the pieces of the update thread after the download, the
// file-system helpers it works with, and the package checks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// --- the steps after the download (update/apply.cpp) ---
// The release package's place: g_root\cache\update\release.zip, unpacked into ...\x.
std::wstring update_folder();
// Removes what an earlier update left in the update folder and makes it afresh.
void prepare_update_folder();
// Checks the package in the update folder against digest, unpacks it, backs up the saves,
// copies the release over g_root and checks the saves again, posting each status on the way.
// exe is the running launcher's path. False with the text to show in error.
bool apply_package(const std::wstring& tag, const std::wstring& digest, const std::wstring& exe, std::wstring& error);
// The names an update never writes directly inside the game folder.
const std::vector<std::wstring>& kept_names();
// Called after every file copy_over has copied, with its destination. Empty but in tests,
// which use it to act in the middle of a copy.
extern void (*g_after_copy)(const std::wstring& dst);

// --- folders (update/tree.cpp) ---
// Removes a folder and everything in it. A junction or symbolic link met on the way is
// removed itself; what it points at is left alone.
void remove_folder(const std::wstring& dir);
// Removes everything directly inside dir but the entries named in keep (compared without case).
void empty_folder_except(const std::wstring& dir, const std::vector<std::wstring>& keep);

// --- unpacking (update/unpack.cpp) ---
// Unpacks a zip archive into folder. False when the archive cannot be read, an entry is
// damaged, or any entry's name would not stay inside folder (then nothing is written).
bool unpack_zip(const std::wstring& archive, const std::wstring& folder);

// --- checksums (update/sha256.cpp) ---
// The file's SHA-256 in lower-case hex, empty when it cannot be read.
std::string file_sha256(const std::wstring& path);
// True when digest is not a "sha256:<hex>" form to check, or when the file has that SHA-256.
bool package_matches_digest(const std::wstring& path, const std::wstring& digest);
